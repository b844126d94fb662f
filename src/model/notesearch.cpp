/*
 * Turns a map's note table into a sorted list of hits in two passes. The first walks the unordered
 * table, tests the folded texts and keeps just the cell and a key pointer of what matches; after
 * the sort, the second builds the costlier shown texts and spans. Both passes ask the same stop
 * callback, and a yes in either discards everything gathered so far. Spans are worked out on the
 * unescaped, uncut text first, then moved by the cutting step.
 */
#include "notesearch.h"

#include "mapengine.h"

#include <algorithm>
#include <limits>

namespace {

constexpr QChar ellipsis(0x2026);

// How often a search asks whether to stop, in notes.
constexpr int STOP_CHECK_EVERY = 512;

struct Found
{
    int x;
    int y;
    // Points into the searched table, so that table must stay unchanged until the hits are built.
    const QString *key;
};

} // namespace

NoteSearch::Notes NoteSearch::Notes::of(const MapEngine &map)
{
    // Filled by position in the order of the fields of Notes; all but the table are ints, so a
    // swapped pair would still compile.
    return {map.notes(),   map.signx(),          map.signy(),         map.offsetx(),
            map.offsety(), map.keyshift().x(), map.keyshift().y()};
}

std::optional<QVector<NoteSearch::Hit>>
NoteSearch::search(const Notes &notes, const NoteQuery &query, const std::function<bool()> &stop)
{
    std::vector<Found> found;
    // Runs on from the first loop into the second: with 700 notes, 188 are already counted when
    // the hits begin.
    int sincecheck = 0;
    for (auto it = notes.table.cbegin(); it != notes.table.cend(); ++it) {
        if (stop && ++sincecheck == STOP_CHECK_EVERY) {
            sincecheck = 0;
            if (stop())
                return std::nullopt;
        }
        const Note &note = it.value();
        // A note with only a background colour has no text to find or show, so even an empty query
        // leaves it out.
        if (note.mark.isEmpty() && note.detail.isEmpty())
            continue;
        // The detail is searched whole: a word on its last line counts.
        if (!query.isempty() &&
            !query.matchesfolded(NoteQuery::fold(MapEngine::unescape(note.mark)),
                                 NoteQuery::fold(MapEngine::unescape(note.detail))))
            continue;
        const auto cell = MapEngine::keytocood(it.key());
        if (!cell)
            continue;
        // Widened before subtracting, since a cell near the int limits could overflow; one that
        // ends outside int is dropped.
        const qint64 x = qint64(cell->x()) - notes.shiftx;
        const qint64 y = qint64(cell->y()) - notes.shifty;
        if (x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max() &&
            y >= std::numeric_limits<int>::min() && y <= std::numeric_limits<int>::max())
            found.push_back({int(x), int(y), &it.key()});
    }
    // World y grows downward from the top row whatever the view's signs.
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    QVector<Hit> hits;
    hits.reserve(int(found.size()));
    for (const Found &f : found) {
        if (stop && ++sincecheck == STOP_CHECK_EVERY) {
            sincecheck = 0;
            if (stop())
                return std::nullopt;
        }
        hits.append(hitof(f.x, f.y, notes, notes.table.value(*f.key), query));
    }
    return hits;
}

QVector<NoteSearch::Hit> NoteSearch::search(const MapEngine &map, const NoteQuery &query)
{
    // Without a stop callback the search cannot return nullopt, which this dereference relies on.
    return *search(Notes::of(map), query);
}

NoteSearch::Hit NoteSearch::hitof(int x, int y, const Notes &notes, const Note &note,
                                  const NoteQuery &query)
{
    Hit hit;
    hit.x = x;
    hit.y = y;
    hit.viewx = x * notes.signx + notes.offsetx;
    hit.viewy = y * notes.signy + notes.offsety;
    const QString mark = MapEngine::unescape(note.mark);
    hit.markspans = query.spans(mark);
    hit.mark = bounded(mark, MAX_SHOWN_MARK, &hit.markspans);

    const QString detail = MapEngine::unescape(note.detail);
    int start = 0;
    QString chosen;
    QVector<NoteQuery::Span> chosenspans;
    bool first = true;
    // With <= an empty detail still gives one empty line. The first line is kept as a fallback
    // until a line with a span replaces it and ends the loop.
    while (start <= detail.size()) {
        int end = detail.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = detail.size();
        QString line = detail.mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto spans = query.spans(line);
        if (first || !spans.isEmpty()) {
            chosen = line;
            chosenspans = spans;
            first = false;
            if (!spans.isEmpty())
                break;
        }
        start = end + 1;
    }
    hit.linespans = chosenspans;
    hit.line = bounded(chosen, MAX_SHOWN_LINE, &hit.linespans);
    return hit;
}

QString NoteSearch::bounded(const QString &text, int max, QVector<NoteQuery::Span> *spans)
{
    if (text.size() <= max)
        return text;
    // Some text before the first word, so that it is read in its place.
    const int lead = max / 4;
    int from = spans && !spans->isEmpty() ? std::max(0, spans->first().start - lead) : 0;
    // Near the end the window slides back to fill max: with 200 units, max 160 and a word at 190,
    // from goes from 150 to 41, and 159 units plus the leading ellipsis make 160.
    from = std::min(from, text.size() - (max - 1));
    int length = max - (from > 0 ? 1 : 0);
    if (from + length < text.size())
        --length;
    // Never cut a character in two.
    if (from > 0 && text.at(from).isLowSurrogate()) {
        // The start moves on and the length shrinks, so the end stays put.
        ++from;
        --length;
    }
    // A low surrogate just past the end means its high half is the last unit kept, so that one
    // goes too.
    if (length > 0 && from + length < text.size() && text.at(from + length).isLowSurrogate())
        --length;
    QString out;
    if (from > 0)
        out += ellipsis;
    out += text.midRef(from, length);
    if (from + length < text.size())
        out += ellipsis;
    if (spans) {
        // With from at 460 the shift is -459: a word at 500 lands at 41, behind the ellipsis and
        // 40 units of lead.
        const int shift = (from > 0 ? 1 : 0) - from;
        QVector<NoteQuery::Span> moved;
        for (const auto &s : *spans) {
            const int a = std::max(s.start, from);
            const int b = std::min(s.start + s.length, from + length);
            if (a < b)
                moved.append({a + shift, b - a});
        }
        *spans = moved;
    }
    return out;
}
