#include "fastyamlwriter.h"

#include "utf16search.h"
#include "yamlresolver.h"

#include <algorithm>
#include <cstring>

namespace {

// The emitter's line width: a space met beyond this column may become a break.
constexpr int bestwidth = 80;

bool simple(char16_t c)
{
    if (c >= 0x20 && c <= 0x7e)
        return true;
    // Controls, DEL and the C1 range (NEL among them) are escaped by the emitter.
    if (c < 0xa0)
        return false;
    // Surrogates stand for characters beyond the basic plane, which the
    // emitter escapes; LS and PS are line breaks; BOM and the two
    // non-characters at the top are not printable.
    if (c >= 0xd800 && c <= 0xdfff)
        return false;
    return c != 0x2028 && c != 0x2029 && c != 0xfeff && c < 0xfffe;
}

// First characters that make a plain scalar an indicator, whatever follows.
bool indicatorstart(char16_t c)
{
    switch (c) {
    case '#':
    case ',':
    case '[':
    case ']':
    case '{':
    case '}':
    case '&':
    case '*':
    case '!':
    case '|':
    case '>':
    case '\'':
    case '"':
    case '%':
    case '@':
    case '`':
        return true;
    default:
        return false;
    }
}

// First characters of the texts the resolver may read as another type
// than a string: numbers, booleans, null, "<<" and "=".
bool typestart(char16_t c)
{
    if (c >= '0' && c <= '9')
        return true;
    switch (c) {
    case '+':
    case '-':
    case '.':
    case '~':
    case '<':
    case '=':
    case 'y':
    case 'Y':
    case 'n':
    case 'N':
    case 't':
    case 'T':
    case 'f':
    case 'F':
    case 'o':
    case 'O':
        return true;
    default:
        return false;
    }
}

} // namespace

FastYamlWriter::FastYamlWriter(int capacity)
{
    if (capacity > 0)
        grow(capacity);
}

bool FastYamlWriter::handled(const QChar *s, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!simple(s[i].unicode()))
            return false;
    }
    return true;
}

// The block-context half of the emitter's scalar analysis, for handled texts
// (no tabs or breaks, so a blank is a space or the end of the text).
bool FastYamlWriter::plain(const QChar *s, int n)
{
    if (n == 0)
        return false; // the empty plain scalar reads back as null
    if (s[0] == QLatin1Char(' ') || s[n - 1] == QLatin1Char(' '))
        return false;
    if (n >= 3 &&
        ((s[0] == QLatin1Char('-') && s[1] == QLatin1Char('-') && s[2] == QLatin1Char('-')) ||
         (s[0] == QLatin1Char('.') && s[1] == QLatin1Char('.') && s[2] == QLatin1Char('.'))))
        return false;
    const auto blankafter = [s, n](int i) { return i + 1 >= n || s[i + 1] == QLatin1Char(' '); };
    const char16_t first = s[0].unicode();
    if (indicatorstart(first))
        return false;
    if ((first == '?' || first == ':' || first == '-') && blankafter(0))
        return false;
    for (int i = 1; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == ':' && blankafter(i))
            return false;
        if (c == '#' && s[i - 1] == QLatin1Char(' '))
            return false;
    }
    return plainsafe(s, n);
}

// The resolver's answer for texts that may look like another type. Such texts
// are short and repeat (marks like "1" or "no"), and the resolver's regular
// expressions cost far more than a lookup, so short ones are remembered.
bool FastYamlWriter::plainsafe(const QChar *s, int n)
{
    if (!typestart(s[0].unicode()))
        return true;
    const QString text = QString::fromRawData(s, n);
    if (n > 16)
        return YamlResolver::plainsafe(text);
    const auto known = _plainsafe.constFind(text);
    if (known != _plainsafe.constEnd())
        return known.value();
    const bool safe = YamlResolver::plainsafe(text);
    if (_plainsafe.size() < 4096)
        _plainsafe.insert(QString(s, n), safe);
    return safe;
}

void FastYamlWriter::ascii(const char *s)
{
    const int n = int(std::strlen(s));
    reserve(n);
    for (int i = 0; i < n; ++i)
        put(QLatin1Char(s[i]));
}

void FastYamlWriter::ascii(char c)
{
    reserve(1);
    put(QLatin1Char(c));
}

void FastYamlWriter::spaces(int n)
{
    reserve(n);
    for (int i = 0; i < n; ++i)
        put(QLatin1Char(' '));
}

void FastYamlWriter::text(const QChar *s, int n)
{
    reserve(n);
    copy(s, n);
}

void FastYamlWriter::lines(const QChar *s, int n)
{
    text(s, n);
    _column = 0;
}

void FastYamlWriter::newline()
{
    reserve(1);
    _data[_size++] = QLatin1Char('\n');
    _column = 0;
}

void FastYamlWriter::integer(qint64 value)
{
    ascii(QByteArray::number(value).constData());
}

void FastYamlWriter::fold(int indent)
{
    newline();
    spaces(indent);
}

bool FastYamlWriter::scalar(const QChar *s, int n, int indent, bool breaks, bool leadspace)
{
    if (!handled(s, n))
        return false;
    // Every character may be doubled (quotes) and every space may become a
    // break and an indentation; the common case needs far less.
    reserve(n + 4);
    if (leadspace)
        put(QLatin1Char(' '));
    // A text that ends before the width cannot fold: copied whole.
    const bool foldable = breaks && _column + n + 2 > bestwidth;
    if (plain(s, n)) {
        if (!foldable) {
            copy(s, n);
            return true;
        }
        bool spaced = false;
        for (int i = 0; i < n; ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char(' ')) {
                if (breaks && !spaced && _column > bestwidth && !(i + 1 < n && s[i + 1] == c)) {
                    fold(indent);
                    reserve(n - i + 4);
                } else {
                    put(c);
                }
                spaced = true;
            } else {
                put(c);
                spaced = false;
            }
        }
        return true;
    }
    put(QLatin1Char('\''));
    if (!foldable && std::find(s, s + n, QLatin1Char('\'')) == s + n) {
        copy(s, n);
        put(QLatin1Char('\''));
        return true;
    }
    bool spaced = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char(' ')) {
            if (breaks && !spaced && _column > bestwidth && i != 0 && i != n - 1 && s[i + 1] != c) {
                fold(indent);
                reserve(n - i + 4);
            } else {
                put(c);
            }
            spaced = true;
        } else {
            if (c == QLatin1Char('\'')) {
                reserve(n - i + 4);
                put(c);
            }
            put(c);
            spaced = false;
        }
    }
    reserve(1);
    put(QLatin1Char('\''));
    return true;
}

void FastYamlWriter::row(const QChar *s, int n, int indent)
{
    reserve(n + 3);
    put(QLatin1Char(' '));
    put(QLatin1Char('\''));
    rowpart(s, n, 0, n, indent);
    reserve(1);
    put(QLatin1Char('\''));
}

void FastYamlWriter::rowpart(const QChar *s, int n, int from, int to, int indent)
{
    reserve(to - from + 2);
    int i = from;
    while (i < to) {
        // Nothing can fold before the line passes the width: copy up to there.
        const int run = std::min(to - i, std::max(0, bestwidth + 1 - _column));
        copy(s + i, run);
        i += run;
        // Past the width: the next single space inside the text breaks the line.
        for (; i < to; ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char(' ') && i != 0 && i != n - 1 && s[i - 1] != c && s[i + 1] != c) {
                fold(indent);
                reserve(to - i + 2);
                ++i;
                break;
            }
            put(c);
        }
    }
}

int FastYamlWriter::readrow(const QChar *text, int available, int n, int column, int indent,
                            QChar *out)
{
    const QChar space = QLatin1Char(' ');
    const QChar quote = QLatin1Char('\'');
    const QChar newline = QLatin1Char('\n');
    if (available < 2 || text[0] != space || text[1] != quote)
        return -1;
    int p = 2;
    column += 2;
    int i = 0;
    while (i < n) {
        const int run = std::min(n - i, std::max(0, bestwidth + 1 - column));
        if (available - p < run)
            return -1;
        if (findeither(text + p, run, '\n', '\'') < run)
            return -1;
        std::memcpy(out + i, text + p, size_t(run) * sizeof(QChar));
        p += run;
        column += run;
        i += run;
        for (; i < n; ++i, ++p, ++column) {
            if (p >= available)
                return -1;
            const QChar c = text[p];
            const bool foldable = i != 0 && i != n - 1 && out[i - 1] != space;
            if (c == newline) {
                // The line broke at a single space, the next line at indent.
                if (!foldable || available - p < indent + 2)
                    return -1;
                for (int k = 1; k <= indent; ++k) {
                    if (text[p + k] != space)
                        return -1;
                }
                if (text[p + indent + 1] == space)
                    return -1;
                out[i] = space;
                p += indent + 1;
                column = indent;
                ++i;
                break;
            }
            if (c == quote)
                return -1;
            // row() would have broken the line at this space.
            if (c == space && foldable && p + 1 < available && text[p + 1] != space)
                return -1;
            out[i] = c;
        }
    }
    if (p >= available || text[p] != quote)
        return -1;
    return p + 1;
}

void FastYamlWriter::restart(int column)
{
    _size = 0;
    _column = column;
}

QString FastYamlWriter::take()
{
    _text.truncate(_size);
    QString out = std::move(_text);
    _text = QString();
    _data = nullptr;
    _size = 0;
    _capacity = 0;
    _column = 0;
    return out;
}

void FastYamlWriter::grow(int more)
{
    // Allocated at exactly this size: resize() would round it up to a power
    // of two, and the text may be kept long after it is written.
    // The caller's estimate is close: small steps keep the waste small.
    const int capacity = std::max(_size + more, _capacity + _capacity / 8 + 4096);
    QString bigger(capacity, Qt::Uninitialized);
    if (_size > 0)
        std::memcpy(bigger.data(), _data, size_t(_size) * sizeof(QChar));
    _text = std::move(bigger);
    _data = _text.data();
    _capacity = capacity;
}
