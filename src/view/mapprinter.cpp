#include "mapprinter.h"

#include "mapengine.h"
#include "mapimages.h"
#include "mapsheet.h"
#include "uifont.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Sheet pixels are the canvas's pixels, 96 to the inch.
constexpr double sheetdpi = 96.0;

} // namespace

bool MapPrinter::print(const MapEngine &map, const MapImages &images, const ExportOptions &options,
                       bool fittopage, QPagedPaintDevice &device)
{
    const MapSheet sheet(map, images, options, MapRenderer::Tiles::Paths, uifont());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const int dpi = device.logicalDpiY();
    const QRect page = device.pageLayout().paintRectPixels(dpi);
    // Page size in device pixels; the painter's origin is the page's
    // printable area.
    const QSize room = page.size();
    const QSize area = sheet.mapareasize();
    const double perinch = dpi / sheetdpi;
    double factor = perinch *
                    std::clamp(options.scale, ExportOptions::minscale, ExportOptions::maxscale) /
                    100.0;
    if (fittopage)
        factor =
            std::min(double(room.width()) / area.width(), double(room.height()) / area.height());
    // The part of the sheet one page holds.
    const double across = room.width() / factor;
    const double down = room.height() / factor;
    const int columns = fittopage ? 1 : std::max(1, int(std::ceil(area.width() / across - 1e-9)));
    const int rows = fittopage ? 1 : std::max(1, int(std::ceil(area.height() / down - 1e-9)));
    bool first = true;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (!first && !device.newPage())
                return false;
            first = false;
            painter.save();
            painter.setClipRect(QRect(QPoint(0, 0), room));
            painter.scale(factor, factor);
            const QRectF shown(column * across, row * down, across, down);
            painter.translate(-shown.topLeft());
            sheet.paintmaparea(painter, shown.toAlignedRect() & QRect(QPoint(0, 0), area));
            painter.restore();
        }
    }

    // The list at the size it has on screen, as many lines as a page holds.
    const QStringList &lines = sheet.noteslines();
    if (!lines.isEmpty()) {
        const int perpage = std::max(1, int(room.height() / perinch) / sheet.notelineheight());
        for (int at = 0; at < lines.size(); at += perpage) {
            if (!device.newPage())
                return false;
            painter.save();
            painter.scale(perinch, perinch);
            sheet.paintnotes(painter, 0, 0, at, perpage);
            painter.restore();
        }
    }
    return painter.end();
}
