/*
 * Keeps one list of hits per floor and shows them to the view as one flat run of rows. locate()
 * turns a row into a floor and an index within it, firstrow() a floor into its first row; both
 * walk the floors in the same order. _total caches the sum of the list sizes, so it changes
 * together with _hits, between the begin and end calls that notify the view. Until reset() has set
 * the floors, setfloor() ignores every index.
 */
#include "searchresults.h"

#include <QPoint>

#include <algorithm>

SearchResults::SearchResults(QObject *parent) : QAbstractListModel(parent) {}

void SearchResults::reset(const QStringList &floornames)
{
    beginResetModel();
    _names = floornames;
    _hits = QVector<QVector<NoteSearch::Hit>>(floornames.size());
    // Gets one empty entry per floor, so that _failed takes the same index as _names and _hits.
    _failed = QStringList();
    for (int i = 0; i < floornames.size(); ++i)
        _failed << QString();
    _total = 0;
    endResetModel();
}

int SearchResults::firstrow(int floor) const
{
    int row = 0;
    for (int f = 0; f < floor; ++f)
        row += _hits.at(f).size();
    return row;
}

void SearchResults::setfloor(int floor, const QVector<NoteSearch::Hit> &hits)
{
    if (floor < 0 || floor >= _hits.size())
        return;
    const int first = firstrow(floor);
    // A floor without hits is skipped, since its last row would come before its first and make no
    // valid range to remove.
    if (!_hits.at(floor).isEmpty()) {
        beginRemoveRows(QModelIndex(), first, first + _hits.at(floor).size() - 1);
        _total -= _hits.at(floor).size();
        _hits[floor].clear();
        endRemoveRows();
    }
    // Cleared before the early return, so that a floor searched again without hits also loses its
    // old failure.
    _failed[floor].clear();
    if (hits.isEmpty())
        return;
    beginInsertRows(QModelIndex(), first, first + hits.size() - 1);
    _hits[floor] = hits;
    _total += hits.size();
    endInsertRows();
}

void SearchResults::setfailed(int floor, const QString &reason)
{
    setfloor(floor, {});
    if (floor >= 0 && floor < _failed.size())
        _failed[floor] = reason;
}

int SearchResults::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : _total;
}

bool SearchResults::locate(int row, int *floor, int *within) const
{
    if (row < 0)
        return false;
    for (int f = 0; f < _hits.size(); ++f) {
        if (row < _hits.at(f).size()) {
            *floor = f;
            *within = row;
            return true;
        }
        // The rest of row counts from the next floor: with 2, 0 and 3 hits, row 3 becomes 1,
        // passes the empty floor and ends at index 1 of floor 2.
        row -= _hits.at(f).size();
    }
    return false;
}

bool SearchResults::hitat(int row, int *floor, NoteSearch::Hit *hit) const
{
    int f = 0;
    int within = 0;
    if (!locate(row, &f, &within))
        return false;
    if (floor)
        *floor = f;
    if (hit)
        *hit = _hits.at(f).at(within);
    return true;
}

int SearchResults::rowof(int floor, int x, int y) const
{
    if (floor < 0 || floor >= _hits.size())
        return -1;
    const auto &hits = _hits.at(floor);
    const auto it = std::find_if(hits.cbegin(), hits.cend(), [x, y](const NoteSearch::Hit &h) {
        // Finds the right row only while the hits are sorted by y, then x.
        return h.y > y || (h.y == y && h.x >= x);
    });
    return it == hits.cend() ? -1 : firstrow(floor) + int(it - hits.cbegin());
}

QString SearchResults::linetext(int row, QVector<NoteQuery::Span> *spans) const
{
    int floor = 0;
    int within = 0;
    if (!locate(row, &floor, &within))
        return QString();
    const NoteSearch::Hit &h = _hits.at(floor).at(within);
    QString text = QStringLiteral("%1 (%2, %3) ").arg(_names.at(floor)).arg(h.viewx).arg(h.viewy);
    if (spans)
        spans->clear();
    const auto add = [&](const QString &part, const QVector<NoteQuery::Span> &partspans) {
        if (spans) {
            // Spans count from the start of their own part, so they are shifted by the text before
            // it, which must not yet include the part. After "b2f (12, 3) " a span at 0 becomes
            // 12.
            for (const auto &s : partspans)
                spans->append({text.size() + s.start, s.length});
        }
        text += part;
    };
    add(h.mark, h.markspans);
    if (!h.mark.isEmpty() && !h.line.isEmpty())
        text += QLatin1Char(' ');
    add(h.line, h.linespans);
    return text;
}

QVariant SearchResults::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return linetext(index.row());
    if (role == SpansRole) {
        QVector<NoteQuery::Span> spans;
        linetext(index.row(), &spans);
        QVariantList out;
        for (const auto &s : spans)
            out << QPoint(s.start, s.length);
        return out;
    }
    return QVariant();
}

int SearchResults::floorcount() const
{
    return int(std::count_if(_hits.cbegin(), _hits.cend(),
                             [](const QVector<NoteSearch::Hit> &h) { return !h.isEmpty(); }));
}

QStringList SearchResults::failures() const
{
    QStringList out;
    for (int f = 0; f < _failed.size(); ++f) {
        if (!_failed.at(f).isEmpty())
            out << _names.at(f) + QStringLiteral(": ") + _failed.at(f);
    }
    return out;
}
