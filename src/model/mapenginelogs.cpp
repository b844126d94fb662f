// MapEngine: the logs of the grid rows and the notes set since a version,
// which let the history and the writer rewrite only what an edit changed.

#include "mapengine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>

void MapEngine::logrow(int y, int x)
{
    _gridversion = nextnoteversion();
    // Made for the grid's height once: a row's entry older than the log is
    // none, so that a grid replaced leaves them as they are.
    if (_rowlogged.size() != _height + 1) {
        _rowlogged.resize(_height + 1);
        _rowlogat.resize(_height + 1);
    }
    // A row logged after the version was last read is in the log for every
    // version anyone can ask about: its entry only widens.
    if (_rowlogged.at(y) > std::max(_gridread, _rowlogfrom)) {
        const qint64 at = _rowlogat.at(y) - _rowlogbase;
        if (at >= 0 && at < _rowlog.size()) {
            RowChange &change = _rowlog[int(at)];
            change.first = std::min(change.first, x);
            change.last = std::max(change.last, x);
        }
        return;
    }
    if (_rowlog.size() >= MAX_ROW_LOG) {
        // Only versions read lately are asked about: the older half goes, and
        // the log then tells the rows set since the last version it dropped.
        // A long session of small edits keeps its log; a fill over a large
        // area outruns it, and its snapshot is written whole anyway.
        const int drop = MAX_ROW_LOG / 2;
        _rowlogfrom = _rowlog.at(drop - 1).version;
        _rowlog.remove(0, drop);
        _rowlogbase += drop;
    }
    _rowlogat[y] = _rowlogbase + _rowlog.size();
    _rowlog.append({_gridversion, y, x, x});
    _rowlogged[y] = _gridversion;
}

void MapEngine::gridreplaced()
{
    _resize = Resize();
    _gridversion = nextnoteversion();
    _rowlogbase += _rowlog.size();
    _rowlog.clear();
    _rowlogfrom = _gridversion;
}

std::optional<QVector<int>> MapEngine::rowssetsince(quint64 version) const
{
    const auto spans = rowspanssince(version);
    if (!spans)
        return std::nullopt;
    QVector<int> rows;
    rows.reserve(spans->size());
    for (const RowSpan &span : *spans)
        rows.append(span.y);
    return rows;
}

std::optional<QVector<MapEngine::RowSpan>> MapEngine::rowspanssince(quint64 version) const
{
    if (version < _rowlogfrom || version > _gridversion)
        return std::nullopt;
    const auto first =
        std::upper_bound(_rowlog.cbegin(), _rowlog.cend(), version,
                         [](quint64 v, const RowChange &change) { return v < change.version; });
    QVector<RowSpan> spans;
    QHash<int, int> seen;
    for (auto it = first; it != _rowlog.cend(); ++it) {
        const auto at = seen.constFind(it->y);
        if (at == seen.cend()) {
            seen.insert(it->y, spans.size());
            spans.append({it->y, it->first, it->last});
        } else {
            RowSpan &span = spans[at.value()];
            span.first = std::min(span.first, it->first);
            span.last = std::max(span.last, it->last);
        }
    }
    return spans;
}

bool MapEngine::restorecolumns(int first, int count, const Edge *entries)
{
    if (first < 0 || count < 0 || first + count > _width + 1 ||
        _data.size() != qint64(_width + 1) * (_height + 1))
        return false;
    for (int y = 0; y <= _height; ++y)
        std::copy_n(entries + qint64(y) * count, count, _data.data() + index(first, y));
    gridreplaced();
    return true;
}

bool MapEngine::restorerows(int first, int count, const Edge *entries)
{
    if (first < 0 || count < 0 || first + count > _height + 1 ||
        _data.size() != qint64(_width + 1) * (_height + 1))
        return false;
    std::copy_n(entries, qint64(count) * (_width + 1), _data.data() + index(0, first));
    // The rows are those of a snapshot the caller holds: the log starts
    // again from the version it will read.
    gridreplaced();
    return true;
}

std::optional<QStringList> MapEngine::notessetsince(quint64 version) const
{
    if (version < _notelogfrom || version > _noteversion)
        return std::nullopt;
    // The log is in version order: the changes after version are its tail.
    const auto first =
        std::upper_bound(_notelog.cbegin(), _notelog.cend(), version,
                         [](quint64 v, const NoteChange &change) { return v < change.version; });
    QStringList keys;
    QSet<QString> seen;
    for (auto it = first; it != _notelog.cend(); ++it) {
        if (!seen.contains(it->key)) {
            seen.insert(it->key);
            keys.append(it->key);
        }
    }
    return keys;
}

void MapEngine::trimnotelog()
{
    if (_notelog.size() < MAX_NOTE_LOG)
        return;
    // As for the row log: a long session of note edits keeps its log, a
    // fill over a large area outruns it and its text is written whole.
    const int drop = MAX_NOTE_LOG / 2;
    _notelogfrom = _notelog.at(drop - 1).version;
    _notelog.remove(0, drop);
}

void MapEngine::notesreplaced()
{
    _noteversion = nextnoteversion();
    _notelog.clear();
    _notelogfrom = _noteversion;
}

quint64 MapEngine::nextnoteversion()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
