// MapEngine: resizing and re-basing a map, which keep what each cell holds
// and its view coordinates while the cells move.

#include "mapengine.h"

#include "gridresize.h"
#include "mapreader.h"
#include "notesectioncache.h"

#include <algorithm>

bool MapEngine::readable(qint64 width, qint64 height, int signx, int signy, qint64 offsetx,
                         qint64 offsety, const QHash<QString, Note> &notes, QPoint keyshift,
                         QString *error)
{
    const auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (width > MapReader::maxsize || height > MapReader::maxsize ||
        (width + 1) * (height + 1) > MAX_GRID_ENTRIES)
        return refuse(QStringLiteral("マップが大きすぎます (幅 %1 × 高さ %2)。幅と高さは %3 "
                                     "以下、(幅 + 1) × (高さ + 1) は %4 以下にしてください")
                          .arg(width)
                          .arg(height)
                          .arg(MapReader::maxsize)
                          .arg(MAX_GRID_ENTRIES));
    const qint64 bound = MapReader::maxcoordinate;
    if (qAbs(offsetx) > bound || qAbs(offsety) > bound)
        return refuse(QStringLiteral("座標の基準 (%1, %2) が -%3 から %3 の範囲を超えます")
                          .arg(offsetx)
                          .arg(offsety)
                          .arg(bound));
    // Notes are kept by world cell: their view coordinates follow the new
    // signs and offsets, and the document carries those.
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        const auto cell = keytocood(it.key());
        if (!cell || !it.value().written())
            continue;
        const qint64 x = (qint64(cell->x()) - keyshift.x()) * signx + offsetx;
        const qint64 y = (qint64(cell->y()) - keyshift.y()) * signy + offsety;
        if (qAbs(x) > bound || qAbs(y) > bound)
            return refuse(QStringLiteral("メモのあるセルの座標 (%1, %2) が -%3 から %3 の範囲を"
                                         "超えます")
                              .arg(x)
                              .arg(y)
                              .arg(bound));
    }
    return true;
}

bool MapEngine::rebase(int signx, int signy, qint64 offsetx, qint64 offsety, QString *error)
{
    if ((signx != 1 && signx != -1) || (signy != 1 && signy != -1)) {
        if (error)
            *error = QStringLiteral("軸の向きは 1 か -1 でなければなりません");
        return false;
    }
    if (!readable(_width, _height, signx, signy, offsetx, offsety, _note, keyshift(), error))
        return false;
    _signx = signx;
    _signy = signy;
    _offsetx = static_cast<int>(offsetx);
    _offsety = static_cast<int>(offsety);
    return true;
}

bool MapEngine::changesize(int top, int bottom, int left, int right, QString *error)
{
    if ((top != 0 && bottom != 0) || (left != 0 && right != 0)) {
        if (error)
            *error = QStringLiteral("同じ向きの両側は一度に変えられません");
        return false;
    }
    const qint64 newwidth = qint64(_width) + left + right;
    const qint64 newheight = qint64(_height) + top + bottom;
    if (newwidth < 1 || newheight < 1) {
        if (error)
            *error = QStringLiteral("幅と高さは 1 以上でなければなりません");
        return false;
    }
    const qint64 newoffsetx = qint64(_offsetx) - qint64(_signx) * left;
    const qint64 newoffsety = qint64(_offsety) - qint64(_signy) * top;
    // The notes that survive keep their view coordinates; only the offsets
    // and the size can leave the reader's bounds.
    if (!readable(newwidth, newheight, _signx, _signy, newoffsetx, newoffsety, {}, {}, error))
        return false;

    // The notes part of the last text, when it was written under the present
    // signs and offsets and the notes have not changed since.
    const NoteSectionCache::Entry *part = NoteSectionCache::find(*this);
    const bool partwritten = part && part->signx == _signx && part->signy == _signy &&
                             part->offsetx == _offsetx && part->offsety == _offsety;
    const quint64 before = _gridversion;
    const bool dropped = dropnotes(top, bottom, left, right);
    const Grid removed = removedcolumns(left, right);
    GridResize::apply(_data, _width, _height, top, bottom, left, right);
    _width = static_cast<int>(newwidth);
    _height = static_cast<int>(newheight);
    _offsetx = static_cast<int>(newoffsetx);
    _offsety = static_cast<int>(newoffsety);
    movecells(left, top);
    gridreplaced();
    _resize = {before, _gridversion, top, bottom, left, right, removed};
    // The notes that stay keep their view coordinates, so the notes part of
    // the last text still stands for them all when none was dropped.
    if (!dropped && partwritten)
        NoteSectionCache::restamp(*this);
    return true;
}

// What columns removed held, so that the history can put them back without
// a text of the whole map.
MapEngine::Grid MapEngine::removedcolumns(int left, int right) const
{
    const int count = std::max(0, -left) + std::max(0, -right);
    if (count == 0 || count > _width)
        return Grid();
    const int first = left < 0 ? 0 : _width + 1 - count;
    Grid removed(qint64(count) * (_height + 1));
    for (int y = 0; y <= _height; ++y)
        std::copy_n(_data.constData() + index(first, y), count, removed.data() + qint64(y) * count);
    return removed;
}

std::optional<MapEngine::Resize> MapEngine::resizedfrom(quint64 version) const
{
    if (version == 0 || _resize.before != version)
        return std::nullopt;
    return _resize;
}

// The cells move by (dx, dy); the notes stay under their keys, which now
// name the cells the notes moved to.
void MapEngine::movecells(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    // Keys far from the cells they name would leave the range of a key's
    // numbers after enough resizes: the table is then made anew, once.
    constexpr int maxshift = 1 << 28;
    if (qAbs(qint64(_keyshiftx) - dx) > maxshift || qAbs(qint64(_keyshifty) - dy) > maxshift) {
        _keyshiftx -= dx;
        _keyshifty -= dy;
        rekeynotes();
        return;
    }
    _keyshiftx -= dx;
    _keyshifty -= dy;
    if (_notebounds.right >= _notebounds.left) {
        _notebounds.left += dx;
        _notebounds.right += dx;
        _notebounds.top += dy;
        _notebounds.bottom += dy;
    }
    // The same notes under the same keys, at other cells: what was made of
    // the cells (the painted index, the bitmap) is made again, while the log
    // of the notes set goes on, as no note changed.
    _noteversion = nextnoteversion();
}

void MapEngine::rekeynotes()
{
    QHash<QString, Note> notes;
    notes.reserve(_note.size());
    NoteBounds kept;
    for (auto it = _note.cbegin(); it != _note.cend(); ++it) {
        const auto cell = notecell(it.key());
        if (!cell)
            continue;
        notes.insert(coodtokey(cell->x(), cell->y()), it.value());
        kept.add(cell->x(), cell->y());
    }
    _note = std::move(notes);
    _notebounds = kept;
    _keyshiftx = _keyshifty = 0;
    notesreplaced();
}

QVector<QPoint> MapEngine::notesoutside(int top, int bottom, int left, int right) const
{
    // The grid keeps the entries of the last row and column it had room
    // for, and a note keeps the cell of such an entry: removing k rows at the
    // bottom takes the notes of the k - 1 rows above the new last entry.
    QVector<QPoint> cells;
    const auto strip = [&](const QRect &rect) {
        if (!rect.isEmpty())
            cells += notecells(rect);
    };
    if (top < 0)
        strip(QRect(0, 0, _width, -top));
    if (bottom < 0)
        strip(QRect(0, _height + bottom + 1, _width, -bottom - 1));
    // The corners a row strip took are left out of the column strips.
    const int y0 = std::max(-top, 0);
    const int y1 = bottom < 0 ? _height + bottom + 1 : _height;
    if (left < 0)
        strip(QRect(0, y0, -left, y1 - y0));
    if (right < 0)
        strip(QRect(_width + right + 1, y0, -right - 1, y1 - y0));
    return cells;
}

bool MapEngine::dropnotes(int top, int bottom, int left, int right)
{
    // The entries that stay: those of the old grid from (sx, sy), copyw + 1
    // by copyh + 1 of them; a note stays when its cell is one of those.
    const int sx = std::max(-left, 0);
    const int sy = std::max(-top, 0);
    const int copyw = std::min(_width, _width + left + right);
    const int copyh = std::min(_height, _height + top + bottom);
    const auto outside = [&](qint64 x, qint64 y) {
        return x - sx < 0 || x - sx > copyw || y - sy < 0 || y - sy > copyh;
    };
    const NoteBounds &bounds = _notebounds;
    if (bounds.known && (bounds.right < bounds.left || (!outside(bounds.left, bounds.top) &&
                                                        !outside(bounds.right, bounds.bottom))))
        return false;
    const bool incells = bounds.known && bounds.left >= 0 && bounds.top >= 0 &&
                         bounds.right < _width && bounds.bottom < _height;
    QVector<QString> gone;
    if (incells) {
        // Every note lies on a cell of the map: those to go lie in the rows
        // and columns removed, which the bitmap of noted cells finds.
        const QVector<QPoint> cells = notesoutside(top, bottom, left, right);
        for (const QPoint &cell : cells)
            removenote(cell.x(), cell.y());
        return !cells.isEmpty();
    } else {
        NoteBounds kept;
        for (auto it = _note.cbegin(); it != _note.cend(); ++it) {
            const auto cell = notecell(it.key());
            if (!cell || outside(cell->x(), cell->y()))
                gone.append(it.key());
            else
                kept.add(cell->x(), cell->y());
        }
        _notebounds = kept;
    }
    for (const QString &key : qAsConst(gone))
        takenote(key);
    return !gone.isEmpty();
}
