#pragma once

#include "exportoptions.h"

#include <QString>

#include <functional>

class MapEngine;
class MapImages;
class QPagedPaintDevice;

// Prints a map onto the pages of a printer (or any paged device): fitted to
// one page, or at the options' scale across as many pages as it needs, left
// to right and then top to bottom; the notes list follows on pages of its own.
class MapPrinter
{
public:
    // The most pages a print (or its preview, which holds every page) may
    // have, the notes list's pages included.
    static constexpr int maxpages = 100;
    // The most cells one page may show: a map fitted to one page beyond
    // it would be unreadable and costly to hold.
    static constexpr qint64 maxpagecells = 250000;

    // Told how far the print has come (pages done of all); returns false
    // to stop it.
    using Progress = std::function<bool(int done, int total)>;

    // Why the map cannot be printed so onto device's pages (too many pages,
    // too many cells on one), in Japanese with what to do instead; empty
    // when it can.
    static QString refusal(const MapEngine &map, const MapImages &images,
                           const ExportOptions &options, bool fittopage,
                           const QPagedPaintDevice &device);

    // fittopage: the map and its rulers are scaled to fill one page and the
    // options' scale is not used. False when the device failed, the print
    // was refused or progress stopped it.
    static bool print(const MapEngine &map, const MapImages &images, const ExportOptions &options,
                      bool fittopage, QPagedPaintDevice &device, const Progress &progress = {});
};
