#include "mapwriter.h"

#include "cellkeytext.h"
#include "fastyamlwriter.h"
#include "mapengine.h"
#include "notesectioncache.h"
#include "yamlemitter.h"

#include <QPair>
#include <QVector>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using CellKeyText::formatcoordinate;

// The key of a note in view coordinates. Computed in 64 bits: a note far
// outside the grid under a large offset may lie beyond the int range, and it
// is still written as it is rather than silently moved.
QString viewkey(const MapEngine &map, const QPoint &key)
{
    const auto part = [](qint64 v) {
        const QString digits = QString::number(v < 0 ? -v : v);
        return QLatin1Char(v < 0 ? '-' : '+') + digits.rightJustified(4, QLatin1Char('0'));
    };
    const qint64 x = qint64(key.x()) * map.signx() + map.keyoffsetx();
    const qint64 y = qint64(key.y()) * map.signy() + map.keyoffsety();
    return part(x) + QLatin1Char('_') + part(y);
}

using KeyedNote = QPair<QString, const Note *>;

// The notes the document carries, by view key in code point order.
QVector<KeyedNote> writtennotes(const MapEngine &map)
{
    QVector<KeyedNote> out;
    const QHash<QString, Note> &table = map.notes();
    out.reserve(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!it.value().written())
            continue;
        const auto key = MapEngine::keytocood(it.key());
        if (!key)
            continue;
        out.append(KeyedNote(viewkey(map, *key), &it.value()));
    }
    // Both view keys are pure ASCII, so UTF-16 order is code point order.
    std::sort(out.begin(), out.end(),
              [](const KeyedNote &a, const KeyedNote &b) { return a.first < b.first; });
    return out;
}

void writepoint(YamlEmitter &e, const char *key, int x, int y)
{
    e.string(QLatin1String(key));
    e.mappingstart();
    e.string(QStringLiteral("x"));
    e.integer(x);
    e.string(QStringLiteral("y"));
    e.integer(y);
    e.mappingend();
}

// One note as the reference emitter writes it: its fields in key order.
void emitnote(YamlEmitter &e, const Note &note)
{
    e.mappingstart();
    e.string(QStringLiteral("backcolor"));
    e.string(note.backcolor);
    e.string(QStringLiteral("detail"));
    e.string(note.detail);
    e.string(QStringLiteral("forecolor"));
    e.string(note.forecolor);
    e.string(QStringLiteral("mark"));
    e.string(note.mark);
    e.mappingend();
}

void writenotes(YamlEmitter &e, const MapEngine &map)
{
    e.string(QStringLiteral("note"));
    const QVector<KeyedNote> notes = writtennotes(map);
    if (notes.isEmpty()) {
        e.mappingstart(YAML_FLOW_MAPPING_STYLE);
        e.mappingend();
        return;
    }
    e.mappingstart();
    for (const KeyedNote &entry : notes) {
        e.string(entry.first);
        emitnote(e, *entry.second);
    }
    e.mappingend();
}

// A note key as the fast writer sorts it: the view key's characters packed
// big-endian into three words, zero after its end, so that comparing the
// words compares the texts in code point order. A key has at most 23
// characters: two signs, twenty digits and the underscore.
struct SortedNote
{
    quint64 key[3];
    int length;
    const Note *note;
    bool operator<(const SortedNote &o) const
    {
        return key[0] != o.key[0]   ? key[0] < o.key[0]
               : key[1] != o.key[1] ? key[1] < o.key[1]
                                    : key[2] < o.key[2];
    }
};

// A world key as the map makes them: a sign and digits, twice; the general
// reader of keys takes anything else.
std::optional<QPoint> worldcell(const QString &key)
{
    const QChar *k = key.constData();
    const int n = key.size();
    int i = 0;
    qint64 parts[2];
    for (qint64 &part : parts) {
        if (i >= n || (k[i] != QLatin1Char('+') && k[i] != QLatin1Char('-')))
            return MapEngine::keytocood(key);
        const bool negative = k[i++] == QLatin1Char('-');
        const int start = i;
        qint64 value = 0;
        for (; i < n && k[i] >= QLatin1Char('0') && k[i] <= QLatin1Char('9') && i - start < 12; ++i)
            value = value * 10 + (k[i].unicode() - '0');
        if (i == start || (i < n && k[i] != QLatin1Char('_')))
            return MapEngine::keytocood(key);
        part = negative ? -value : value;
        ++i; // the underscore, or past the end after the second part
    }
    if (i != n + 1 || parts[0] < std::numeric_limits<int>::min() ||
        parts[0] > std::numeric_limits<int>::max() || parts[1] < std::numeric_limits<int>::min() ||
        parts[1] > std::numeric_limits<int>::max())
        return MapEngine::keytocood(key);
    return QPoint(int(parts[0]), int(parts[1]));
}

bool sortednote(const MapEngine &map, const QString &worldkey, const Note *note, SortedNote *out)
{
    const auto world = worldcell(worldkey);
    if (!world)
        return false;
    char text[48];
    int n = formatcoordinate(qint64(world->x()) * map.signx() + map.keyoffsetx(), text);
    text[n++] = '_';
    n += formatcoordinate(qint64(world->y()) * map.signy() + map.keyoffsety(), text + n);
    out->key[0] = out->key[1] = out->key[2] = 0;
    for (int i = 0; i < n && i < 24; ++i)
        out->key[i / 8] |= quint64(quint8(text[i])) << (56 - 8 * (i % 8));
    out->length = n;
    out->note = note;
    return true;
}

void keytext(const SortedNote &entry, QChar *out)
{
    for (int i = 0; i < entry.length; ++i)
        out[i] = QLatin1Char(char(entry.key[i / 8] >> (56 - 8 * (i % 8))));
}

// One note: its key line and its four fields.
bool writenote(FastYamlWriter &w, const SortedNote &entry)
{
    QChar key[24];
    keytext(entry, key);
    return MapWriter::writenote(w, key, entry.length, *entry.note);
}

// The notes part: "note:" and the notes in key order, or {} for none.
bool writenotes(FastYamlWriter &w, const QVector<SortedNote> &notes)
{
    w.ascii("note:");
    if (notes.isEmpty()) {
        w.ascii(" {}");
        w.newline();
        return true;
    }
    w.newline();
    for (const SortedNote &entry : qAsConst(notes)) {
        if (!writenote(w, entry))
            return false;
    }
    return true;
}

// --- A notes part made from an earlier one by rewriting a few notes.

const QLatin1String notesheader("note:\n");
const QLatin1String nonotes("note: {}\n");

// Where the first note at or after position from begins ("  +0001_-0002:"
// after a line break: fields are indented deeper), or n.
int nextnote(const QChar *s, int from, int n)
{
    for (int q = std::max(from, 1); q + 2 < n; ++q) {
        if (s[q - 1] == QLatin1Char('\n') && s[q] == QLatin1Char(' ') &&
            s[q + 1] == QLatin1Char(' ') &&
            (s[q + 2] == QLatin1Char('+') || s[q + 2] == QLatin1Char('-')))
            return q;
    }
    return n;
}

// The key of the note at q against key, in code point order.
int comparekey(const QChar *s, int q, int n, const QChar *key, int length)
{
    int i = 0;
    for (q += 2; q < n && s[q] != QLatin1Char(':'); ++q, ++i) {
        if (i == length)
            return 1;
        if (s[q] != key[i])
            return s[q] < key[i] ? -1 : 1;
    }
    return i == length ? 0 : -1;
}

// The first note in [lo, n) whose key is not below key; lo is where a note
// begins. The notes are in key order, so halving the stretch finds it.
int lowerbound(const QChar *s, int lo, int n, const QChar *key, int length)
{
    int hi = n;
    while (lo < hi) {
        const int p = nextnote(s, lo + (hi - lo) / 2, hi);
        if (p >= hi) {
            // Only notes that begin before the middle are left.
            while (lo < hi && comparekey(s, lo, n, key, length) < 0)
                lo = nextnote(s, lo + 1, hi);
            return lo;
        }
        if (comparekey(s, p, n, key, length) < 0)
            lo = nextnote(s, p + 1, hi);
        else
            hi = p;
    }
    return lo;
}

// Where the first note of a notes part the writer made begins (its end for
// none), or -1 for a text of another shape.
int firstnote(QStringView part)
{
    if (part == nonotes)
        return int(part.size());
    if (part.startsWith(notesheader) &&
        nextnote(part.data(), notesheader.size(), int(part.size())) == notesheader.size())
        return notesheader.size();
    return -1;
}

// The notes part before, with the notes in edits (in key order; a null
// note is one no longer written) put in, replaced or taken out. False when
// a text is not handled.
bool patchnotes(FastYamlWriter &w, QStringView before, const QVector<SortedNote> &edits)
{
    const QChar *s = before.data();
    const int n = int(before.size());
    const int first = firstnote(before);

    // Where each edit goes, and the end of the note it replaces there.
    struct Place
    {
        int at;
        int end;
    };
    QVector<Place> places;
    places.reserve(edits.size());
    QChar key[24];
    int lo = first;
    int kept = n - first; // characters of notes before that stay
    bool anywritten = false;
    for (const SortedNote &entry : edits) {
        keytext(entry, key);
        const int at = lowerbound(s, lo, n, key, entry.length);
        int end = at;
        if (at < n && comparekey(s, at, n, key, entry.length) == 0)
            end = nextnote(s, at + 1, n);
        places.append({at, end});
        kept -= end - at;
        anywritten = anywritten || entry.note;
        lo = end;
    }
    if (!anywritten && kept == 0) {
        w.ascii(nonotes.data());
        return true;
    }
    w.ascii(notesheader.data());
    int pos = first;
    for (int i = 0; i < edits.size(); ++i) {
        w.lines(s + pos, places.at(i).at - pos);
        if (edits.at(i).note && !writenote(w, edits.at(i)))
            return false;
        pos = places.at(i).end;
    }
    w.lines(s + pos, n - pos);
    return true;
}

// The map rows of one line of edges, written into a row of 2 * width + 3
// characters that starts with a space. The row of horizontal walls leaves the
// last character as it is; the row of vertical walls ends with a space.
void hwallrow(const MapEngine::Edge *line, int width, const QChar *letters, QChar *row)
{
    for (int x = 0; x <= width; ++x)
        row[2 * x + 1] = QLatin1Char('+');
    for (int x = 0; x < width; ++x)
        row[2 * x + 2] = letters[line[x].h];
}

void vwallrow(const MapEngine::Edge *line, int width, const QChar *letters, QChar *row)
{
    for (int x = 0; x <= width; ++x) {
        row[2 * x + 1] = letters[line[x].v];
        row[2 * x + 2] = QLatin1Char(' ');
    }
}

} // namespace

namespace MapWriter {

void writerows(FastYamlWriter &w, const MapEngine &map, int first, int count)
{
    const int width = map.width();
    const int height = map.height();
    const MapEngine::Grid &data = map.data();
    const int length = 2 * width + 3;
    QString row(length, QLatin1Char(' '));
    QChar *r = row.data();
    QChar hletters[10];
    QChar vletters[10];
    for (int code = 0; code < 10; ++code) {
        hletters[code] = MapEngine::hwall.at(code);
        vletters[code] = MapEngine::vwall.at(code);
    }
    for (int y = first; y < first + count; ++y) {
        const MapEngine::Edge *entry = data.constData() + y * (width + 1);
        hwallrow(entry, width, hletters, r);
        w.ascii('-');
        w.row(r, length, 2);
        w.newline();
        if (y == height)
            break;
        vwallrow(entry, width, vletters, r);
        w.ascii('-');
        w.row(r, length, 2);
        w.newline();
    }
}

void maprow(const MapEngine &map, int y, bool hrow, int from, int to, QChar *row)
{
    const int width = map.width();
    const MapEngine::Edge *entry = map.data().constData() + qint64(y) * (width + 1);
    const QChar *letters = hrow ? MapEngine::hwall.constData() : MapEngine::vwall.constData();
    // As hwallrow and vwallrow make them: cell x is characters 2x + 1 and
    // 2x + 2, and a space begins and ends the row.
    for (int c = std::max(from, 0); c < std::min(to, 2 * width + 3); ++c) {
        if (c == 0 || c == 2 * width + 2)
            row[c] = QLatin1Char(' ');
        else if (hrow)
            row[c] = c % 2 == 1 ? QLatin1Char('+') : letters[entry[(c - 2) / 2].h];
        else
            row[c] = c % 2 == 1 ? letters[entry[(c - 1) / 2].v] : QLatin1Char(' ');
    }
}

void rowchars(const MapEngine::Edge *entries, int width, bool hrow, QChar *row)
{
    row[0] = row[2 * width + 2] = QLatin1Char(' ');
    if (hrow)
        hwallrow(entries, width, MapEngine::hwall.constData(), row);
    else
        vwallrow(entries, width, MapEngine::vwall.constData(), row);
}

bool writenote(FastYamlWriter &w, const QChar *key, int keylength, const Note &note)
{
    const auto field = [&w](const char *name, const QString &value) {
        w.spaces(4);
        w.ascii(name);
        const bool ok = w.scalar(value.constData(), value.size(), 6, true, true);
        w.newline();
        return ok;
    };
    // A sign, digits, "_", a sign and digits: no indicator, and no YAML 1.1
    // type has a sign after an underscore, so it stands plain.
    w.spaces(2);
    w.text(key, keylength);
    w.ascii(':');
    w.newline();
    return field("backcolor:", note.backcolor) && field("detail:", note.detail) &&
           field("forecolor:", note.forecolor) && field("mark:", note.mark);
}

QString libyamlnotes(const QVector<QPair<QString, const Note *>> &notes)
{
    if (notes.isEmpty())
        return QString();
    YamlEmitter e{YamlEmitter::Options()};
    e.mappingstart();
    e.string(QStringLiteral("note"));
    e.mappingstart();
    for (const auto &entry : notes) {
        e.string(entry.first);
        emitnote(e, *entry.second);
    }
    e.mappingend();
    e.mappingend();
    const QByteArray text = e.finish();
    Q_ASSERT_X(!text.isEmpty(), "MapWriter::libyamlnotes", qPrintable(e.error()));
    // The notes stand in the whole document as here, under the same key.
    const QString all = QString::fromUtf8(text);
    return all.mid(all.indexOf(QLatin1Char('\n')) + 1);
}

QString directsavestring(const MapEngine &map)
{
    const int width = map.width();
    const int height = map.height();
    const MapEngine::Grid &data = map.data();
    const int length = 2 * width + 3;
    if (data.size() != (width + 1) * (height + 1))
        return QString();

    // The notes part of the text written or read last stands for the notes
    // the map had then: an edit that left them alone copies it, an edit of a
    // few notes rewrites only those, under the same signs and offsets.
    const NoteSectionCache::Entry *last = NoteSectionCache::last(map);
    if (last && (last->signx != map.signx() || last->signy != map.signy() ||
                 last->offsetx != map.offsetx() || last->offsety != map.offsety()))
        last = nullptr;
    const NoteSectionCache::Entry *cached =
        last && last->noteversion == map.noteversion() ? last : nullptr;
    const QHash<QString, Note> &table = map.notes();
    std::optional<QStringList> changed;
    if (last && !cached && firstnote(last->section()) >= 0)
        changed = map.notessetsince(last->noteversion);

    // The notes to write: every one, or only those set since.
    QVector<SortedNote> notes;
    bool patched = false;
    bool standsfortable = false;
    qint64 notechars = 0;
    const auto add = [&](const QString &key, const Note *note) {
        SortedNote entry;
        if (!sortednote(map, key, note, &entry))
            return false;
        notes.append(entry);
        if (note)
            notechars += note->mark.size() + note->detail.size() + note->forecolor.size() +
                         note->backcolor.size() + 85;
        return true;
    };
    if (changed) {
        patched = true;
        standsfortable = true;
        notes.reserve(changed->size());
        for (const QString &key : qAsConst(*changed)) {
            const auto it = table.constFind(key);
            const bool intable = it != table.cend();
            const Note *note = intable && it.value().written() ? &it.value() : nullptr;
            // A note set but no longer written stays in the table only; a
            // note removed from the table is gone from both.
            standsfortable = standsfortable && (note || !intable);
            if (!add(key, note)) {
                patched = false;
                break;
            }
        }
        if (patched)
            notechars += last->notes.size();
        else
            notes.clear();
    }
    if (cached) {
        notechars = cached->notes.size();
        standsfortable = true;
    } else if (!patched) {
        notechars = 0;
        notes.reserve(table.size());
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it.value().written())
                add(it.key(), &it.value());
        }
        // Only a part that holds every note of the table stands for the table.
        standsfortable = notes.size() == table.size();
    }
    std::sort(notes.begin(), notes.end());

    // Rows fold every 80 characters or so, each fold adding a break and an
    // indentation; a little over the plain size is enough room, and the
    // snapshot keeps whatever room is left over.
    const qint64 rowchars = qint64(2 * height + 1) * (length + 6 + length / 32);
    const qint64 estimate = (rowchars + notechars) * 33 / 32 + 256;
    if (estimate > std::numeric_limits<int>::max() / 2)
        return QString();
    FastYamlWriter w{int(estimate)};

    w.ascii("map:");
    w.newline();
    writerows(w, map, 0, height + 1);

    const int notesbegin = w.size();
    if (cached) {
        const QStringView section = cached->section();
        w.lines(section.data(), int(section.size()));
    } else if (patched) {
        // The entry is replaced below: its text is read before.
        if (!patchnotes(w, last->section(), notes))
            return QString();
    } else if (!writenotes(w, notes)) {
        return QString();
    }
    const int notesend = w.size();
    const auto point = [&w](const char *name, int x, int y) {
        w.ascii(name);
        w.newline();
        w.ascii("  x: ");
        w.integer(x);
        w.newline();
        w.ascii("  y: ");
        w.integer(y);
        w.newline();
    };
    point("offset:", map.offsetx(), map.offsety());
    point("sign:", map.signx(), map.signy());
    point("size:", map.width(), map.height());
    const QString text = w.take();
    // A part copied as it was is remembered already.
    if (standsfortable && !cached)
        NoteSectionCache::remember(map, text, notesbegin, notesend);
    return text;
}

QString savestring(const MapEngine &map)
{
    const QString fast = directsavestring(map);
    return fast.isNull() ? libyamlsavestring(map) : fast;
}

QStringList mapstring(const MapEngine &map)
{
    const int width = map.width();
    const int height = map.height();
    const QString &hwall = MapEngine::hwall;
    const QString &vwall = MapEngine::vwall;
    const MapEngine::Grid &data = map.data();
    const int length = 2 * width + 3;
    QStringList rows;
    rows.reserve(2 * height + 1);
    for (int y = 0; y <= height; ++y) {
        const MapEngine::Edge *entry = data.constData() + y * (width + 1);
        QString h(length, QLatin1Char(' '));
        hwallrow(entry, width, hwall.constData(), h.data());
        rows.append(h);
        if (y == height)
            break;
        QString v(length, QLatin1Char(' '));
        vwallrow(entry, width, vwall.constData(), v.data());
        rows.append(v);
    }
    return rows;
}

QString libyamlsavestring(const MapEngine &map)
{
    YamlEmitter e{YamlEmitter::Options()};
    e.mappingstart();
    e.string(QStringLiteral("map"));
    e.sequencestart();
    for (const QString &row : mapstring(map))
        e.string(row);
    e.sequenceend();
    writenotes(e, map);
    writepoint(e, "offset", map.offsetx(), map.offsety());
    writepoint(e, "sign", map.signx(), map.signy());
    writepoint(e, "size", map.width(), map.height());
    e.mappingend();
    const QByteArray text = e.finish();
    Q_ASSERT_X(!text.isEmpty(), "MapWriter::savestring", qPrintable(e.error()));
    return QString::fromUtf8(text);
}

} // namespace MapWriter
