/*
 * Cuts the text of a map document into pieces, makes single pieces from a MapEngine and reads map
 * rows back. The writing half goes from map to text; rowsegment, rows and notes leave folding and
 * quoting to FastYamlWriter and MapWriter. The reading half goes from text to map: cut finds the
 * borders in a whole text, while readrows and readsegment turn pieces of rows into wall codes.
 * Both halves take their borders from rowsperpiece, segmentsperrow and NoteKey::startspiece, so a
 * change to one of these moves the cuts on both sides at once. No state is kept between calls.
 */
#include "documentpieces.h"

#include "cellkeytext.h"
#include "fastyamlwriter.h"
#include "mapwriter.h"
#include "wallletters.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace DocumentPieces {

namespace {

using CellKeyText::formatcoordinate;

// A piece of map rows holds about this many characters.
constexpr int rowpiecechars = 16384;
// One note in about this many begins a run: runs of some kilobytes.
constexpr quint64 runmask = 127;

// One hashing step: the multiplication carries the word's bits upwards, and the shift brings high
// bits down again, because startspiece looks only at the lowest ones. Other constants would make
// runs of notes begin at other keys.
quint64 mix(quint64 h, quint64 word)
{
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
}

// The two numbers of a view key's text; false for another text.
template <typename Char> bool parsekey(const Char *t, int n, qint64 *x, qint64 *y)
{
    // Each number needs a sign and one to twelve digits, so v cannot overflow. A thirteenth digit
    // ends the loop and then fails as a missing "_" or as text left over. "+0012_-0003" gives 12
    // and -3.
    qint64 *parts[2] = {x, y};
    int i = 0;
    for (qint64 *part : parts) {
        if (i >= n || (t[i] != '+' && t[i] != '-'))
            return false;
        const bool negative = t[i++] == '-';
        const int start = i;
        qint64 v = 0;
        for (; i < n && t[i] >= '0' && t[i] <= '9' && i - start < 12; ++i)
            v = v * 10 + (t[i] - '0');
        if (i == start)
            return false;
        *part = negative ? -v : v;
        if (part == x) {
            if (i >= n || t[i] != '_')
                return false;
            ++i;
        }
    }
    return i == n;
}

// A row's shape, and its wall codes into line, as the reader checks them.
bool rowshape(bool hrow, const QChar *text, int width, MapEngine::Edge *line)
{
    // A row has 2 * width + 3 characters, blank at both ends. For width 2, a horizontal row has
    // "+" at 1, 3 and 5 and letters at 2 and 4; a vertical row has letters at 1, 3 and 5 and
    // blanks between them.
    const WallLetters::LetterTable &hletters = WallLetters::hletters();
    const WallLetters::LetterTable &vletters = WallLetters::vletters();
    if (text[0] != QLatin1Char(' ') || text[2 * width + 2] != QLatin1Char(' '))
        return false;
    if (hrow) {
        for (int x = 0; x <= width; ++x) {
            if (text[2 * x + 1] != QLatin1Char('+'))
                return false;
        }
        // Only width letters here, against width + 1 in a vertical row: the h of the last entry in
        // line is left as it was.
        for (int x = 0; x < width; ++x) {
            const int code = WallLetters::lettercode(hletters, text[2 * x + 2]);
            if (code < 0)
                return false;
            line[x].h = quint8(code);
        }
        return true;
    }
    for (int x = 0; x <= width; ++x) {
        const int code = WallLetters::lettercode(vletters, text[2 * x + 1]);
        if (code < 0 || text[2 * x + 2] != QLatin1Char(' '))
            return false;
        line[x].v = quint8(code);
    }
    return true;
}

// The line that begins at p (before end) and where the next one begins.
const char *nextline(const char *p, const char *end)
{
    const auto *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    return newline ? newline + 1 : end;
}

bool startswith(const char *p, const char *end, const char *literal)
{
    const size_t n = std::strlen(literal);
    return size_t(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

// "  x: 12\n" as the writer writes an integer.
bool integerline(const char *&p, const char *end, const char *prefix, qint64 *value)
{
    // On success p stands at the start of the next line. After a failure it may stand inside this
    // one, so the caller has to give up the text.
    if (!startswith(p, end, prefix))
        return false;
    p += std::strlen(prefix);
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char *start = p;
    qint64 v = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - start < 12)
        v = v * 10 + (*p++ - '0');
    // Twelve digits at most, which a qint64 holds; a longer number fails because a digit stands
    // where the line break is due. A leading zero as in "012" is refused too, since the writer
    // does not make it.
    if (p == start || p >= end || *p != '\n' || (p - start > 1 && *start == '0'))
        return false;
    ++p;
    *value = negative ? -v : v;
    return true;
}

bool fitsint(qint64 v)
{
    // Parsing allows twelve digits, more than an int holds, so values are checked here before they
    // are narrowed.
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

} // namespace

NoteKey NoteKey::ofview(qint64 x, qint64 y)
{
    char text[48];
    int n = formatcoordinate(x, text);
    text[n++] = '_';
    n += formatcoordinate(y, text + n);
    return oftext(text, n);
}

int NoteKey::text(QChar *out) const
{
    // The first character sits in the top byte of its word. Character 9, for example, comes from
    // word[1] shifted right by 48.
    for (int i = 0; i < length; ++i)
        out[i] = QLatin1Char(char(word[i / 8] >> (56 - 8 * (i % 8))));
    return length;
}

bool NoteKey::startspiece() const
{
    // With a mask of 127, one hash in 128 on average passes. Only the key goes in, so editing the
    // text of a note never moves a border.
    return (mix(mix(mix(0, word[0]), word[1]), word[2]) & runmask) == 0;
}

QString header()
{
    return QStringLiteral("map:\n");
}

QString notesline(bool any)
{
    return any ? QStringLiteral("note:\n") : QStringLiteral("note: {}\n");
}

int rowsperpiece(int width)
{
    // A grid row is two map rows, about 4 * width + 8 characters: width 100 gives 16384 / 408 = 40
    // grid rows. A very wide map still gets one, so callers can divide by the result.
    return std::max(1, rowpiecechars / (4 * std::max(width, 1) + 8));
}

int segmentsperrow(int width)
{
    // Width 1022 makes rows of 2047 characters, which stay whole (0). Width 1023 makes 2049, cut
    // into 2 segments, the second with a single row character.
    const qint64 length = 2 * qint64(std::max(width, 1)) + 3;
    return length > segmentchars ? int((length + segmentchars - 1) / segmentchars) : 0;
}

int rowpiececount(int width, int height)
{
    if (const int segments = segmentsperrow(width))
        return (2 * height + 1) * segments;
    const int perpiece = rowsperpiece(width);
    // There are height + 1 grid rows, the last with horizontal walls only, and this is their
    // number divided by perpiece, rounded up. With 40 per piece, height 39 gives 1 piece and
    // height 40 gives 2.
    return (height + perpiece) / perpiece;
}

bool cutrows(const char *&p, const char *end, int width, int count, const char *base,
             QVector<int> *ends)
{
    // Counted in row characters, not bytes: a fold takes three bytes (line break and two blanks)
    // but stands for one character.
    const qint64 length = 2 * qint64(width) + 3;
    for (int row = 0; row < count; ++row) {
        if (end - p < 3 || p[0] != '-' || p[1] != ' ' || p[2] != '\'')
            return false;
        // The row's characters as written: a folded space is the line break
        // and the indentation after it.
        const char *s = p + 3;
        // before is the number of row characters on the lines already passed, next the row
        // character the next segment begins with.
        qint64 before = 0;
        qint64 next = segmentchars;
        for (;;) {
            const auto *newline = static_cast<const char *>(std::memchr(s, '\n', size_t(end - s)));
            if (!newline)
                return false;
            // The row closes with its quote; a fold line ends in a letter.
            const bool last = newline > s && newline[-1] == '\'';
            // The closing quote is not a row character, hence the - 1; the line break of a fold
            // stands for a space, hence the + 1.
            const qint64 chars = last ? newline - 1 - s : newline - s + 1;
            // A cut that falls on a folded space lands on the line break, which then opens the
            // next segment. A cut just after a fold lands behind the indentation, so a line break
            // and its indentation stay in one segment.
            for (; next < length && next < before + chars; next += segmentchars)
                ends->append(int(s + (next - before) - base));
            before += chars;
            if (last) {
                p = newline + 1;
                break;
            }
            if (end - newline < 3 || newline[1] != ' ' || newline[2] != ' ')
                return false;
            s = newline + 3;
        }
        if (before != length)
            return false;
        // The row's last segment also takes the quote and the line break, so the next row begins
        // exactly where this one ends.
        ends->append(int(p - base));
    }
    return true;
}

bool readsegment(const char *utf8, int size, int width, int k, bool hrow, int *first, int *count,
                 quint8 *codes)
{
    const WallLetters::LetterTable &letters =
        hrow ? WallLetters::hletters() : WallLetters::vletters();
    const qint64 length = 2 * qint64(width) + 3;
    const qint64 from = qint64(k) * segmentchars;
    const qint64 to = std::min(from + segmentchars, length);
    // Checked before anything is read: k has to name a segment that a row of this width has.
    if (k < 0 || from >= length)
        return false;
    int i = 0;
    if (k == 0) {
        if (size < 3 || utf8[0] != '-' || utf8[1] != ' ' || utf8[2] != '\'')
            return false;
        i = 3;
    }
    // Start values that mean no letter was seen. They remain for a segment that holds only the
    // row's closing blank, as the second one at width 1023, which then reports a count of 0.
    int low = width + 1;
    int high = -1;
    for (qint64 c = from; c < to; ++c) {
        if (i >= size)
            return false;
        char ch = utf8[i++];
        if (ch == '\n') {
            if (size - i < 2 || utf8[i] != ' ' || utf8[i + 1] != ' ')
                return false;
            i += 2;
            ch = ' ';
        }
        // Row characters 2x + 1 and 2x + 2 belong to cell x: "+" and the
        // horizontal wall's letter, or the vertical wall's letter and a space.
        const bool letter = hrow ? c % 2 == 0 && c > 0 && c < length - 1 : c % 2 == 1;
        if (!letter) {
            if (ch != (hrow && c % 2 == 1 ? '+' : ' '))
                return false;
            continue;
        }
        const int code = WallLetters::lettercode(letters, QLatin1Char(ch));
        if (code < 0)
            return false;
        // Segment 1 begins at row character 2048. In a horizontal row that is the letter of cell
        // 1023; in a vertical row the first letter is at 2049, for cell 1024.
        const int x = int(hrow ? (c - 2) / 2 : (c - 1) / 2);
        codes[x] = quint8(code);
        low = std::min(low, x);
        high = std::max(high, x);
    }
    // Text left over is refused as well as text cut short. Codes read before a failure are already
    // in codes, so the caller must not use them then.
    if (to == length) {
        if (size - i != 2 || utf8[i] != '\'' || utf8[i + 1] != '\n')
            return false;
    } else if (i != size) {
        return false;
    }
    *first = high < 0 ? 0 : low;
    *count = high < 0 ? 0 : high - low + 1;
    return true;
}

QByteArray rowsegment(const QChar *row, int width, int k, int column, int *endcolumn)
{
    const int length = 2 * width + 3;
    const int from = k * segmentchars;
    const int to = std::min(from + segmentchars, length);
    // The extra sixteenth leaves room for the indentation that folds add.
    FastYamlWriter w{to - from + (to - from) / 16 + 16};
    if (k == 0) {
        w.ascii("- '");
    } else {
        // Where the writer folds depends on its column, so a later segment goes on from the column
        // its predecessor ended at. The first segment opens its own line and ignores column.
        w.restart(column);
    }
    // Gets the whole row with a range, not just the range: whether a space may fold depends on the
    // characters on both sides of it, which can lie in the neighbouring segments.
    w.rowpart(row, length, from, to, 2);
    if (to == length) {
        w.ascii('\'');
        w.newline();
    }
    *endcolumn = w.column();
    // Map rows are ASCII: each character is its UTF-8 byte.
    QByteArray utf8(w.size(), Qt::Uninitialized);
    const QChar *text = w.data();
    char *out = utf8.data();
    for (int i = 0; i < w.size(); ++i)
        out[i] = char(text[i].unicode());
    return utf8;
}

QVector<QByteArray> rowsegments(const QChar *row, int width)
{
    const int segments = segmentsperrow(width);
    QVector<QByteArray> pieces;
    pieces.reserve(segments);
    int column = 0;
    // Goes in order because each call needs the end column of the one before. A map whose rows are
    // not segmented gives an empty list.
    for (int k = 0; k < segments; ++k)
        pieces.append(rowsegment(row, width, k, column, &column));
    return pieces;
}

int columnafter(const char *utf8, int size, int column)
{
    // Only the text after the last line break counts. For "ab", a line break, two blanks and "xy",
    // the size is 7, the break is at 2 and the column is 7 - 2 - 1 = 4.
    const void *found = size > 0 ? memrchr(utf8, '\n', size_t(size)) : nullptr;
    if (!found)
        return column + size;
    return int(utf8 + size - static_cast<const char *>(found)) - 1;
}

QString rows(const MapEngine &map, int first, int count)
{
    FastYamlWriter w{(count * 2) * (2 * map.width() + 3) * 33 / 32 + 64};
    MapWriter::writerows(w, map, first, count);
    return w.take();
}

bool readrows(const QString &text, int width, int height, int first, int count,
              MapEngine::Edge *out)
{
    const QChar *s = text.constData();
    const int n = text.size();
    const int length = 2 * width + 3;
    QString row(length, Qt::Uninitialized);
    int pos = 0;
    for (int y = first; y < first + count; ++y) {
        // The grid row at y == height closes the map at the bottom and has no vertical walls below
        // it, so it is one map row, not two.
        for (int half = 0; half < (y == height ? 1 : 2); ++half) {
            if (pos >= n || s[pos] != QLatin1Char('-'))
                return false;
            ++pos;
            // The column is 1 because the "-" just passed is on this line. With another start
            // column the folds would be expected elsewhere and the writer's own rows refused.
            const int read = FastYamlWriter::readrow(s + pos, n - pos, length, 1, 2, row.data());
            if (read < 0)
                return false;
            pos += read;
            if (pos >= n || s[pos] != QLatin1Char('\n'))
                return false;
            ++pos;
            // Both halves go into the same entries, the first setting h and the second v. On
            // failure out may be partly filled.
            if (!rowshape(half == 0, row.constData(), width, out + qint64(y - first) * (width + 1)))
                return false;
        }
    }
    return pos == n;
}

std::optional<NoteKey> viewkey(const MapEngine &map, const QString &worldkey)
{
    const auto cell = MapEngine::keytocood(worldkey);
    if (!cell)
        return std::nullopt;
    // View is world times sign plus offset. With sign -1 and offset 5, world 3 becomes view 2, and
    // worldkey turns it back with (2 - 5) * -1 = 3. The way back works because a sign is 1 or -1
    // and so its own inverse.
    return NoteKey::ofview(qint64(cell->x()) * map.signx() + map.keyoffsetx(),
                           qint64(cell->y()) * map.signy() + map.keyoffsety());
}

QString worldkey(const MapEngine &map, const NoteKey &key)
{
    QChar text[24];
    const int n = key.text(text);
    qint64 x = 0;
    qint64 y = 0;
    if (!parsekey(reinterpret_cast<const char16_t *>(text), n, &x, &y))
        return QString();
    const qint64 worldx = (x - map.keyoffsetx()) * map.signx();
    const qint64 worldy = (y - map.keyoffsety()) * map.signy();
    // Empty also when the cell falls outside int, which twelve digits allow.
    if (!fitsint(worldx) || !fitsint(worldy))
        return QString();
    return MapEngine::coodtokey(int(worldx), int(worldy));
}

QVector<NoteKey> writtenkeys(const MapEngine &map)
{
    QVector<NoteKey> keys;
    const QHash<QString, Note> &table = map.notes();
    keys.reserve(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!it.value().written())
            continue;
        if (const auto key = viewkey(map, it.key()))
            keys.append(*key);
    }
    // A QHash has no fixed order, while the text needs one. The order is that of the characters,
    // not the numbers: "+" comes before "-", and -1 before -2.
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString notes(const MapEngine &map, const QVector<NoteKey> &keys)
{
    const QHash<QString, Note> &table = map.notes();
    // These point into the map's table, so the map must not change until the text is made.
    QVector<const Note *> found;
    found.reserve(keys.size());
    qint64 chars = 0;
    for (const NoteKey &key : keys) {
        const auto it = table.constFind(worldkey(map, key));
        Q_ASSERT(it != table.cend());
        if (it == table.cend())
            return QString();
        const Note &note = it.value();
        found.append(&note);
        chars += note.mark.size() + note.detail.size() + note.forecolor.size() +
                 note.backcolor.size() + 85;
    }
    FastYamlWriter w{int(std::min<qint64>(chars * 33 / 32 + 64, 1 << 28))};
    bool direct = true;
    for (int i = 0; i < keys.size() && direct; ++i) {
        QChar text[24];
        const int n = keys.at(i).text(text);
        // The first note the direct writer declines ends the loop; what w holds by then is
        // dropped, so a run never mixes the output of two writers.
        direct = MapWriter::writenote(w, text, n, *found.at(i));
    }
    if (direct)
        return w.take();
    // A text the direct writer leaves to the emitter: the whole run through it.
    QVector<QPair<QString, const Note *>> named;
    named.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        QChar text[24];
        const int n = keys.at(i).text(text);
        named.append({QString(text, n), found.at(i)});
    }
    return MapWriter::libyamlnotes(named);
}

QString tail(const MapEngine &map)
{
    // cut reads these lines back in just this order and with these indentations, so a change here
    // needs the same change there.
    return QStringLiteral("offset:\n  x: %1\n  y: %2\nsign:\n  x: %3\n  y: %4\nsize:\n  x: %5\n"
                          "  y: %6\n")
        .arg(map.offsetx())
        .arg(map.offsety())
        .arg(map.signx())
        .arg(map.signy())
        .arg(map.width())
        .arg(map.height());
}

std::optional<Cut> cut(const char *utf8, int size)
{
    const char *begin = utf8;
    const char *end = utf8 + size;
    if (!startswith(begin, end, "map:\n"))
        return std::nullopt;
    // Offset, sign and size close the text.
    const char *tailstart = nullptr;
    // Searched from the end, so the last line that begins with "offset:" is taken. The size is
    // needed before the rows can be cut, which is why the tail is read first.
    for (const char *p = end - 1; p > begin; --p) {
        if (*p == '\n' && startswith(p + 1, end, "offset:\n")) {
            tailstart = p + 1;
            break;
        }
    }
    if (!tailstart)
        return std::nullopt;
    qint64 values[6];
    const char *q = tailstart + 8;
    if (!integerline(q, end, "  x: ", &values[0]) || !integerline(q, end, "  y: ", &values[1]) ||
        !startswith(q, end, "sign:\n"))
        return std::nullopt;
    q += 6;
    if (!integerline(q, end, "  x: ", &values[2]) || !integerline(q, end, "  y: ", &values[3]) ||
        !startswith(q, end, "size:\n"))
        return std::nullopt;
    q += 6;
    if (!integerline(q, end, "  x: ", &values[4]) || !integerline(q, end, "  y: ", &values[5]) ||
        q != end)
        return std::nullopt;
    Cut cut;
    // All values are checked before the casts and before width and height steer the loops below.
    if (!fitsint(values[0]) || !fitsint(values[1]) || (values[2] != 1 && values[2] != -1) ||
        (values[3] != 1 && values[3] != -1) || values[4] < 1 || values[5] < 1 ||
        !MapEngine::sizeproblem(values[4], values[5]).isEmpty())
        return std::nullopt;
    cut.offsetx = int(values[0]);
    cut.offsety = int(values[1]);
    cut.signx = int(values[2]);
    cut.signy = int(values[3]);
    cut.width = int(values[4]);
    cut.height = int(values[5]);

    const char *p = begin + 5;
    cut.ends.append(5);
    // Each map row begins with "-"; its folds go on in indented lines.
    const int textrows = 2 * cut.height + 1;
    // Counted in map rows, two to a grid row, so the borders match those of rowsperpiece.
    const int perpiece = 2 * rowsperpiece(cut.width);
    const bool segmented = segmentsperrow(cut.width) > 0;
    if (segmented) {
        const int from = cut.ends.size();
        if (!cutrows(p, tailstart, cut.width, textrows, begin, &cut.ends))
            return std::nullopt;
        cut.rowpieces = cut.ends.size() - from;
    }
    for (int row = 0; row < textrows && !segmented; ++row) {
        if (p >= tailstart || *p != '-')
            return std::nullopt;
        // Only the first character of each line is looked at here; the contents of the rows are
        // left to readrows.
        do
            p = nextline(p, tailstart);
        while (p < tailstart && *p == ' ');
        // The last piece may be shorter: its single bottom row has no partner.
        if ((row + 1) % perpiece == 0 || row + 1 == textrows) {
            cut.ends.append(int(p - begin));
            ++cut.rowpieces;
        }
    }
    if (startswith(p, tailstart, "note: {}\n")) {
        p += 9;
        if (p != tailstart)
            return std::nullopt;
        cut.ends.append(int(p - begin));
    } else if (startswith(p, tailstart, "note:\n")) {
        p += 6;
        cut.ends.append(int(p - begin));
        if (p == tailstart)
            return std::nullopt;
        bool first = true;
        while (p < tailstart) {
            // Two blanks and a sign open a note. Other lines belong to the note before them and
            // are passed over.
            if (tailstart - p > 3 && p[0] == ' ' && p[1] == ' ' && (p[2] == '+' || p[2] == '-')) {
                const auto *colon =
                    static_cast<const char *>(std::memchr(p, ':', size_t(tailstart - p)));
                if (!colon || colon - p - 2 > 23)
                    return std::nullopt;
                const NoteKey key = NoteKey::oftext(p + 2, int(colon - p - 2));
                // The border is the start of this note's line, where the run before it ends. The
                // first run needs none, as it begins where the "note:" line ended.
                if (first || key.startspiece()) {
                    if (!first)
                        cut.ends.append(int(p - begin));
                    cut.firsts.append(key);
                    first = false;
                }
            } else if (first) {
                return std::nullopt;
            }
            p = nextline(p, tailstart);
        }
        cut.ends.append(int(tailstart - begin));
    } else {
        return std::nullopt;
    }
    // ends now holds the header, rowpieces pieces of rows, the note line, one run for each entry
    // of firsts, and the tail: rowpieces + firsts.size() + 3 in all.
    cut.ends.append(size);
    return cut;
}

} // namespace DocumentPieces
