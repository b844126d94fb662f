#include "mapregion.h"

#include "mapreader.h"
#include "mapwriter.h"

#include <QVector>

#include <algorithm>

namespace {

const QChar hdir = QLatin1Char('h');
const QChar vdir = QLatin1Char('v');

// The view coordinate the region's first cell keeps: the one it had in the
// map, brought within the reader's bounds for every cell of the region.
int regionoffset(qint64 view, int cells)
{
    const qint64 bound = MapReader::maxcoordinate - cells;
    return static_cast<int>(std::clamp(view, -bound, bound));
}

// A note of the map and its world cell.
struct CellNote
{
    QPoint cell;
    const Note *note;
};

// The notes of the map's table in cells (clipped to the map).
QVector<CellNote> notesin(const MapEngine &map, const QRect &cells)
{
    QVector<CellNote> found;
    for (const QPoint &cell : map.notecells(cells))
        found.append({cell, map.findnote(cell.x(), cell.y())});
    return found;
}

} // namespace

namespace MapRegion {

QRect clip(const MapEngine &map, const QRect &rect)
{
    return rect.normalized() & QRect(0, 0, map.width(), map.height());
}

std::optional<MapEngine> extract(const MapEngine &map, const QRect &rect)
{
    const QRect cells = clip(map, rect);
    if (cells.isEmpty())
        return std::nullopt;
    const int w = cells.width();
    const int h = cells.height();
    const int x1 = cells.left();
    const int y1 = cells.top();
    // Entry (w, j) holds the top edge of a cell right of the region and
    // entry (i, h) the left edge of one below it: neither belongs to it.
    MapEngine::Grid grid = MapEngine::initialdata(w + 1, h + 1);
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i) {
            MapEngine::Edge &e = grid[j * (w + 1) + i];
            if (i < w)
                e.h = static_cast<quint8>(map.getdata(x1 + i, y1 + j, hdir));
            if (j < h)
                e.v = static_cast<quint8>(map.getdata(x1 + i, y1 + j, vdir));
        }
    QHash<QString, Note> notes;
    for (const CellNote &found : notesin(map, cells))
        if (found.note->written())
            notes.insert(MapEngine::coodtokey(found.cell.x() - x1, found.cell.y() - y1),
                         *found.note);
    MapEngine region(1, 1, map.signx(), map.signy(), 0, 0);
    region.assign(w, h, map.signx(), map.signy(), regionoffset(map.viewx(x1), w),
                  regionoffset(map.viewy(y1), h), std::move(grid), std::move(notes));
    return region;
}

QString copytext(const MapEngine &map, const QRect &rect)
{
    const std::optional<MapEngine> region = extract(map, rect);
    if (!region)
        return QString();
    return MapWriter::savestring(*region);
}

std::optional<MapEngine> fromtext(const QString &text, QString *error)
{
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = QStringLiteral("クリップボードの内容はマップではありません: %1").arg(reason);
        return std::nullopt;
    };
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("テキストが空です"));
    // The same bound as a map file: UTF-16 takes at least half as many units as UTF-8 bytes.
    if (text.size() > MapReader::maxfilebytes / 2)
        return refuse(QStringLiteral("テキストが大きすぎます (%1 文字)").arg(text.size()));
    MapEngine region(1, 1, 1, 1, 0, 0);
    QString reason;
    if (!MapReader::loadfromstring(text, region, &reason))
        return refuse(reason);
    return region;
}

PasteResult paste(MapEngine &map, const MapEngine &region, const QPoint &at)
{
    const int w = region.width();
    const int h = region.height();
    PasteResult result;
    result.pasted = clip(map, QRect(at.x(), at.y(), w, h));
    const qint64 area = qint64(w) * h;
    result.leftout = area - qint64(result.pasted.width()) *
                                (result.pasted.isEmpty() ? 0 : result.pasted.height());
    if (result.pasted.isEmpty())
        return result;

    // The region's entries whose edges land on the map's edge grid.
    const int ilo = std::max(0, -at.x());
    const int ihi = std::min(w, map.width() - at.x());
    const int jlo = std::max(0, -at.y());
    const int jhi = std::min(h, map.height() - at.y());
    for (int j = jlo; j <= jhi; ++j)
        for (int i = ilo; i <= ihi; ++i) {
            const int x = at.x() + i;
            const int y = at.y() + j;
            // The map's edge grid has an entry beyond its last column and
            // row whose other edge belongs to no cell: it is left alone.
            if (i < w && x < map.width()) {
                const int code = region.getdata(i, j, hdir);
                if (code != 0 || (j != 0 && j != h))
                    map.setdata(x, y, hdir, code);
            }
            if (j < h && y < map.height()) {
                const int code = region.getdata(i, j, vdir);
                if (code != 0 || (i != 0 && i != w))
                    map.setdata(x, y, vdir, code);
            }
        }

    // The map's notes the region has none for go; the region's notes are
    // set where the map's differ.
    const QRect &cells = result.pasted;
    for (const CellNote &found : notesin(map, cells)) {
        const Note *from = region.findnote(found.cell.x() - at.x(), found.cell.y() - at.y());
        if (!from || !from->written())
            map.removenote(found.cell.x(), found.cell.y());
    }
    for (const CellNote &found : notesin(region, cells.translated(-at))) {
        if (!found.note->written())
            continue;
        const int x = found.cell.x() + at.x();
        const int y = found.cell.y() + at.y();
        const Note *to = map.findnote(x, y);
        if (!to || *to != *found.note)
            map.setnote(x, y, *found.note);
    }
    return result;
}

void clear(MapEngine &map, const QRect &rect)
{
    const QRect cells = clip(map, rect);
    if (cells.isEmpty())
        return;
    for (int y = cells.top(); y <= cells.bottom() + 1; ++y)
        for (int x = cells.left(); x <= cells.right() + 1; ++x) {
            if (x <= cells.right())
                map.setdata(x, y, hdir, 0);
            if (y <= cells.bottom())
                map.setdata(x, y, vdir, 0);
        }
    for (const CellNote &found : notesin(map, cells))
        map.removenote(found.cell.x(), found.cell.y());
}

PasteResult move(MapEngine &map, const QRect &rect, const QPoint &to)
{
    const std::optional<MapEngine> region = extract(map, rect);
    if (!region)
        return PasteResult();
    clear(map, rect);
    return paste(map, *region, to);
}

} // namespace MapRegion
