#include "canonicalmapreader.h"

#include "cellkeytext.h"
#include "fastyamlwriter.h"
#include "fieldmemo.h"
#include "mapengine.h"
#include "mapreader.h"
#include "notesectioncache.h"
#include "utf16search.h"
#include "wallletters.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using CellKeyText::formatcoordinate;
using WallLetters::lettercode;

// Indentation of the continuation lines of a folded map row and note field.
constexpr int rowindent = 2;
constexpr int fieldindent = 6;
static_assert(fieldindent == 6, "shortline compares the indentation with six spaces");

class Parser
{
public:
    // current: the map the text will replace; notes it already holds are
    // shared with it rather than made again.
    Parser(const QString &text, const MapEngine &current)
        : _text(text), _s(text.constData()), _n(text.size()), _map(current),
          _shifted(!current.keyshift().isNull()), _current(_shifted ? notable() : current.notes())
    {
    }

    // The whole text in the writer's layout; nothing checked against the
    // map's rules yet but what the notes need.
    bool parse();
    // Every row the size asks for was there.
    bool valid() const;
    // owned: the text itself, when it may be taken apart once read.
    void into(MapEngine &map, QString *owned = nullptr);
    // The whole text is notes as the notes part holds them, under these
    // signs and offsets: they go to notes, by world key.
    bool notesonly(int signx, int signy, qint64 offsetx, qint64 offsety,
                   QHash<QString, Note> *notes);

private:
    // A note as read: the current map's entry when that holds it just so,
    // otherwise the note made from the text.
    struct ReadNote
    {
        QHash<QString, Note>::const_iterator same;
        QString key; // world cell key, when not the same
        Note note;
    };

    bool tail();
    // The field as read, shared with the current note's when they are equal.
    QString shared(const QString *current);

    bool literal(QLatin1String text);
    // A literal in UTF-16, compared as the bytes it is.
    bool literal(QStringView text);
    // Literals by their length known here: no strlen at every call.
    template <int N> bool literal(const char (&text)[N])
    {
        return literal(QLatin1String(text, N - 1));
    }
    bool row();
    bool notes();
    bool patch(QStringView before);
    bool note();
    bool key(qint64 *x, qint64 *y);
    bool coordinate(qint64 *value);
    // A note field into out; current: the field of the note the map holds
    // at that cell, if any.
    bool field(int which, QStringView name, const QString *current, QString *out);
    // The rest of the line when the field's text is short and not folded
    // onto the next line; a null view otherwise.
    QStringView shortline() const;
    bool quoted(int indent, QString *out);
    bool plain(int indent, QString *out);
    bool integer(const char *prefix, qint64 *value);
    bool point(const char *name, qint64 *x, qint64 *y);
    // Checks a row's shape and takes its wall codes into the grid.
    bool rowshape(int row, const QString &text);
    // The characters from start to the current position are exactly what the
    // writer makes of value at that column.
    bool rewrites(int start, int column, const QString &value, int indent);

    const QString &_text;
    const QChar *_s;
    int _n;
    const MapEngine &_map;
    // The notes part is the one the map's notes were last written or read
    // as, under the same signs and offsets: the map keeps its table.
    bool _samenotes = false;
    // Only a stretch of the notes part differs from the map's own: the
    // table loses the notes in _removed and gains those read.
    bool _patched = false;
    QStringList _removed;
    int _notesbegin = 0;
    int _pos = 0;
    int _end = 0; // where "offset:" begins
    // The current map's table keeps its keys shifted from the cells after a
    // resize at the left or the top: the text is then read into a table of
    // its own, by the cells' own keys, sharing nothing.
    bool _shifted;
    static const QHash<QString, Note> &notable()
    {
        static const QHash<QString, Note> none;
        return none;
    }
    const QHash<QString, Note> &_current;
    FastYamlWriter _check;
    QString _value;
    // Short field texts read so far (colours, marks): a large map has tens
    // of thousands of notes but few colours and marks, each held once.
    FieldMemo _memo;

    MapEngine::Grid _data;
    int _rows = 0;
    QVector<ReadNote> _notes;
    // A map with no note has none to share: the notes go straight into the
    // table the map will take, without a list between.
    bool _direct = false;
    QHash<QString, Note> _table;
    int _unchanged = 0; // notes the current map holds just so
    int _previouskey = -1;
    int _previouslength = 0;
    qint64 _offset[2] = {0, 0};
    qint64 _sign[2] = {0, 0};
    qint64 _size[2] = {0, 0};
};

bool Parser::literal(QLatin1String text)
{
    const int n = text.size();
    if (_n - _pos < n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (_s[_pos + i] != QLatin1Char(text.data()[i]))
            return false;
    }
    _pos += n;
    return true;
}

bool Parser::literal(QStringView text)
{
    const int n = int(text.size());
    if (_n - _pos < n || std::memcmp(_s + _pos, text.data(), size_t(n) * sizeof(QChar)) != 0)
        return false;
    _pos += n;
    return true;
}

bool Parser::parse()
{
    if (!tail())
        return false;
    _pos = 0;
    if (!literal("map:\n"))
        return false;
    while (_pos < _end && _s[_pos] == QLatin1Char('-')) {
        if (!row())
            return false;
    }
    return notes() && _pos == _end;
}

// Offset, sign and size close the text; the notes need the first two to
// find their world cells, so they are read first.
bool Parser::tail()
{
    const QString marker = QStringLiteral("\noffset:\n");
    const int at = QStringView(_s, _n).lastIndexOf(marker);
    if (at < 0)
        return false;
    _end = at + 1;
    _pos = _end;
    if (!point("offset:\n", &_offset[0], &_offset[1]) || !point("sign:\n", &_sign[0], &_sign[1]) ||
        !point("size:\n", &_size[0], &_size[1]) || _pos != _n)
        return false;
    for (int i = 0; i < 2; ++i) {
        if ((_sign[i] != 1 && _sign[i] != -1) || _offset[i] < -MapReader::maxcoordinate ||
            _offset[i] > MapReader::maxcoordinate)
            return false;
    }
    const qint64 width = _size[0];
    const qint64 height = _size[1];
    if (width < 1 || height < 1 || width > MapReader::maxsize || height > MapReader::maxsize ||
        (width + 1) * (height + 1) > MapEngine::MAX_GRID_ENTRIES)
        return false;
    // Rows are read straight into the grid. A text too short for its size
    // is refused before the grid is made.
    if (qint64(_n) < (2 * height + 1) * (2 * width + 3))
        return false;
    _data = MapEngine::initialdata(int(width) + 1, int(height) + 1);
    return true;
}

// Read as the writer writes it, straight from the text: a row holds only
// wall letters, which the row's shape checks.
bool Parser::row()
{
    ++_pos; // "-"
    if (_rows > 2 * _size[1])
        return false;
    const int n = 2 * int(_size[0]) + 3;
    _value.resize(n);
    const int read = FastYamlWriter::readrow(_s + _pos, _n - _pos, n, 1, rowindent, _value.data());
    if (read < 0)
        return false;
    _pos += read;
    if (!literal("\n") || !rowshape(_rows, _value))
        return false;
    ++_rows;
    return true;
}

bool Parser::notes()
{
    _notesbegin = _pos;
    const NoteSectionCache::Entry *cached = _shifted ? nullptr : NoteSectionCache::find(_map);
    if (cached && cached->signx == _sign[0] && cached->signy == _sign[1] &&
        cached->offsetx == _offset[0] && cached->offsety == _offset[1]) {
        const QStringView section = cached->section();
        if (section.size() == _end - _pos &&
            std::memcmp(section.data(), _s + _pos, size_t(section.size()) * sizeof(QChar)) == 0) {
            _samenotes = true;
            _pos = _end;
            return true;
        }
        if (patch(section))
            return true;
        // Read the whole part after all.
        _pos = _notesbegin;
        _notes.clear();
        _table.clear();
        _removed.clear();
        _unchanged = 0;
        _previouskey = -1;
        _patched = false;
    }
    if (literal("note: {}\n"))
        return true;
    if (!literal("note:\n"))
        return false;
    // Every note takes more characters than this (a key and four fields), so
    // the list or table is made big enough at once and never grows: the list
    // never touches what it does not use, the table has a slot or two a note.
    constexpr int shortestnote = 64;
    _direct = _current.isEmpty();
    if (_direct)
        _table.reserve((_end - _pos) / shortestnote + 1);
    else
        _notes.reserve((_end - _pos) / shortestnote + 1);
    while (_pos < _n && _s[_pos] == QLatin1Char(' ')) {
        if (!note())
            return false;
    }
    // The writer writes {} for no note at all.
    return !(_direct ? _table.isEmpty() : _notes.isEmpty());
}

namespace {

constexpr int notesheader = 6; // "note:\n"

// Whether a note's key line ("  +0001_-0002:") starts at q; t[q - 1] exists.
bool keyline(const QChar *t, int q)
{
    return t[q - 1] == QLatin1Char('\n') && t[q] == QLatin1Char(' ') &&
           t[q + 1] == QLatin1Char(' ') &&
           (t[q + 2] == QLatin1Char('+') || t[q + 2] == QLatin1Char('-'));
}

// A key as the writer writes it, from a text the writer made.
bool readkey(const QChar *t, int n, qint64 *x, qint64 *y)
{
    qint64 *parts[2] = {x, y};
    int i = 0;
    for (qint64 *part : parts) {
        if (i >= n)
            return false;
        const bool negative = t[i++] == QLatin1Char('-');
        qint64 v = 0;
        for (; i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i)
            v = v * 10 + (t[i].unicode() - '0');
        *part = negative ? -v : v;
        ++i; // "_", then ":"
    }
    return true;
}

} // namespace

// The notes part differs from the map's own (its last written or read text)
// in one stretch, as after the Undo of a note edit: only the notes of that
// stretch are read, and the map's table changes in those notes alone.
bool Parser::patch(QStringView before)
{
    const QChar *now = _s + _notesbegin;
    const int nowlength = _end - _notesbegin;
    const QChar *old = before.data();
    const int oldlength = int(before.size());
    const auto header = [](const QChar *t, int n) {
        return n > notesheader + 3 && QStringView(t, notesheader) == QLatin1String("note:\n") &&
               keyline(t, notesheader);
    };
    if (!header(now, nowlength) || !header(old, oldlength))
        return false;
    const int limit = std::min(nowlength, oldlength);
    constexpr int block = 256;
    const auto same = [](const QChar *a, const QChar *b) {
        return std::memcmp(a, b, block * sizeof(QChar)) == 0;
    };
    int prefix = 0;
    while (prefix + block <= limit && same(now + prefix, old + prefix))
        prefix += block;
    while (prefix < limit && now[prefix] == old[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix + block <= limit - prefix &&
           same(now + nowlength - suffix - block, old + oldlength - suffix - block))
        suffix += block;
    while (suffix < limit - prefix && now[nowlength - 1 - suffix] == old[oldlength - 1 - suffix])
        ++suffix;
    // The stretch begins with the note in which the texts part, its key line
    // wholly in the common beginning, or with the first note.
    int begin = prefix - 3;
    while (begin > notesheader && !keyline(now, begin))
        --begin;
    begin = std::max(begin, notesheader);
    // It ends with the note whose key line begins after the line break that
    // starts the common end, or with the part.
    int end = std::max(nowlength - suffix + 1, begin);
    while (end < nowlength - 3 && !keyline(now, end))
        ++end;
    if (end >= nowlength - 3)
        end = nowlength;
    const int oldend = oldlength - (nowlength - end);
    if (oldend < begin)
        return false;

    // The notes the stretch held before, to be taken out of the table.
    for (int q = begin; q + 2 < oldend; ++q) {
        if (!keyline(old, q))
            continue;
        qint64 x = 0;
        qint64 y = 0;
        if (!readkey(old + q + 2, oldend - q - 2, &x, &y))
            return false;
        QChar world[48];
        int n = formatcoordinate((x - _offset[0]) * _sign[0], world);
        world[n++] = QLatin1Char('_');
        n += formatcoordinate((y - _offset[1]) * _sign[1], world + n);
        _removed.append(QString(world, n));
    }

    // The key before the stretch, for the order of keys.
    for (int q = begin - 1; q >= notesheader && _previouskey < 0; --q) {
        if (keyline(now, q)) {
            _previouskey = _notesbegin + q + 2;
            int k = q + 2;
            while (now[k] != QLatin1Char(':'))
                ++k;
            _previouslength = k - q - 2;
        }
    }
    _pos = _notesbegin + begin;
    while (_pos < _notesbegin + end) {
        if (!note())
            return false;
    }
    if (_pos != _notesbegin + end)
        return false;
    // The key after the stretch must follow the last one before it.
    if (end < nowlength && _previouskey >= 0) {
        const QChar *next = now + end + 2;
        int length = 0;
        while (next[length] != QLatin1Char(':'))
            ++length;
        if (!std::lexicographical_compare(_s + _previouskey, _s + _previouskey + _previouslength,
                                          next, next + length))
            return false;
    }
    _patched = true;
    _pos = _end;
    return true;
}

bool Parser::note()
{
    if (!literal("  "))
        return false;
    const int keystart = _pos;
    qint64 x = 0;
    qint64 y = 0;
    if (!key(&x, &y) || !literal(":\n"))
        return false;
    const int keylength = _pos - 2 - keystart;
    // Keys come in ascending order of their text, each once.
    const QChar *keytext = _s + keystart;
    if (_previouskey >= 0 &&
        !std::lexicographical_compare(_s + _previouskey, _s + _previouskey + _previouslength,
                                      keytext, keytext + keylength))
        return false;
    _previouskey = keystart;
    _previouslength = keylength;

    // Both coordinates and the offsets are within their bounds, so the
    // world coordinates fit an int.
    QChar world[48];
    int n = formatcoordinate((x - _offset[0]) * _sign[0], world);
    world[n++] = QLatin1Char('_');
    n += formatcoordinate((y - _offset[1]) * _sign[1], world + n);
    // A map just made has no note to share: no key to make for the lookup.
    const auto current = _current.isEmpty() ? _current.constEnd()
                                            : _current.constFind(QString::fromRawData(world, n));
    const Note *before = current == _current.constEnd() ? nullptr : &current.value();

    Note note;
    if (!field(0, u"    backcolor:", before ? &before->backcolor : nullptr, &note.backcolor) ||
        !field(1, u"    detail:", before ? &before->detail : nullptr, &note.detail) ||
        !field(2, u"    forecolor:", before ? &before->forecolor : nullptr, &note.forecolor) ||
        !field(3, u"    mark:", before ? &before->mark : nullptr, &note.mark))
        return false;
    // The writer leaves out the notes that carry nothing.
    if (!note.written())
        return false;
    if (_direct) {
        _table[QString(world, n)] = std::move(note);
        return true;
    }
    ReadNote read;
    read.same = current;
    if (before && *before == note) {
        ++_unchanged;
    } else {
        read.same = _current.constEnd();
        read.key = before ? current.key() : QString(world, n);
        read.note = std::move(note);
    }
    // Moved, not copied: every copy of a text is an atomic count up and,
    // when the copy goes, down, and a large map has tens of thousands.
    _notes.append(std::move(read));
    return true;
}

QString Parser::shared(const QString *current)
{
    if (current && *current == _value)
        return *current;
    return QString(_value.constData(), _value.size());
}

bool Parser::key(qint64 *x, qint64 *y)
{
    return coordinate(x) && literal("_") && coordinate(y);
}

// A sign and at least four digits, zero-padded to four and no further.
bool Parser::coordinate(qint64 *value)
{
    if (_pos >= _n || (_s[_pos] != QLatin1Char('+') && _s[_pos] != QLatin1Char('-')))
        return false;
    const bool negative = _s[_pos++] == QLatin1Char('-');
    const int start = _pos;
    qint64 v = 0;
    while (_pos < _n && _s[_pos] >= QLatin1Char('0') && _s[_pos] <= QLatin1Char('9') &&
           _pos - start < 11)
        v = v * 10 + (_s[_pos++].unicode() - '0');
    const int digits = _pos - start;
    if (digits < 4 || (digits > 4 && _s[start] == QLatin1Char('0')) || (negative && v == 0) ||
        v > MapReader::maxcoordinate)
        return false;
    *value = negative ? -v : v;
    return true;
}

bool Parser::field(int which, QStringView name, const QString *current, QString *out)
{
    if (!literal(name))
        return false;
    const int start = _pos;
    const int column = int(name.size());
    if (!literal(" ") || _pos >= _n)
        return false;
    const QStringView raw = shortline();
    if (const QString *seen = raw.isNull() ? nullptr : _memo.find(which, raw)) {
        *out = current && *current == *seen ? *current : *seen;
        _pos += int(raw.size()) + 1;
        return true;
    }
    const bool ok =
        _s[_pos] == QLatin1Char('\'') ? quoted(fieldindent, &_value) : plain(fieldindent, &_value);
    if (!ok || !rewrites(start, column, _value, fieldindent) || !literal("\n"))
        return false;
    *out = shared(current);
    if (!raw.isNull() && _pos == int(raw.data() - _s + raw.size()) + 1)
        _memo.insert(which, raw, *out);
    return true;
}

QStringView Parser::shortline() const
{
    const int limit = std::min(_n - _pos, FieldMemo::maxraw + 1);
    const int length = findeither(_s + _pos, limit, '\n', '\n');
    if (length == limit)
        return QStringView();
    // Folded text goes on in a line indented as deep as the field's own.
    const int end = _pos + length;
    const bool folded = _n - end > fieldindent &&
                        std::memcmp(_s + end + 1, u"      ", fieldindent * sizeof(QChar)) == 0;
    return folded ? QStringView() : QStringView(_s + _pos, length);
}

// A single-quoted scalar: a doubled quote stands for one, and a line break
// followed by the indentation and more text for one space.
bool Parser::quoted(int indent, QString *out)
{
    out->truncate(0);
    ++_pos;
    int from = _pos;
    while (_pos < _n) {
        const QChar c = _s[_pos];
        if (c == QLatin1Char('\'')) {
            out->append(_s + from, _pos - from);
            if (_pos + 1 < _n && _s[_pos + 1] == QLatin1Char('\'')) {
                out->append(c);
                _pos += 2;
                from = _pos;
                continue;
            }
            ++_pos;
            return true;
        }
        if (c == QLatin1Char('\n')) {
            out->append(_s + from, _pos - from);
            if (_n - _pos < indent + 2)
                return false;
            for (int i = 1; i <= indent; ++i) {
                if (_s[_pos + i] != QLatin1Char(' '))
                    return false;
            }
            out->append(QLatin1Char(' '));
            _pos += indent + 1;
            from = _pos;
            continue;
        }
        ++_pos;
    }
    return false;
}

// A plain scalar up to the end of its line, folded lines included.
bool Parser::plain(int indent, QString *out)
{
    out->truncate(0);
    int from = _pos;
    while (_pos < _n) {
        if (_s[_pos] != QLatin1Char('\n')) {
            ++_pos;
            continue;
        }
        bool folded = _n - _pos >= indent + 2;
        for (int i = 1; folded && i <= indent; ++i)
            folded = _s[_pos + i] == QLatin1Char(' ');
        if (folded) {
            const QChar next = _s[_pos + indent + 1];
            folded = next != QLatin1Char(' ') && next != QLatin1Char('\n');
        }
        out->append(_s + from, _pos - from);
        if (!folded)
            return true;
        out->append(QLatin1Char(' '));
        _pos += indent + 1;
        from = _pos;
    }
    return false;
}

bool Parser::rewrites(int start, int column, const QString &value, int indent)
{
    _check.restart(column);
    if (!_check.scalar(value.constData(), value.size(), indent, true, true))
        return false;
    return _check.size() == _pos - start &&
           std::memcmp(_check.data(), _s + start, size_t(_check.size()) * sizeof(QChar)) == 0;
}

// "  x: 5": plain decimal, no sign but a minus, no leading zero.
bool Parser::integer(const char *prefix, qint64 *value)
{
    if (!literal(QLatin1String(prefix)))
        return false;
    const bool negative = literal("-");
    const int start = _pos;
    qint64 v = 0;
    while (_pos < _n && _s[_pos] >= QLatin1Char('0') && _s[_pos] <= QLatin1Char('9') &&
           _pos - start < 18)
        v = v * 10 + (_s[_pos++].unicode() - '0');
    const int digits = _pos - start;
    if (digits == 0 || (digits > 1 && _s[start] == QLatin1Char('0')) || (negative && v == 0))
        return false;
    *value = negative ? -v : v;
    return literal("\n");
}

bool Parser::point(const char *name, qint64 *x, qint64 *y)
{
    return literal(QLatin1String(name)) && integer("  x: ", x) && integer("  y: ", y);
}

bool Parser::rowshape(int row, const QString &value)
{
    const WallLetters::LetterTable &hletters = WallLetters::hletters();
    const WallLetters::LetterTable &vletters = WallLetters::vletters();
    const int width = int(_size[0]);
    const QChar *text = value.constData();
    if (value.size() != 2 * width + 3)
        return false;
    if (text[0] != QLatin1Char(' ') || text[2 * width + 2] != QLatin1Char(' '))
        return false;
    MapEngine::Edge *line = _data.data() + (row / 2) * (width + 1);
    if (row % 2 == 0) {
        for (int x = 0; x <= width; ++x) {
            if (text[2 * x + 1] != QLatin1Char('+'))
                return false;
        }
        for (int x = 0; x < width; ++x) {
            const int code = lettercode(hletters, text[2 * x + 2]);
            if (code < 0)
                return false;
            line[x].h = quint8(code);
        }
        return true;
    }
    for (int x = 0; x <= width; ++x) {
        const int code = lettercode(vletters, text[2 * x + 1]);
        if (code < 0 || text[2 * x + 2] != QLatin1Char(' '))
            return false;
        line[x].v = quint8(code);
    }
    return true;
}

bool Parser::notesonly(int signx, int signy, qint64 offsetx, qint64 offsety,
                       QHash<QString, Note> *notes)
{
    _sign[0] = signx;
    _sign[1] = signy;
    _offset[0] = offsetx;
    _offset[1] = offsety;
    _pos = 0;
    _end = _n;
    _direct = true;
    while (_pos < _n) {
        if (!note())
            return false;
    }
    *notes = std::move(_table);
    return true;
}

bool Parser::valid() const
{
    return _rows == 2 * _size[1] + 1;
}

void Parser::into(MapEngine &map, QString *owned)
{
    // An Undo of a wall edit leaves every note as it was: the map keeps its
    // table then, rather than one built anew and the old one freed.
    QHash<QString, Note> notes;
    if (_direct) {
        notes = std::move(_table);
    } else if (_samenotes || (_unchanged == _current.size() && _notes.size() == _current.size())) {
        notes = _current;
    } else if (_patched) {
        // The table changes in place, in the notes of the stretch only: a
        // copy of tens of thousands of notes would cost more than the read.
        QSet<QString> read;
        QHash<QString, Note> stored;
        for (const ReadNote &note : qAsConst(_notes)) {
            if (note.same != _current.constEnd()) {
                read.insert(note.same.key());
            } else {
                read.insert(note.key);
                stored.insert(note.key, note.note);
            }
        }
        QStringList removed;
        for (const QString &key : qAsConst(_removed)) {
            if (!read.contains(key))
                removed.append(key);
        }
        map.patchnotes(removed, stored);
        notes = map.notes();
    } else {
        notes.reserve(_notes.size());
        for (ReadNote &read : _notes) {
            if (read.same != _current.constEnd())
                notes.insert(read.same.key(), read.same.value());
            else
                notes[read.key] = std::move(read.note);
        }
    }
    map.assign(int(_size[0]), int(_size[1]), int(_sign[0]), int(_sign[1]), int(_offset[0]),
               int(_offset[1]), std::move(_data), std::move(notes));
    // Every note of the new table is in the text, and only those; the part
    // remembered for the old table is that of the new one when they are the same.
    if (_samenotes)
        NoteSectionCache::restamp(map);
    else if (owned)
        NoteSectionCache::remember(map, std::move(*owned), _notesbegin, _end);
    else
        NoteSectionCache::remember(map, _text, _notesbegin, _end);
}

} // namespace

bool CanonicalMapReader::read(const QString &text, MapEngine &map)
{
    Parser parser(text, map);
    if (!parser.parse() || !parser.valid())
        return false;
    parser.into(map);
    return true;
}

bool CanonicalMapReader::readnotes(const QString &text, const MapEngine &map,
                                   QHash<QString, Note> *notes)
{
    Parser parser(text, map);
    // By the keys of map's table, which may stand shifted from the cells.
    return parser.notesonly(map.signx(), map.signy(), map.keyoffsetx(), map.keyoffsety(), notes);
}

bool CanonicalMapReader::read(QString &&text, MapEngine &map)
{
    Parser parser(text, map);
    if (!parser.parse() || !parser.valid())
        return false;
    parser.into(map, &text);
    return true;
}
