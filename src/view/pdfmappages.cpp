/*
 * Cuts the scaled map area of a sheet into a grid of PDF pages, with an optional heading strip
 * above each part, and sets the notes list on A4 pages after them. The constructor works out the
 * scaled area, the largest part a page holds and the grid; layout() and paint() both go by these,
 * so page sizes and contents agree. Lengths are in pixels of 96 to the inch, and the painter
 * passed in must count in the same unit.
 */
#include "pdfmappages.h"

#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "uifont.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

// Sheet pixels are the canvas's pixels: 96 to the inch on every device.
constexpr int sheetdpi = 96;
// 200 inches in PDF pixels (sheet pixels at 100 %).
constexpr int maxpdfpage = 200 * sheetdpi;

// A side never falls to 0: 3 pixels at a scale of 0.1 round to 0 and become 1.
QSize scaled(const QSize &size, double z)
{
    return QSize(std::max(1, int(std::lround(size.width() * z))),
                 std::max(1, int(std::lround(size.height() * z))));
}

QPageLayout sheetpage(const QSize &pixels)
{
    // 960 pixels are 10 inches, so 720 points. The exact match keeps a size close to a standard
    // one from being taken for it.
    const QSizeF points = QSizeF(pixels) * 72.0 / sheetdpi;
    return QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// The margins leave 180 by 267 mm for text, about 680 by 1009 sheet pixels.
QPageLayout notespage()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

// The heading's type: the UI font, larger and bold, sized in pixels so that
// it reads the same at any scale of the map below it.
QFont headingfont()
{
    QFont font = uifont();
    font.setPixelSize(QFontInfo(uifont()).pixelSize() * 3 / 2);
    font.setBold(true);
    return font;
}

constexpr int headingmargin = 8;

} // namespace

PdfMapPages::PdfMapPages(const MapEngine &map, const MapImages &images,
                         const ExportOptions &options, const QString &heading)
    : _sheet(map, images, options, MapRenderer::Tiles::Paths, uifont()), _heading(heading)
{
    _z = std::clamp(options.scale, ExportOptions::minscale, ExportOptions::maxscale) / 100.0;
    const QSize area = _sheet.mapareasize();
    _whole = scaled(area, _z);
    // At most 200 inches a side, the most PDF readers open, and at most so
    // many cells a side; the rulers and the map's edges come on top of the
    // cells, so that a map of twice the cells takes two pages, not three.
    const auto side = [&](int pitch, int cells, int extent) {
        // What the area has beyond its cells: 100 cells of 16 pixels in an extent of 1620 leave
        // 20.
        const int edges = extent - cells * pitch;
        const double most = (double(MapExporter::maxpdfpagecells) * pitch + edges) * _z;
        return std::max(1, int(std::min<double>(maxpdfpage, std::floor(most))));
    };
    _side = QSize(side(MapRenderer::pitchx(images), map.width(), area.width()),
                  side(MapRenderer::pitchy(images), map.height(), area.height()));
    // Rounds up, so a remainder gets a page of its own: 1000 pixels at 400 a page make 3 columns.
    _columns = (_whole.width() + _side.width() - 1) / _side.width();
    _rows = (_whole.height() + _side.height() - 1) / _side.height();
    if (!_heading.isEmpty()) {
        const QFontMetrics metrics(headingfont());
        _headingheight = metrics.height() + 2 * headingmargin;
        // Room for the longest heading, the part's number included.
        _headingwidth =
            std::min(maxpdfpage, metrics.horizontalAdvance(_heading) +
                                     metrics.horizontalAdvance(QStringLiteral(" (0000 / 0000)")) +
                                     2 * headingmargin);
    }
    // The sheet first wrapped its notes to the map's width; they are wrapped again here for A4,
    // before any notes pages are counted.
    if (!_sheet.noteslines().isEmpty())
        _sheet.setnoteswidth(notespage().paintRectPixels(sheetdpi).width());
}

int PdfMapPages::notesperpage() const
{
    // At least one line a page: with 0, notespages() would divide by zero and the loop in paint()
    // would never advance.
    return std::max(1, notespage().paintRectPixels(sheetdpi).height() / _sheet.notelineheight());
}

int PdfMapPages::notespages() const
{
    const int lines = _sheet.noteslines().size();
    return lines == 0 ? 0 : (lines + notesperpage() - 1) / notesperpage();
}

// An empty string means the page count is within the limit. paint() does not check this itself, so
// it has to be asked first.
QString PdfMapPages::refusal() const
{
    if (mappages() <= MapExporter::maxpdfpages)
        return QString();
    const QLocale c = QLocale::c();
    return QStringLiteral("この倍率では PDF が %1 ページになり、上限の %2 ページを超えます。"
                          "倍率を下げるか、PNG か SVG で書き出してください")
        .arg(c.toString(mappages()), c.toString(MapExporter::maxpdfpages));
}

QSize PdfMapPages::partsize(int column, int row) const
{
    // The last column and row take what is left: 1000 pixels at 400 a page give 400, 400 and 200.
    return QSize(std::min(_side.width(), _whole.width() - column * _side.width()),
                 std::min(_side.height(), _whole.height() - row * _side.height()));
}

QPageLayout PdfMapPages::layout(int column, int row) const
{
    const QSize part = partsize(column, row);
    return sheetpage(QSize(std::max(part.width(), _headingwidth), part.height() + _headingheight));
}

void PdfMapPages::paintheading(QPainter &painter, int column, int row, int width) const
{
    QString text = _heading;
    // Parts count from 1, row by row: with 3 columns, row 1 and column 0 is part 4.
    if (mappages() > 1)
        text += QStringLiteral(" (%1 / %2)").arg(row * _columns + column + 1).arg(mappages());
    painter.save();
    painter.setPen(Qt::black);
    const QFont font = headingfont();
    painter.setFont(font);
    painter.drawText(headingmargin, headingmargin + QFontMetrics(font).ascent(), text);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, _headingheight - 1, width, _headingheight - 1);
    painter.restore();
}

bool PdfMapPages::paint(QPdfWriter &pdf, QPainter &painter, bool onpage,
                        const std::function<bool()> &step) const
{
    bool first = onpage;
    // Asks step before each page, the first included; a no, or a page that cannot be begun, ends
    // paint() with false. When onpage is true the first page is already open and its layout is not
    // set here, so the caller must have set layout(0, 0) beforehand.
    const auto next = [&](const QPageLayout &layout) {
        if (step && !step())
            return false;
        if (first) {
            first = false;
            return true;
        }
        // A new layout applies from the next page on, so it has to be set before newPage().
        pdf.setPageLayout(layout);
        return pdf.newPage();
    };
    for (int row = 0; row < _rows; ++row) {
        for (int column = 0; column < _columns; ++column) {
            const QPageLayout page = layout(column, row);
            if (!next(page))
                return false;
            if (_headingheight > 0)
                paintheading(painter, column, row, page.fullRectPixels(sheetdpi).width());
            const QPoint corner(column * _side.width(), row * _side.height());
            // The sheet's pixels that reach the page, with one to spare.
            const QRect shown(
                int(std::floor(corner.x() / _z)) - 1, int(std::floor(corner.y() / _z)) - 1,
                int(std::ceil(_side.width() / _z)) + 3, int(std::ceil(_side.height() / _z)) + 3);
            painter.save();
            painter.translate(0, _headingheight);
            // The spare pixels would otherwise run into the heading strip. The clip is set before
            // the shift by corner, while (0, 0) is still the part's own corner.
            if (_headingheight > 0)
                painter.setClipRect(QRect(QPoint(0, 0), partsize(column, row)));
            // corner is in scaled pixels, so the shift comes before the scaling: sheet pixel 900
            // at 0.5 with a corner at 400 lands at 50.
            painter.translate(-corner);
            painter.scale(_z, _z);
            _sheet.paintmaparea(painter, shown & QRect(QPoint(0, 0), _sheet.mapareasize()));
            painter.restore();
        }
    }
    const int perpage = notesperpage();
    // The last page may hold fewer lines than perpage; paintnotes() stops at the end of the list.
    for (int at = 0; at < _sheet.noteslines().size(); at += perpage) {
        if (!next(notespage()))
            return false;
        _sheet.paintnotes(painter, 0, 0, at, perpage);
    }
    return true;
}
