#include "mapexporter.h"

#include "filename.h"
#include "mapengine.h"
#include "mapimages.h"
#include "mapsheet.h"
#include "pdfmappages.h"
#include "pdfunicodefilter.h"
#include "pngstreamwriter.h"
#include "safefilewriter.h"
#include "svgstreamwriter.h"
#include "uifont.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

// Sheet pixels are the canvas's pixels: 96 to the inch on every device.
constexpr int sheetdpi = 96;

double factor(const ExportOptions &options)
{
    return std::clamp(options.scale, ExportOptions::minscale, ExportOptions::maxscale) / 100.0;
}

QSize scaled(const QSize &size, double z)
{
    return QSize(std::max(1, int(std::lround(size.width() * z))),
                 std::max(1, int(std::lround(size.height() * z))));
}

// Vector files name the font; a reader without the UI font's family finds
// a Japanese one next in the list.
QFont vectorfont()
{
    QFont font = uifont();
    font.setFamily(font.family() + QStringLiteral(",Noto Sans CJK JP,sans-serif"));
    return font;
}

// Text takes its pixel size from the resolution of what it is drawn on: an
// image at the screen's, as the canvas has, gets the canvas's glyphs.
void matchscreen(QImage &image)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    image.setDotsPerMeterX(qRound(screen->logicalDotsPerInchX() / 0.0254));
    image.setDotsPerMeterY(qRound(screen->logicalDotsPerInchY() / 0.0254));
}

void applyscale(QPainter &painter, double z)
{
    if (z == 1.0)
        return;
    painter.scale(z, z);
    // Downscaled pixel art keeps its one-pixel lines only when smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, z < 1.0);
}

} // namespace

MapExporter::Format MapExporter::formatof(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return Format::Png;
    if (suffix == QLatin1String("svg"))
        return Format::Svg;
    if (suffix == QLatin1String("pdf"))
        return Format::Pdf;
    return Format::Unknown;
}

namespace {

// The PNG's rows are painted and written this many at a time.
constexpr int bandrows = 256;

QString toolarge(const QSize &size)
{
    if (size.width() <= MapExporter::maxpngside && size.height() <= MapExporter::maxpngside &&
        qint64(size.width()) * size.height() <= MapExporter::maxpngpixels)
        return QString();
    const QLocale c = QLocale::c();
    return QStringLiteral("画像が大きすぎます (%1 × %2 ピクセル)。PNG は一辺 %3 "
                          "ピクセル、全体で %4 ピクセルまでです。SVG か PDF で"
                          "書き出すか、倍率を下げてください")
        .arg(c.toString(size.width()), c.toString(size.height()),
             c.toString(MapExporter::maxpngside), c.toString(MapExporter::maxpngpixels));
}

QString nomemory(const QSize &size)
{
    return QStringLiteral("画像のためのメモリが足りません (%1 × %2 ピクセル)。"
                          "倍率を下げるか、SVG か PDF で書き出してください")
        .arg(size.width())
        .arg(size.height());
}

// Paints the image rows from top on into band: the sheet at scale z, moved
// up by whole pixels, so that the bands put together are the whole image.
void paintband(const MapSheet &sheet, double z, int top, QImage &band)
{
    matchscreen(band);
    QPainter painter(&band);
    if (top != 0)
        painter.translate(0, -top);
    applyscale(painter, z);
    // The sheet's rows that reach the band, with one to spare on each side.
    const int first = int(std::floor(top / z)) - 1;
    const int last = int(std::ceil((top + band.height()) / z)) + 1;
    sheet.paint(painter, QRect(0, first, sheet.size().width(), last - first + 1) &
                             QRect(QPoint(0, 0), sheet.size()));
}

} // namespace

QImage MapExporter::renderimage(const MapEngine &map, const MapImages &images,
                                const ExportOptions &options, QString *reason)
{
    const MapSheet sheet(map, images, options, MapRenderer::Tiles::Images, uifont());
    const double z = factor(options);
    const QSize size = scaled(sheet.size(), z);
    QString problem = toolarge(size);
    QImage image;
    if (problem.isEmpty()) {
        image = QImage(size, QImage::Format_RGB32);
        if (image.isNull())
            problem = nomemory(size);
    }
    if (!problem.isEmpty()) {
        if (reason)
            *reason = problem;
        return QImage();
    }
    paintband(sheet, z, 0, image);
    return image;
}

bool MapExporter::writepng(const MapEngine &map, const MapImages &images,
                           const ExportOptions &options, QIODevice &device, QString *reason,
                           const Progress &progress)
{
    const MapSheet sheet(map, images, options, MapRenderer::Tiles::Images, uifont());
    const double z = factor(options);
    const QSize size = scaled(sheet.size(), z);
    *reason = toolarge(size);
    if (!reason->isEmpty())
        return false;
    QImage band(size.width(), std::min(bandrows, size.height()), QImage::Format_RGB32);
    if (band.isNull()) {
        *reason = nomemory(size);
        return false;
    }
    matchscreen(band);
    PngStreamWriter png(device, size, band.dotsPerMeterX());
    for (int top = 0; top < size.height(); top += band.height()) {
        if (progress && !progress(top, size.height()))
            return false;
        if (size.height() - top < band.height())
            band = QImage(size.width(), size.height() - top, QImage::Format_RGB32);
        paintband(sheet, z, top, band);
        if (!png.writerows(band))
            break;
    }
    if (png.finish())
        return true;
    *reason = device.errorString();
    return false;
}

bool MapExporter::writesvg(const MapEngine &map, const MapImages &images,
                           const ExportOptions &options, QIODevice &device, const QString &title,
                           const Progress &progress)
{
    const MapSheet sheet(map, images, options, MapRenderer::Tiles::Paths, vectorfont());
    const double z = factor(options);
    const QSize size = scaled(sheet.size(), z);
    // Written as it is painted: the drawing of a large map is far larger
    // than what painting it needs.
    SvgStreamWriter svg(&device, size, title, sheetdpi);
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    applyscale(painter, z);
    const bool painted = sheet.paintinbands(painter, progress);
    return painter.end() && painted;
}

// The map, with its rulers, on pages of its own size; the notes list on A4
// pages after it.
bool MapExporter::writepdf(const MapEngine &map, const MapImages &images,
                           const ExportOptions &options, QIODevice &device, const QString &title,
                           QString *reason, const Progress &progress)
{
    const PdfMapPages pages(map, images, options);
    const QString refusal = pages.refusal();
    if (!refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return false;
    }
    PdfUnicodeFilter filter(device);
    filter.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&filter);
    pdf.setResolution(sheetdpi);
    pdf.setCreator(QStringLiteral("Karvelo"));
    pdf.setTitle(title);
    pdf.setPageLayout(pages.firstlayout());
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    const int total = int(pages.count());
    int done = 0;
    if (!pages.paint(pdf, painter, true, [&] { return !progress || progress(done++, total); }))
        return false;
    if (progress && !progress(total, total))
        return false;
    return painter.end();
}

bool MapExporter::write(const MapEngine &map, const MapImages &images, const QString &path,
                        Format format, const ExportOptions &options, QString *error,
                        const Progress &progress)
{
    // Replacing the map's own file (by its name, a link or a hard link)
    // would lose the map.
    if (FileName::samefile(path, map.filename)) {
        if (error)
            *error = QStringLiteral("「%1」は書き出す地図のファイルそのものです。地図を"
                                    "失わないよう、書き出しませんでした。別の名前を指定して"
                                    "ください")
                         .arg(QDir::toNativeSeparators(FileName::display(path)));
        return false;
    }
    const QString title = QFileInfo(path).completeBaseName();
    bool stopped = false;
    const Progress watched = [&](int done, int total) {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    const bool written = SafeFileWriter::write(
        path,
        [&](QIODevice &device, QString *reason) {
            bool ok = false;
            switch (format) {
            case Format::Png:
                return writepng(map, images, options, device, reason, watched);
            case Format::Svg:
                ok = writesvg(map, images, options, device, title, watched);
                break;
            case Format::Pdf:
                ok = writepdf(map, images, options, device, title, reason, watched);
                break;
            case Format::Unknown:
                *reason = QStringLiteral("形式がわかりません。拡張子を .png、.svg、.pdf の"
                                         "どれかにしてください");
                return false;
            }
            if (!ok && reason->isEmpty())
                *reason = QStringLiteral("書き出しに失敗しました");
            return ok;
        },
        error);
    // Stopped by the user: nothing written, nothing to report.
    if (stopped && error)
        error->clear();
    return written;
}
