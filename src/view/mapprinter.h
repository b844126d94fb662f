#pragma once

#include "exportoptions.h"

class MapEngine;
class MapImages;
class QPagedPaintDevice;

// Prints a map onto the pages of a printer (or any paged device): fitted to
// one page, or at the options' scale across as many pages as it needs, left
// to right and then top to bottom; the notes list follows on pages of its own.
class MapPrinter
{
public:
    // fittopage: the map and its rulers are scaled to fill one page and the
    // options' scale is not used.
    static bool print(const MapEngine &map, const MapImages &images, const ExportOptions &options,
                      bool fittopage, QPagedPaintDevice &device);
};
