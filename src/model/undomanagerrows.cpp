// UndoManager: the pieces of map rows, a unit of grid rows at a time, and
// which of them an edit or a resize changes.

#include "undomanager.h"

#include "mapwriter.h"

#include <QSet>

#include <algorithm>
#include <cstring>

// Map rows go to pieces a unit at a time: rowsperpiece grid rows to a piece
// on a narrow map, one grid row cut into segments on a wide one.
int UndoManager::unitof(const MapEngine &map, int y)
{
    return DocumentPieces::segmentsperrow(map.width()) > 0
               ? y
               : y / DocumentPieces::rowsperpiece(map.width());
}

int UndoManager::placeof(const MapEngine &map, int unit)
{
    const int segments = DocumentPieces::segmentsperrow(map.width());
    return 1 + (segments > 0 ? 2 * unit * segments : unit);
}

UndoManager::Pieces UndoManager::unitpieces(const MapEngine &map, int unit, bool incurrent)
{
    const int place = placeof(map, unit);
    if (DocumentPieces::segmentsperrow(map.width()) == 0) {
        const int perpiece = DocumentPieces::rowsperpiece(map.width());
        const int first = unit * perpiece;
        return {_store.piece(
            Part::Rows,
            DocumentPieces::rows(map, first, std::min(perpiece, map.height() + 1 - first)))};
    }
    // Map rows are ASCII: their Latin-1 is their UTF-8.
    const QByteArray utf8 = DocumentPieces::rows(map, unit, 1).toLatin1();
    QVector<int> ends;
    const char *p = utf8.constData();
    const bool cut = DocumentPieces::cutrows(p, p + utf8.size(), map.width(),
                                             unit == map.height() ? 1 : 2, utf8.constData(), &ends);
    Q_ASSERT(cut);
    Q_UNUSED(cut);
    Pieces pieces;
    pieces.reserve(ends.size());
    int start = 0;
    for (int k = 0; k < ends.size(); ++k) {
        const int bytes = ends.at(k) - start;
        const char *segment = utf8.constData() + start;
        start = ends.at(k);
        // Most segments of a row an edit touched are those the snapshot holds.
        if (incurrent) {
            const PiecePtr &held = _store.current().at(place + k);
            if (held->bytes == bytes &&
                std::memcmp(held->plain.constData(), segment, size_t(bytes)) == 0) {
                pieces.append(held);
                continue;
            }
        }
        pieces.append(_store.piece(Part::Rows, segment, bytes, QByteArray()));
    }
    return pieces;
}

UndoManager::Pieces UndoManager::allrows(const MapEngine &map)
{
    Pieces pieces;
    pieces.reserve(DocumentPieces::rowpiececount(map.width(), map.height()));
    const int units = unitof(map, map.height()) + 1;
    for (int unit = 0; unit < units; ++unit)
        pieces += unitpieces(map, unit, false);
    return pieces;
}

UndoManager::Pieces UndoManager::spanpieces(const MapEngine &map, const MapEngine::RowSpan &span)
{
    using DocumentPieces::segmentchars;
    const int width = map.width();
    const int segments = DocumentPieces::segmentsperrow(width);
    const int length = 2 * width + 3;
    const int place = placeof(map, span.y);
    // Cell x is the row's characters 2x + 1 and 2x + 2; whether a space
    // folds depends on its neighbours too.
    const int changedfrom = std::max(0, 2 * span.first);
    const int changedto = std::min(length - 1, 2 * span.last + 3);
    QString row(length, Qt::Uninitialized);
    Pieces pieces;
    pieces.reserve(2 * segments);
    for (int half = 0; half < (span.y == map.height() ? 1 : 2); ++half) {
        // The columns segment k begins at in the current text and in the new.
        int held = 0;
        int made = 0;
        for (int k = 0; k < segments; ++k) {
            const PiecePtr &current = _store.current().at(place + half * segments + k);
            const int from = k * segmentchars;
            const int to = std::min(from + segmentchars, length);
            const int heldafter =
                DocumentPieces::columnafter(current->plain.constData(), current->bytes, held);
            if (made == held && (to <= changedfrom || from > changedto)) {
                pieces.append(current);
                made = heldafter;
            } else {
                // The segment's characters, and one on either side for the folds.
                MapWriter::maprow(map, span.y, half == 0, from - 1, to + 1, row.data());
                const QByteArray utf8 =
                    DocumentPieces::rowsegment(row.constData(), width, k, made, &made);
                pieces.append(utf8 == current->plain ? current : _store.piece(Part::Rows, utf8));
            }
            held = heldafter;
        }
    }
    return pieces;
}

UndoManager::Step UndoManager::rowchanges(const MapEngine &map,
                                          const QVector<MapEngine::RowSpan> &rows)
{
    if (DocumentPieces::segmentsperrow(map.width()) > 0) {
        // A grid row is a unit of its own: only the segments of its span.
        QVector<MapEngine::RowSpan> spans = rows;
        std::sort(
            spans.begin(), spans.end(),
            [](const MapEngine::RowSpan &a, const MapEngine::RowSpan &b) { return a.y < b.y; });
        Step step;
        std::shared_ptr<Frames> frames;
        for (const MapEngine::RowSpan &span : qAsConst(spans)) {
            const int place = placeof(map, span.y);
            if (!_frames.isEmpty() && _frames.at(span.y)) {
                // A framed row gets its own pieces, every one of them.
                if (!frames) {
                    frames = std::make_shared<Frames>();
                    frames->before = frames->after = _frames;
                    step.prepend({1, Pieces(), Pieces(), frames});
                }
                frames->after[span.y] = nullptr;
                const Pieces made = unitpieces(map, span.y, false);
                step.append({place, _store.current().mid(place, made.size()), made});
                continue;
            }
            const Pieces made = spanpieces(map, span);
            SnapshotStore::difference(_store.current().mid(place, made.size()), made, place, step);
        }
        return step;
    }
    QVector<int> units;
    units.reserve(rows.size());
    for (const MapEngine::RowSpan &row : rows)
        units.append(unitof(map, row.y));
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    Step step;
    for (int unit : qAsConst(units)) {
        const Pieces made = unitpieces(map, unit, true);
        const int place = placeof(map, unit);
        SnapshotStore::difference(_store.current().mid(place, made.size()), made, place, step);
    }
    return step;
}

// Rows or columns at the top or the bottom move the map rows of the grid
// rows kept to other places, whole; on a map whose pieces hold several grid
// rows, only those at the bottom leave the pieces above them as they were.
bool UndoManager::keepsrows(const MapEngine &map, const MapEngine::Resize &resize,
                            const Shape &current)
{
    return current.parted && resize.left == 0 && resize.right == 0 &&
           current.layout.width == map.width() &&
           current.layout.height + resize.top + resize.bottom == map.height() &&
           (resize.top == 0 || DocumentPieces::segmentsperrow(map.width()) > 0);
}

// The changes of the row pieces: the units of grid rows a resize kept stand
// for the same grid rows, at places moved by the rows added or removed above
// them; only the units at either end and those set since are written.
bool UndoManager::resizedrows(const MapEngine &map, const MapEngine::Resize &resize,
                              const Shape &current, const QVector<MapEngine::RowSpan> &set,
                              Step *changes)
{
    const int height = map.height();
    const int oldheight = current.layout.height;
    const int segments = DocumentPieces::segmentsperrow(map.width());
    // Units of the old map kept, [keptfirst, keptend), move by shift units;
    // each holds span pieces, and unit u stands at place 1 + u * span.
    int keptfirst = 0;
    int keptend = 0;
    int shift = 0;
    int span = 1;
    if (segments > 0) {
        // A grid row is a unit of two map rows; the last grid row, whose
        // vertical edges the text leaves out, is written anew on either map.
        span = 2 * segments;
        shift = resize.top;
        keptfirst = std::max(0, -resize.top);
        keptend = std::max(keptfirst, std::min(oldheight, height - resize.top));
    } else {
        // Rows at the bottom only: the units whose grid rows all come before
        // the last row of either map stay.
        keptend = std::min(oldheight, height) / DocumentPieces::rowsperpiece(map.width());
    }
    const int oldunits = segments > 0 ? oldheight + 1 : unitof(map, oldheight) + 1;
    const int newunits = unitof(map, height) + 1;
    // The place unit begins at, or for the unit after the last one, where
    // the rows end: the last unit has one map row.
    const auto oldplace = [&](int unit) {
        return segments > 0 ? 1 + unit * span - (unit > oldheight ? segments : 0) : 1 + unit;
    };
    const Pieces &pieces = _store.current();
    const auto oldpieces = [&](int from, int to) {
        return pieces.mid(oldplace(from), oldplace(to) - oldplace(from));
    };
    QSet<int> setrows;
    for (const MapEngine::RowSpan &row : set)
        setrows.insert(row.y);
    const int length = 2 * map.width() + 3;
    QString row;
    const auto fresh = [&](int from, int to) {
        Pieces made;
        for (int unit = from; unit < to; ++unit) {
            // A grid row kept and not set since has the same map rows: only
            // the row of vertical walls of an old last row is written.
            const int old = unit - shift;
            if (segments == 0 || old < 0 || old > oldheight || setrows.contains(unit)) {
                made += unitpieces(map, unit, false);
                continue;
            }
            made += pieces.mid(oldplace(old), segments);
            if (unit == height)
                continue;
            if (old < oldheight) {
                made += pieces.mid(oldplace(old) + segments, segments);
                continue;
            }
            row.resize(length);
            MapWriter::rowchars(map.data().constData() + qint64(unit) * (map.width() + 1),
                                map.width(), false, row.data());
            for (const QByteArray &segment :
                 DocumentPieces::rowsegments(row.constData(), map.width()))
                made.append(_store.piece(Part::Rows, segment));
        }
        return made;
    };
    QVector<int> units;
    for (const MapEngine::RowSpan &row : set) {
        const int unit = unitof(map, row.y);
        if (unit - shift >= keptfirst && unit - shift < keptend)
            units.append(unit);
    }
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    if (keptend <= keptfirst)
        return false;
    Step &step = *changes;
    // At either end one side is empty or both begin at the first unit after
    // those kept: only pieces at the same distance from there are taken as
    // the same, so that a piece outside the step always stands for the grid
    // row its own moved to (an Undo puts the map back by that).
    const auto change = [&step](const Pieces &from, const Pieces &to, int at) {
        int head = 0;
        while (head < from.size() && head < to.size() && from.at(head) == to.at(head))
            ++head;
        if (head < from.size() || head < to.size())
            step.append({at + head, from.mid(head), to.mid(head)});
    };
    change(oldpieces(0, keptfirst), fresh(0, keptfirst + shift), 1);
    for (int unit : qAsConst(units))
        SnapshotStore::difference(oldpieces(unit - shift, unit - shift + 1),
                                  unitpieces(map, unit, false), oldplace(unit - shift), step);
    change(oldpieces(keptend, oldunits), fresh(keptend + shift, newunits), oldplace(keptend));
    return true;
}
