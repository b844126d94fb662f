/*
 * Splits a map sheet into page-sized slices and paints them through one QPainter, then paints the
 * notes list in blocks of lines. The refusal check and the print itself both go through the same
 * layout step, so they agree on page counts for the same arguments. That step also sets the notes
 * width on the sheet it is given, so the sheet must be laid out before its notes are counted or
 * painted.
 */
#include "mapprinter.h"

#include "mapengine.h"
#include "mapimages.h"
#include "mapsheet.h"
#include "uifont.h"

#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Sheet pixels are the canvas's pixels, 96 to the inch.
constexpr double sheetdpi = 96.0;

// Where the pages of a print go, in device pixels and sheet pixels.
struct Layout
{
    QSize room;           // a page's printable area, device pixels
    double perinch = 1.0; // device pixels per sheet pixel at 100 %
    double factor = 1.0;  // device pixels per sheet pixel
    double across = 0;    // sheet pixels a page holds
    double down = 0;
    int columns = 1;
    int rows = 1;
    int notespages = 0;
};

Layout layout(MapSheet &sheet, const ExportOptions &options, bool fittopage,
              const QPagedPaintDevice &device)
{
    Layout l;
    const int dpi = device.logicalDpiY();
    // Page size in device pixels; the painter's origin is the page's
    // printable area.
    l.room = device.pageLayout().paintRectPixels(dpi).size();
    const QSize area = sheet.mapareasize();
    l.perinch = dpi / sheetdpi;
    // With 600 dpi and a scale of 50, perinch is 6.25 and factor 3.125.
    l.factor = l.perinch *
               std::clamp(options.scale, ExportOptions::minscale, ExportOptions::maxscale) / 100.0;
    // The smaller of the two ratios is taken, so neither axis runs off the page.
    if (fittopage)
        l.factor = std::min(double(l.room.width()) / area.width(),
                            double(l.room.height()) / area.height());
    l.across = l.room.width() / l.factor;
    l.down = l.room.height() / l.factor;
    // The small subtraction keeps a rounding error from adding an empty page: a quotient of
    // 2.0000000001 still gives 2 columns.
    l.columns = fittopage ? 1 : std::max(1, int(std::ceil(area.width() / l.across - 1e-9)));
    l.rows = fittopage ? 1 : std::max(1, int(std::ceil(area.height() / l.down - 1e-9)));
    // The list at the size it has on screen, as many lines as a page holds.
    if (!sheet.noteslines().isEmpty()) {
        // The width goes in before the lines are counted below. With 720 sheet pixels of height
        // and lines of 20, a page takes 36 lines, and 100 lines need (100 + 35) / 36 = 3 pages.
        sheet.setnoteswidth(int(l.room.width() / l.perinch));
        const int perpage = std::max(1, int(l.room.height() / l.perinch) / sheet.notelineheight());
        l.notespages = (sheet.noteslines().size() + perpage - 1) / perpage;
    }
    return l;
}

// Columns and rows of pages may each be large: their product is counted wide.
qint64 pagecount(const Layout &l)
{
    return qint64(l.columns) * l.rows + l.notespages;
}

QString refusalof(const MapEngine &map, const Layout &l, bool fittopage)
{
    const QLocale c = QLocale::c();
    const qint64 cells = qint64(map.width()) * map.height();
    if (fittopage && cells > MapPrinter::maxpagecells)
        return QStringLiteral("ページに合わせると 1 ページに %1 マスが入り、上限の %2 マスを"
                              "超えます。ページに合わせずに倍率を指定するか、PNG か PDF に"
                              "書き出してください")
            .arg(c.toString(cells), c.toString(MapPrinter::maxpagecells));
    const qint64 pages = pagecount(l);
    if (pages > MapPrinter::maxpages)
        return QStringLiteral("この倍率では %1 ページになり、上限の %2 ページを超えます。"
                              "「ページに合わせる」を選ぶか、倍率を下げてください")
            .arg(c.toString(pages), c.toString(MapPrinter::maxpages));
    return QString();
}

} // namespace

QString MapPrinter::refusal(const MapEngine &map, const MapImages &images,
                            const ExportOptions &options, bool fittopage,
                            const QPagedPaintDevice &device)
{
    MapSheet sheet(map, images, options, MapRenderer::Tiles::Paths, uifont());
    return refusalof(map, layout(sheet, options, fittopage, device), fittopage);
}

bool MapPrinter::print(const MapEngine &map, const MapImages &images, const ExportOptions &options,
                       bool fittopage, QPagedPaintDevice &device, const Progress &progress)
{
    MapSheet sheet(map, images, options, MapRenderer::Tiles::Paths, uifont());
    const Layout l = layout(sheet, options, fittopage, device);
    // Refused before the painter begins, so nothing is painted on the device. It also bounds the
    // page count, so the narrowing to int below cannot overflow.
    if (!refusalof(map, l, fittopage).isEmpty())
        return false;
    const int total = int(pagecount(l));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRect area(QPoint(0, 0), sheet.mapareasize());
    int page = 0;
    // Starts a page, reporting the pages finished so far first. The painter opens on the first
    // page, so newPage is called from the second one on.
    const auto next = [&] {
        if (progress && !progress(page, total))
            return false;
        return page++ == 0 || device.newPage();
    };
    for (int row = 0; row < l.rows; ++row) {
        for (int column = 0; column < l.columns; ++column) {
            if (!next())
                return false;
            painter.save();
            // Set before scaling, so the clip is in device pixels. It cuts off what the outward
            // rounding of the slice below would paint past the page's edge.
            painter.setClipRect(QRect(QPoint(0, 0), l.room));
            painter.scale(l.factor, l.factor);
            const QRectF shown(column * l.across, row * l.down, l.across, l.down);
            painter.translate(-shown.topLeft());
            // Slices may begin at a fraction: 700.5 to 1401 is painted as 700 to 1401. The
            // intersection drops the part of a last page that lies beyond the map area.
            sheet.paintmaparea(painter, shown.toAlignedRect() & area);
            painter.restore();
        }
    }

    const auto &lines = sheet.noteslines();
    // Must stay the same calculation as in layout, or the pages printed would differ from the
    // total reported.
    const int perpage = std::max(1, int(l.room.height() / l.perinch) / sheet.notelineheight());
    for (int at = 0; at < lines.size(); at += perpage) {
        if (!next())
            return false;
        painter.save();
        painter.scale(l.perinch, l.perinch);
        sheet.paintnotes(painter, 0, 0, at, perpage);
        painter.restore();
    }
    if (progress && !progress(total, total))
        return false;
    return painter.end();
}
