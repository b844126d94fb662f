#pragma once

#include "exportoptions.h"

#include <QImage>
#include <QString>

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

    // The format named by the file name's extension (.png, .svg, .pdf, any case).
    static Format formatof(const QString &path);

    // Writes map to path in format; false with a Japanese message naming the
    // file and the reason. Marks and notes use the UI font.
    static bool write(const MapEngine &map, const MapImages &images, const QString &path,
                      Format format, const ExportOptions &options, QString *error = nullptr);

    // The PNG's pixels; a null image with the reason when it would be too
    // large. At 100 % without rulers or notes it is the canvas pixel for pixel.
    static QImage renderimage(const MapEngine &map, const MapImages &images,
                              const ExportOptions &options, QString *reason = nullptr);

    // The PNG onto a device, painted and written in bands of rows; false
    // with the reason when it is too large or the device failed.
    static bool writepng(const MapEngine &map, const MapImages &images,
                         const ExportOptions &options, QIODevice &device, QString *reason);
    // The vector formats, onto a device.
    static bool writesvg(const MapEngine &map, const MapImages &images,
                         const ExportOptions &options, QIODevice &device, const QString &title);
    static bool writepdf(const MapEngine &map, const MapImages &images,
                         const ExportOptions &options, QIODevice &device, const QString &title);
};
