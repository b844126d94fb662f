/*
 * Serialises a map as one YAML mapping whose keys come out in the order map, note, offset, sign,
 * size. savestring drives a single emitter from start to finish: first the text rows drawn by
 * mapstring, then the notes, then three small x/y mappings. Keys and values reach the emitter as
 * alternating calls, so the order of the calls is the layout of the document. Notes are collected
 * and sorted before they are written, because the hash table they come from has no dependable
 * order.
 */
#include "mapwriter.h"

#include "mapengine.h"
#include "yamlemitter.h"

#include <QPair>
#include <QVector>

#include <algorithm>

namespace {

// The key of a note in view coordinates. Computed in 64 bits: a note far
// outside the grid under a large offset may lie beyond the int range, and it
// is still written as it is rather than silently moved.
QString viewkey(const MapEngine &map, const QPoint &world)
{
    // A sign and at least four digits: 7 gives +0007, -12 gives -0012, and 12345 keeps its five
    // digits. Zero takes the plus.
    const auto part = [](qint64 v) {
        const QString digits = QString::number(v < 0 ? -v : v);
        return QLatin1Char(v < 0 ? '-' : '+') + digits.rightJustified(4, QLatin1Char('0'));
    };
    // With sign -1 and offset 10, world column 3 becomes -3 + 10 = 7.
    const qint64 x = qint64(world.x()) * map.signx() + map.offsetx();
    const qint64 y = qint64(world.y()) * map.signy() + map.offsety();
    return part(x) + QLatin1Char('_') + part(y);
}

using KeyedNote = QPair<QString, const Note *>;

// The notes the document carries, by view key in code point order.
QVector<KeyedNote> writtennotes(const MapEngine &map)
{
    // The entries point at the notes instead of copying them, so the list must be used up before
    // the map's notes change.
    QVector<KeyedNote> out;
    const QHash<QString, Note> &table = map.notes();
    out.reserve(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!it.value().written())
            continue;
        const auto world = MapEngine::keytocood(it.key());
        if (!world)
            continue;
        // '+' comes before '-' in ASCII, so the sort puts +0000 ahead of -0001, and -0001 ahead of
        // -0002.
        out.append(KeyedNote(viewkey(map, *world), &it.value()));
    }
    // Both view keys are pure ASCII, so UTF-16 order is code point order.
    std::sort(out.begin(), out.end(),
              [](const KeyedNote &a, const KeyedNote &b) { return a.first < b.first; });
    return out;
}

// Writes a key together with its value, so it may be called only inside an open mapping at a point
// where a key is due.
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

void writenotes(YamlEmitter &e, const MapEngine &map)
{
    e.string(QStringLiteral("note"));
    const QVector<KeyedNote> notes = writtennotes(map);
    // Block style has no form for a mapping without entries, hence the flow style here.
    if (notes.isEmpty()) {
        e.mappingstart(YAML_FLOW_MAPPING_STYLE);
        e.mappingend();
        return;
    }
    e.mappingstart();
    for (const KeyedNote &entry : notes) {
        const Note &note = *entry.second;
        e.string(entry.first);
        e.mappingstart();
        // The sorted key order rests on the order of these calls; a new field has to go in its
        // alphabetical place.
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
    e.mappingend();
}

} // namespace

namespace MapWriter {

QStringList mapstring(const MapEngine &map)
{
    const int width = map.width();
    const int height = map.height();
    // Edge values index straight into these strings, so a value in the grid must be smaller than
    // the string's length.
    const QString &hwall = MapEngine::hwall;
    const QString &vwall = MapEngine::vwall;
    const MapEngine::Grid &data = map.data();
    // Corners sit at odd positions, walls and cells at even ones, with a blank at each end. Width
    // 3 gives 9 characters: corners at 1, 3, 5, 7 and walls at 2, 4, 6.
    const int length = 2 * width + 3;
    QStringList rows;
    rows.reserve(2 * height + 1);
    for (int y = 0; y <= height; ++y) {
        // A grid row has width + 1 entries, the last one holding the vertical edge that closes the
        // right side.
        const MapEngine::Edge *entry = data.constData() + y * (width + 1);
        QString h(length, QLatin1Char(' '));
        QChar *hp = h.data();
        for (int x = 0; x <= width; ++x)
            hp[2 * x + 1] = QLatin1Char('+');
        for (int x = 0; x < width; ++x)
            hp[2 * x + 2] = hwall.at(entry[x].h);
        rows.append(h);
        // The bottom entries matter only for the horizontal edge that closes the last row of
        // cells; no vertical row follows them.
        if (y == height)
            break;
        QString v(length, QLatin1Char(' '));
        QChar *vp = v.data();
        for (int x = 0; x <= width; ++x)
            vp[2 * x + 1] = vwall.at(entry[x].v);
        rows.append(v);
    }
    return rows;
}

QString savestring(const MapEngine &map)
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
    // The emitter is asked for errors once, at the end: an empty text means that it failed.
    const QByteArray text = e.finish();
    Q_ASSERT_X(!text.isEmpty(), "MapWriter::savestring", qPrintable(e.error()));
    return QString::fromUtf8(text);
}

} // namespace MapWriter
