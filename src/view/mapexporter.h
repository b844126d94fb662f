#pragma once

#include "exportoptions.h"

#include <QImage>
#include <QString>

#include <functional>

class MapEngine;
class MapImages;
class QIODevice;

// Writes a map as a PNG image, an SVG drawing or a PDF document. The file is
// replaced in one step; on any failure what was on disk stays as it was.
class MapExporter
{
public:
    enum class Format
    {
        Unknown,
        Png,
        Svg,
        Pdf
    };

    // The largest PNG written. It is painted and written in bands of rows,
    // but a reader opening it holds it whole: larger maps go to SVG or PDF,
    // or to a smaller scale.
    static constexpr int maxpngside = 16384;
    static constexpr qint64 maxpngpixels = 256000000;

    // A PDF page holds at most this many cells a side, so that what one
    // page costs to paint and to hold (its content is kept until the page
    // is done) is bounded at any scale; a larger map goes on across pages.
    static constexpr int maxpdfpagecells = 500;
    // The most pages a PDF of the map may have: beyond them it is refused.
    static constexpr int maxpdfpages = 1000;

    // Told how far a long export has come (done of total steps); returns
    // false to stop it, and the export then fails without a message.
    using Progress = std::function<bool(int done, int total)>;

    // The format named by the file name's extension (.png, .svg, .pdf, any case).
    static Format formatof(const QString &path);

    // Writes map to path in format; false with a Japanese message naming the
    // file and the reason (empty when progress stopped it). Marks and notes
    // use the UI font. A path that is the map's own file is refused.
    static bool write(const MapEngine &map, const MapImages &images, const QString &path,
                      Format format, const ExportOptions &options, QString *error = nullptr,
                      const Progress &progress = {});

    // The PNG's pixels; a null image with the reason when it would be too
    // large. At 100 % without rulers or notes it is the canvas pixel for pixel.
    static QImage renderimage(const MapEngine &map, const MapImages &images,
                              const ExportOptions &options, QString *reason = nullptr);

    // The PNG onto a device, painted and written in bands of rows; false
    // with the reason when it is too large or the device failed.
    static bool writepng(const MapEngine &map, const MapImages &images,
                         const ExportOptions &options, QIODevice &device, QString *reason,
                         const Progress &progress = {});
    // The vector formats, onto a device; false with the reason when the
    // device failed or the PDF would have too many pages.
    static bool writesvg(const MapEngine &map, const MapImages &images,
                         const ExportOptions &options, QIODevice &device, const QString &title,
                         const Progress &progress = {});
    static bool writepdf(const MapEngine &map, const MapImages &images,
                         const ExportOptions &options, QIODevice &device, const QString &title,
                         QString *reason = nullptr, const Progress &progress = {});
};
