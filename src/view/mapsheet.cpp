/*
 * Lays a map out in sheet pixels, with the rulers along the top and left and the notes list below,
 * and paints the whole sheet or a part. The constructor fixes the ruler strips first, because the
 * map area, and from it the width of the notes, depends on them. setnoteswidth() then breaks the
 * notes into _lines, which size() and the paint methods read. paint() skips what lies outside its
 * area, while paintinbands() draws rulers and notes once and goes through the map in bands of
 * rows.
 */
#include "mapsheet.h"

#include "filename.h"
#include "mapengine.h"
#include "mapimages.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace {

const QColor rulerink(64, 64, 64);

// v is a multiple of step, for negative v as well.
bool multipleof(int v, int step)
{
    // The remainder of a negative v is zero or negative; adding step brings it back to the range 0
    // to step - 1. For v = -7 and step = 5 that is -2, then 3: no multiple. step must be positive.
    return ((v % step) + step) % step == 0;
}

} // namespace

MapSheet::MapSheet(const MapEngine &map, const MapImages &images, const ExportOptions &options,
                   MapRenderer::Tiles tiles, const QFont &font)
    : _map(map), _images(images), _options(options), _renderer(map, images), _font(font)
{
    _renderer.settiles(tiles);
    // Painted in bands or pages: the index pays for itself.
    _renderer.setindexednotes(true);
    // Sized in pixels, as the canvas shows it: a size in points would grow
    // again with the resolution of a printer whose painter is already scaled.
    // The image keeps the canvas's own font, to be the canvas pixel for pixel.
    if (tiles == MapRenderer::Tiles::Paths)
        _font.setPixelSize(QFontInfo(font).pixelSize());
    if (options.notes)
        _notes = NotesList::entries(map);
    // Without rulers both extents stay 0, so maporigin() is (0, 0) and the painter is not
    // translated.
    if (options.rulers) {
        const QFontMetrics metrics(_font);
        // Measures the first and last row alone, so the strip is wide enough as long as no row
        // between them has a wider number.
        int widest = 0;
        for (const int y : {0, map.height() - 1})
            widest = std::max(widest, metrics.horizontalAdvance(QString::number(map.viewy(y))));
        // paintrulers() ends the labels 4 pixels short of the strip's right edge, which leaves the
        // widest one 4 pixels on the left too.
        _rulerwidth = widest + 8;
        _rulerheight = metrics.height() + 4;
    }
    if (!_notes.isEmpty()) {
        const QString name = QFileInfo(FileName::display(map.filename)).fileName();
        _heading = QStringLiteral("メモ一覧: %1")
                       .arg(name.isEmpty() ? QStringLiteral("無題") : NotesList::bounded(name));
        // The margins taken off here are added again by size(): a map area 300 wide gives 600 - 16
        // = 584 for the list and a sheet of 600. _heading must be set by now, as it is wrapped
        // along with the entries.
        setnoteswidth(std::max(mapareasize().width(), leastnoteswidth) - 2 * notesmargin);
    }
}

// An empty paragraph still gives one empty line, so blank lines within a note keep their place. A
// word wider than width is broken inside.
QStringList MapSheet::wrap(const QString &text, int width) const
{
    QStringList lines;
    const QFontMetrics metrics(_font);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // Most parts fit on one line: no layout for them.
        if (metrics.horizontalAdvance(paragraph) <= width) {
            lines.append(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, _font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The line takes in its characters when it gets its width, so start and length can be
            // read only after this.
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}

// Builds _lines afresh, so it can be called again for another width, and line numbers from before
// no longer hold. Without notes _noteswidth stays as it was.
void MapSheet::setnoteswidth(int width)
{
    _lines.clear();
    if (_notes.isEmpty())
        return;
    const QFontMetrics metrics(_font);
    const int em = metrics.horizontalAdvance(QChar(0x3042));
    // A width below 12 em is raised, so noteswidth() can be more than was asked for: with an em of
    // 12 pixels, 100 becomes 144.
    _noteswidth = std::max(width, 12 * em);
    int placewidth = 0;
    int markwidth = 0;
    // The mark column is as wide as its widest mark, but at most 6 em; a longer mark wraps instead
    // of pushing the details aside.
    for (const auto &entry : qAsConst(_notes)) {
        placewidth = std::max(placewidth, metrics.horizontalAdvance(entry.place()));
        if (!entry.mark.isEmpty())
            markwidth =
                std::max(markwidth, std::min(metrics.horizontalAdvance(entry.mark), 6 * em));
    }
    _markcolumn = placewidth + em;
    // With places 40 wide, an em of 12 and marks 30 wide, marks begin at 52 and details at 94. If
    // no entry has a mark, the details move up to 52.
    _detailcolumn = markwidth > 0 ? _markcolumn + markwidth + em : _markcolumn;
    const int detailwidth = std::max(4 * em, _noteswidth - _detailcolumn);

    for (const QString &line : wrap(_heading, _noteswidth))
        _lines.append(NoteLine{line, {}, {}, {}});
    for (const auto &entry : qAsConst(_notes)) {
        const QStringList marks =
            entry.mark.isEmpty() ? QStringList() : wrap(entry.mark, std::max(markwidth, em));
        const QStringList details =
            entry.detail.isEmpty() ? QStringList() : wrap(entry.detail, detailwidth);
        // An entry takes as many lines as the longer of its two columns, and at least one for its
        // place. value(i) gives an empty string past the end of the shorter list.
        const int count = std::max<int>({1, marks.size(), details.size()});
        for (int i = 0; i < count; ++i)
            _lines.append(NoteLine{QString(), i == 0 ? entry.place() : QString(), marks.value(i),
                                   details.value(i)});
    }
}

QSize MapSheet::mapareasize() const
{
    return _renderer.mapsize() + QSize(_rulerwidth, _rulerheight);
}

int MapSheet::notelineheight() const
{
    return QFontMetrics(_font).lineSpacing();
}

QSize MapSheet::size() const
{
    QSize s = mapareasize();
    if (_lines.isEmpty())
        return s;
    s.setWidth(std::max(s.width(), _noteswidth + 2 * notesmargin));
    s.setHeight(s.height() + _lines.size() * notelineheight() + 2 * notesmargin);
    return s;
}

// Takes the first round step whose cells leave 4 pixels between labels: at a pitch of 16 and
// labels 24 wide, step 1 gives 16, less than 28, and step 2 gives 32, so every second cell can
// have a label.
int MapSheet::labelstep(int pitch, int labelextent) const
{
    for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000}) {
        if (step * pitch >= labelextent + 4)
            return step;
    }
    return 100000;
}

void MapSheet::paintrulers(QPainter &painter, const QRect &area) const
{
    const QFontMetrics metrics(_font);
    const int px = MapRenderer::pitchx(_images), py = MapRenderer::pitchy(_images);
    const QRect first = _renderer.cellrect(0, 0).translated(maporigin());
    painter.setPen(rulerink);
    int widest = 0;
    for (const int x : {0, _map.width() - 1})
        widest = std::max(widest, metrics.horizontalAdvance(QString::number(_map.viewx(x))));
    // Only the labels whose box reaches the area: a sheet painted page by
    // page would otherwise paint every label of the map on every page.
    const auto cells = [](int from, int to, int origin, int pitch, int count) {
        // Positions before or after the map go to its first or last cell, so the loops below stay
        // on the map. count must be at least 1 for the clamp to have a valid range.
        const auto cell = [&](int v) { return std::clamp((v - origin) / pitch, 0, count - 1); };
        return std::make_pair(cell(from), cell(to));
    };
    if (area.top() < _rulerheight) {
        const int xstep = labelstep(px, widest);
        const auto [from, to] = cells(area.left() - widest - px, area.right() + widest + px,
                                      first.left(), px, _map.width());
        for (int x = from; x <= to; ++x) {
            // The test is on the number shown, not the cell index, so labels fall on round numbers
            // wherever the map's coordinates start.
            const int v = _map.viewx(x);
            if (!multipleof(v, xstep))
                continue;
            const int centre = first.left() + x * px + px / 2;
            painter.drawText(QRect(centre - widest, 0, 2 * widest, _rulerheight), Qt::AlignCenter,
                             QString::number(v));
        }
    }
    if (area.left() < _rulerwidth) {
        const int ystep = labelstep(py, metrics.height());
        const auto [from, to] =
            cells(area.top() - 2 * py, area.bottom() + 2 * py, first.top(), py, _map.height());
        for (int y = from; y <= to; ++y) {
            const int v = _map.viewy(y);
            if (!multipleof(v, ystep))
                continue;
            const int centre = first.top() + y * py + py / 2;
            painter.drawText(QRect(0, centre - py, _rulerwidth - 4, 2 * py),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        }
    }
}

void MapSheet::paintmaparea(QPainter &painter, const QRect &area) const
{
    painter.save();
    painter.setFont(_font);
    if (_rulerwidth > 0 || _rulerheight > 0) {
        painter.fillRect(area, Qt::white);
        paintrulers(painter, area);
    }
    // Translating by nothing would still switch the painter to a world
    // transform, and text then lands differently from the canvas's.
    if (!maporigin().isNull())
        painter.translate(maporigin());
    // The renderer counts from the map's corner. With rulers 30 wide and 20 high, the area (0, 0)
    // of 100 by 100 becomes (-30, -20), and the cut leaves 70 by 80 from (0, 0).
    _renderer.paint(painter,
                    area.translated(-maporigin()) & QRect(QPoint(0, 0), _renderer.mapsize()));
    painter.restore();
}

void MapSheet::paintnotes(QPainter &painter, int left, int top, int first, int count) const
{
    const QFontMetrics metrics(_font);
    painter.save();
    painter.setPen(Qt::black);
    QFont bold = _font;
    bold.setBold(true);
    const int height = notelineheight();
    for (int i = first; i < std::min<int>(_lines.size(), first + count); ++i) {
        const NoteLine &line = _lines.at(i);
        const int baseline = top + (i - first) * height + metrics.ascent();
        if (!line.heading.isEmpty()) {
            painter.setFont(bold);
            painter.drawText(left, baseline, line.heading);
            continue;
        }
        // Set again for each entry line, since a heading line before it leaves the painter bold.
        painter.setFont(_font);
        if (!line.place.isEmpty())
            painter.drawText(left, baseline, line.place);
        if (!line.mark.isEmpty())
            painter.drawText(left + _markcolumn, baseline, line.mark);
        if (!line.detail.isEmpty())
            painter.drawText(left + _detailcolumn, baseline, line.detail);
    }
    painter.restore();
}

void MapSheet::paint(QPainter &painter) const
{
    paint(painter, QRect(QPoint(0, 0), size()));
}

void MapSheet::paint(QPainter &painter, const QRect &area) const
{
    painter.fillRect(area, Qt::white);
    const QRect maparea = area & QRect(QPoint(0, 0), mapareasize());
    if (!maparea.isEmpty())
        paintmaparea(painter, maparea);
    const int notestop = mapareasize().height() + notesmargin;
    if (_lines.isEmpty() || area.bottom() < notestop)
        return;
    // Only the lines that reach the area, with one to spare on each side.
    const int height = notelineheight();
    const int first = std::max(0, (area.top() - notestop) / height - 1);
    const int last = std::min<int>(_lines.size(), (area.bottom() - notestop) / height + 2);
    if (first < last)
        paintnotes(painter, notesmargin, notestop + first * height, first, last - first);
}

bool MapSheet::paintinbands(QPainter &painter, const std::function<bool(int, int)> &goon) const
{
    // Rows of cells painted between two questions: small enough to answer
    // a cancel at once, large enough that the walls on the lines between
    // bands (drawn by both) are few.
    constexpr int bandrows = 64;
    const QRect whole(QPoint(0, 0), size());
    painter.fillRect(whole, Qt::white);
    painter.save();
    painter.setFont(_font);
    if (_rulerwidth > 0 || _rulerheight > 0)
        paintrulers(painter, QRect(QPoint(0, 0), mapareasize()));
    if (!maporigin().isNull())
        painter.translate(maporigin());
    const QRect map(QPoint(0, 0), _renderer.mapsize());
    const int rows = _map.height();
    for (int row = 0; row < rows; row += bandrows) {
        // Stopping leaves the bands drawn so far on the device; only the painter's state is put
        // back.
        if (goon && !goon(row, rows)) {
            painter.restore();
            return false;
        }
        // For 150 rows the bands start at rows 0, 64 and 128. The first begins at the map's top
        // and the last ends at its bottom, so the edges around the cells are painted too.
        const int top = row == 0 ? 0 : _renderer.cellrect(0, row).top();
        const int bottom =
            row + bandrows >= rows ? map.bottom() : _renderer.cellrect(0, row + bandrows).top() - 1;
        _renderer.paint(painter, QRect(0, top, map.width(), bottom - top + 1));
    }
    painter.restore();
    // The notes are placed in sheet pixels, so they come after restore() has undone the shift to
    // the map's origin.
    if (!_lines.isEmpty())
        paintnotes(painter, notesmargin, mapareasize().height() + notesmargin, 0, _lines.size());
    // This last question reports all rows done, and a no still makes the result false although the
    // sheet is complete.
    return !goon || goon(rows, rows);
}
