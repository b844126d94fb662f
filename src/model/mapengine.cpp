/*
 * Holds a map as a grid of wall codes plus a hash of notes, and keeps both consistent under single
 * edits, drags and whole replacement. Wall edits go through setdata, which checks the position and
 * logs the row; note edits go through setnote or takenote, which give the table a new version and
 * log the key. A bitmap of cells with notes follows that version and is rebuilt by notecells when
 * it lags behind. Table keys may be shifted from world cells, so lookups pass through keynumbers
 * and notecell. Reading and writing documents is delegated, and the path and stamp are taken over
 * only after success.
 */
#include "mapengine.h"

#include "cellkeytext.h"
#include "mapfilereader.h"
#include "mapreader.h"
#include "mapwriter.h"
#include "notesectioncache.h"
#include "safefilewriter.h"

#include <QSet>
#include <QtAlgorithms>

#include <algorithm>
#include <atomic>
#include <limits>

const QString MapEngine::hwall = QStringLiteral(" -#WMwmHVA");
const QString MapEngine::vwall = QStringLiteral(" |#PCpc=DG");

namespace {

// Held as 64-bit values so that sums such as intmax + 1 below do not overflow.
constexpr qint64 intmin = std::numeric_limits<int>::min();
constexpr qint64 intmax = std::numeric_limits<int>::max();

bool fitsint(qint64 v)
{
    return v >= intmin && v <= intmax;
}

// One coordinate of a cell key: an optional sign and at least one decimal digit.
std::optional<int> parsecoordinate(const QChar *part, int size)
{
    int pos = 0;
    bool negative = false;
    if (pos < size && (part[pos] == QLatin1Char('+') || part[pos] == QLatin1Char('-'))) {
        negative = part[pos] == QLatin1Char('-');
        ++pos;
    }
    // An empty part or a sign alone has no digit and is not a coordinate.
    if (pos == size)
        return std::nullopt;
    // The magnitude is gathered without its sign and may reach 2147483648, one more than intmax,
    // because that is the magnitude of the smallest int.
    qint64 value = 0;
    for (; pos < size; ++pos) {
        const QChar c = part[pos];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Leading zeros keep the value small, so the check stays exact however long the text.
        if (value > intmax + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Settles the one magnitude the loop lets through too generously: "-2147483648" is accepted,
    // "2147483648" is not.
    if (!fitsint(value))
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

MapEngine::MapEngine(int width, int height, int signx, int signy, int offsetx, int offsety)
    : _width(width), _height(height), _signx(signx), _signy(signy), _offsetx(offsetx),
      _offsety(offsety)
{
    initdata();
}

void MapEngine::initdata()
{
    // The extra column and row carry the right and bottom borders. Adding in 64 bits keeps a width
    // of INT_MAX from overflowing; impossible sizes get an empty grid, which ingrid then refuses
    // for every position.
    const qint64 w = qint64(_width) + 1;
    const qint64 h = qint64(_height) + 1;
    _data = w > 0 && h > 0 && w * h <= MAX_GRID_ENTRIES
                ? initialdata(static_cast<int>(w), static_cast<int>(h))
                : Grid();
    gridreplaced();
}

QString MapEngine::sizeproblem(qint64 width, qint64 height)
{
    if (width < 1 || height < 1)
        return QStringLiteral("マップの幅と高さは 1 マス以上でなければなりません (幅 %1 × 高さ %2)")
            .arg(width)
            .arg(height);
    if (width > MAX_SIDE || height > MAX_SIDE)
        return QStringLiteral("マップが大きすぎます: 一辺は %1 マスまでです (幅 %2 × 高さ %3)")
            .arg(MAX_SIDE)
            .arg(width)
            .arg(height);
    // Both sides are bounded by now, so the product cannot overflow. 8191 x 8191 cells need 8192 x
    // 8192 = 2^26 entries and just fit; one more column is refused.
    if ((width + 1) * (height + 1) > MAX_GRID_ENTRIES)
        return QStringLiteral("マップが大きすぎます: マスが多すぎます (幅 %1 × 高さ %2)")
            .arg(width)
            .arg(height);
    return QString();
}

MapEngine::Grid MapEngine::initialdata(int width, int height)
{
    // The product is checked in 64 bits first, which makes the plain int multiplication below free
    // of overflow.
    if (width <= 0 || height <= 0 || qint64(width) * height > MAX_GRID_ENTRIES)
        return Grid();
    return Grid(width * height);
}

int MapEngine::getdata(int x, int y, QChar direction) const
{
    if (!ingrid(x, y))
        return 0;
    const Edge &e = _data.at(index(x, y));
    if (direction == QLatin1Char('h'))
        return e.h;
    if (direction == QLatin1Char('v'))
        return e.v;
    return 0;
}

bool MapEngine::setdata(int x, int y, QChar direction, int value)
{
    if (!ingrid(x, y) || value < 0 || value > 9)
        return false;
    // Non-const access detaches the grid from copies that share it, so a snapshot taken earlier
    // keeps its old walls.
    Edge &e = _data[index(x, y)];
    if (direction == QLatin1Char('h'))
        e.h = static_cast<quint8>(value);
    else if (direction == QLatin1Char('v'))
        e.v = static_cast<quint8>(value);
    else
        return false;
    // Note the argument order, row before column. Storing the code an edge already has is logged
    // too.
    logrow(y, x);
    return true;
}

void MapEngine::setoffset(int x, int y)
{
    _offsetx = x;
    _offsety = y;
}

void MapEngine::setsign(int signx, int signy)
{
    _signx = signx;
    _signy = signy;
}

Note MapEngine::getnote(int x, int y) const
{
    return _note.value(notekey(x, y), Note());
}

// Whether the bitmap is current has to be asked before the version moves on; afterwards even a
// good bitmap would look stale and could not be patched for this one cell.
void MapEngine::setnote(int x, int y, const Note &note)
{
    // The log holds the table's own key, not this one: a copy kept per
    // change would sit between the notes' texts and spread them in memory.
    const bool cellscurrent = notecellscurrent();
    const auto it = _note.insert(notekey(x, y), note);
    // Bounds only grow here, and removing a note does not shrink them; they may therefore cover
    // more than the notes present.
    _notebounds.add(x, y);
    _noteversion = nextnoteversion();
    if (cellscurrent)
        marknotecell(x, y, true);
    trimnotelog();
    _notelog.append({_noteversion, it.key()});
}

void MapEngine::removenote(int x, int y)
{
    const bool cellscurrent = notecellscurrent();
    if (!takenote(notekey(x, y)))
        return;
    if (cellscurrent)
        marknotecell(x, y, false);
}

bool MapEngine::takenote(const QString &key)
{
    // Without a note there is no change, so the version stays and whatever was made from the table
    // remains valid.
    if (_note.remove(key) == 0)
        return false;
    _noteversion = nextnoteversion();
    trimnotelog();
    _notelog.append({_noteversion, key});
    return true;
}

bool MapEngine::notecellscurrent() const
{
    return _notecellsversion == _noteversion && _notecellswidth == _width &&
           _notecellsheight == _height;
}

// Also takes the bitmap to the table's version of now.
void MapEngine::marknotecell(int x, int y, bool holds)
{
    _notecellsversion = _noteversion;
    // A note outside the map has no bit, but the bitmap must still take the new version above, or
    // the next notecells call would rebuild it for nothing.
    if (!incell(x, y))
        return;
    // Column 70 lies in word 1 of its row, bit 6. The index is computed in 64 bits.
    quint64 &word = _notecells[qint64(y) * notecellwords() + x / 64];
    const quint64 bit = quint64(1) << (x % 64);
    word = holds ? word | bit : word & ~bit;
}

QVector<QPoint> MapEngine::notecells(const QRect &rect) const
{
    QVector<QPoint> cells;
    const QRect area = rect.normalized() & QRect(0, 0, _width, _height);
    if (area.isEmpty() || _note.isEmpty())
        return cells;
    if (!notecellscurrent()) {
        _notecellswidth = _width;
        _notecellsheight = _height;
        // notecellwords depends on _notecellswidth, so the width has to be set before the bitmap
        // is sized.
        _notecells.fill(0, notecellwords() * _height);
        for (auto it = _note.cbegin(); it != _note.cend(); ++it) {
            const auto cell = notecell(it.key());
            if (cell && incell(cell->x(), cell->y()))
                _notecells[qint64(cell->y()) * notecellwords() + cell->x() / 64] |=
                    quint64(1) << (cell->x() % 64);
        }
        _notecellsversion = _noteversion;
    }
    const int words = notecellwords();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const quint64 *row = _notecells.constData() + qint64(y) * words;
        for (int w = area.left() / 64; w <= area.right() / 64; ++w) {
            // For columns 10 to 70, word 0 keeps bits 10..63 and word 1 keeps bits 0..6.
            quint64 bits = row[w];
            // Only the columns of the rectangle in the word at either end.
            if (w == area.left() / 64)
                bits &= ~quint64(0) << (area.left() % 64);
            // A last column at bit 63 needs no mask, and making one would shift by 64, which is
            // undefined.
            if (w == area.right() / 64 && area.right() % 64 != 63)
                bits &= (quint64(1) << (area.right() % 64 + 1)) - 1;
            while (bits) {
                const int bit = int(qCountTrailingZeroBits(bits));
                cells.append(QPoint(w * 64 + bit, y));
                // Clears the lowest set bit, so columns come out in ascending order.
                bits &= bits - 1;
            }
        }
    }
    return cells;
}

void MapEngine::patchnotes(const QStringList &removed, const QHash<QString, Note> &stored)
{
    // Removal comes first, so a key in both arguments ends up stored. Keys are the table's own,
    // shifted ones included.
    for (const QString &key : removed)
        _note.remove(key);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        _note.insert(it.key(), it.value());
        const auto cell = notecell(it.key());
        if (cell)
            _notebounds.add(cell->x(), cell->y());
        else
            _notebounds.known = false;
    }
    notesreplaced();
}

void MapEngine::NoteBounds::add(qint64 x, qint64 y)
{
    // The first cell replaces the empty bounds outright; merging with their initial 0 would
    // stretch them to column and row 0.
    if (right < left) {
        left = right = x;
        top = bottom = y;
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

QString MapEngine::getmark(int x, int y) const
{
    return unescape(getnote(x, y).mark);
}

QString MapEngine::getdetail(int x, int y) const
{
    return unescape(getnote(x, y).detail);
}

QString MapEngine::getforecolor(int x, int y) const
{
    return getnote(x, y).forecolor;
}

QString MapEngine::getbackcolor(int x, int y) const
{
    return getnote(x, y).backcolor;
}

void MapEngine::setmark(int x, int y, const QString &mark)
{
    // Changes one field of a copy and stores the whole note back, so the other fields survive and
    // a cell without a note gets one. Mark and detail are stored escaped, colours as given.
    Note note = getnote(x, y);
    note.mark = escape(mark);
    setnote(x, y, note);
}

void MapEngine::setdetail(int x, int y, const QString &detail)
{
    Note note = getnote(x, y);
    note.detail = escape(detail);
    setnote(x, y, note);
}

void MapEngine::setforecolor(int x, int y, const QString &color)
{
    Note note = getnote(x, y);
    note.forecolor = color;
    setnote(x, y, note);
}

void MapEngine::setbackcolor(int x, int y, const QString &color)
{
    Note note = getnote(x, y);
    note.backcolor = color;
    setnote(x, y, note);
}

// Written into one buffer: the canvas looks up the notes of every cell it
// paints, and temporaries here cost more than the lookup itself.
namespace {

// The cell key of (x, y) into text, which has room for 32 characters; its length.
int keytext(int x, int y, QChar *text)
{
    int n = CellKeyText::formatcoordinate(x, text);
    text[n++] = QLatin1Char('_');
    n += CellKeyText::formatcoordinate(y, text + n);
    return n;
}

} // namespace

QString MapEngine::coodtokey(int x, int y)
{
    QChar text[32];
    return QString(text, keytext(x, y, text));
}

const Note *MapEngine::findnote(int x, int y) const
{
    int kx = 0;
    int ky = 0;
    if (!keynumbers(x, y, &kx, &ky))
        return nullptr;
    QChar text[32];
    // fromRawData wraps the stack buffer without copying it, so this string must serve the lookup
    // only and never be stored. The returned pointer holds only until the table changes.
    const auto it = _note.constFind(QString::fromRawData(text, keytext(kx, ky, text)));
    return it == _note.cend() ? nullptr : &it.value();
}

bool MapEngine::keynumbers(int x, int y, int *kx, int *ky) const
{
    // With a shift of 2, world column 3 is found under key number 5; notecell subtracts the shift
    // again.
    const qint64 ox = qint64(x) + _keyshiftx;
    const qint64 oy = qint64(y) + _keyshifty;
    if (!fitsint(ox) || !fitsint(oy))
        return false;
    *kx = int(ox);
    *ky = int(oy);
    return true;
}

QString MapEngine::notekey(int x, int y) const
{
    int kx = 0;
    int ky = 0;
    // Beyond the keys' range: a text no key is, so that nothing is found there.
    if (!keynumbers(x, y, &kx, &ky))
        return QStringLiteral("-");
    return coodtokey(kx, ky);
}

std::optional<QPoint> MapEngine::notecell(const QString &key) const
{
    const auto numbers = keytocood(key);
    if (!numbers)
        return std::nullopt;
    const qint64 x = qint64(numbers->x()) - _keyshiftx;
    const qint64 y = qint64(numbers->y()) - _keyshifty;
    if (!fitsint(x) || !fitsint(y))
        return std::nullopt;
    return QPoint(int(x), int(y));
}

// One pass over the key's characters: it runs for every note of a table
// that regions, the history and the renderer's index read through.
std::optional<QPoint> MapEngine::keytocood(const QString &key)
{
    const QChar *text = key.constData();
    const int size = key.size();
    // Exactly one underscore must part the two numbers. Padding is not required: "+0003_-0012" and
    // "3_-12" both read as (3, -12).
    int underscore = -1;
    for (int i = 0; i < size; ++i) {
        if (text[i] != QLatin1Char('_'))
            continue;
        if (underscore >= 0)
            return std::nullopt;
        underscore = i;
    }
    if (underscore < 0)
        return std::nullopt;
    const auto x = parsecoordinate(text, underscore);
    const auto y = parsecoordinate(text + underscore + 1, size - underscore - 1);
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

QString MapEngine::savestring() const
{
    return MapWriter::savestring(*this);
}

QStringList MapEngine::getmapstring() const
{
    return MapWriter::mapstring(*this);
}

bool MapEngine::loadfromstring(const QString &st, QString *error)
{
    return MapReader::loadfromstring(st, *this, error);
}

bool MapEngine::save(const QString &path, QString *error)
{
    // The same bytes are written and stamped, so the stamp describes exactly what was saved.
    const QByteArray bytes = savestring().toUtf8();
    if (!SafeFileWriter::write(path, bytes, error))
        return false;
    filename = path;
    filestamp = FileStamp::of(path, bytes);
    return true;
}

bool MapEngine::load(const QString &path, QString *error, QByteArray *writertext)
{
    QByteArray bytes;
    if (!MapFileReader::read(path, *this, &bytes, error, writertext))
        return false;
    filename = path;
    filestamp = FileStamp::of(path, bytes);
    return true;
}

QPoint MapEngine::getstep(int x1, int y1, int x2, int y2)
{
    // Equal coordinates count as forward, so a single cell gives step 1 and, in getoffset, shift
    // 0.
    return QPoint(x1 <= x2 ? 1 : -1, y1 <= y2 ? 1 : -1);
}

QPoint MapEngine::getoffset(int x1, int y1, int x2, int y2)
{
    return QPoint(x1 <= x2 ? 0 : 1, y1 <= y2 ? 0 : 1);
}

void MapEngine::setwhere0(int x, int y, QChar direction)
{
    if (getdata(x, y, direction) == 0)
        setdata(x, y, direction, 1);
}

void MapEngine::growwall(int x1, int y1, int x2, int y2, bool eraseonly, bool alwaysbox)
{
    if (!incell(x1, y1) || !incell(x2, y2))
        return;
    const QPoint step = getstep(x1, y1, x2, y2);
    const QPoint shift = getoffset(x1, y1, x2, y2);
    const int xlo = std::min(x1, x2);
    const int xhi = std::max(x1, x2);
    const int ylo = std::min(y1, y2);
    const int yhi = std::max(y1, y2);
    // Both corners are cells of the map, so every position below lies between 0
    // and width (or height) and nothing can overflow.
    const int xnear = x1 + shift.x();
    // Near is the outer edge behind the start cell, far the one beyond the end cell. Dragging from
    // column 2 to 5 gives 2 and 6; from 5 to 2 gives 6 and 2.
    const int xfar = x2 + step.x() + shift.x();
    const int ynear = y1 + shift.y();
    const int yfar = y2 + step.y() + shift.y();

    // Only edges between two cells of the rectangle are cleared: for rows 2..5 the horizontal
    // edges 3, 4 and 5, leaving the outline at 2 and 6.
    for (int x = xlo; x <= xhi; ++x)
        for (int y = ylo + 1; y <= yhi; ++y)
            setdata(x, y, QLatin1Char('h'), 0);
    for (int x = xlo + 1; x <= xhi; ++x)
        for (int y = ylo; y <= yhi; ++y)
            setdata(x, y, QLatin1Char('v'), 0);
    if (eraseonly)
        return;

    const bool single = x1 == x2 && y1 == y2;
    // A single cell or a true rectangle is always a box; only a drag along one row or column can
    // become a corridor.
    const bool box = alwaysbox || single || (x1 != x2 && y1 != y2);
    const bool vstrip = !box && x1 == x2;
    const bool hstrip = !box && y1 == y2;

    // A corridor from (2, 3) to (5, 3) gets horizontal walls at y 3 and 4 for columns 3..5 and an
    // end wall at x 6. setwhere0 leaves walls of other codes as they are.
    for (int x = xlo; x <= xhi; ++x) {
        // A corridor leaves its start cell open, so the next drag can continue from it.
        if (hstrip && x == x1)
            continue;
        if (!vstrip)
            setwhere0(x, ynear, QLatin1Char('h'));
        setwhere0(x, yfar, QLatin1Char('h'));
    }
    for (int y = ylo; y <= yhi; ++y) {
        if (vstrip && y == y1)
            continue;
        if (!hstrip)
            setwhere0(xnear, y, QLatin1Char('v'));
        setwhere0(xfar, y, QLatin1Char('v'));
    }
}

void MapEngine::fillbackcolor(int x1, int y1, int x2, int y2, const QString &backcolor)
{
    // 64-bit counters: a rectangle reaching INT_MAX must still end its loop.
    const qint64 xlo = std::min(x1, x2);
    const qint64 xhi = std::max(x1, x2);
    const qint64 ylo = std::min(y1, y2);
    const qint64 yhi = std::max(y1, y2);
    // Cells are not clipped to the map, and each passes through setnote, so the cost grows with
    // the rectangle's area.
    for (qint64 x = xlo; x <= xhi; ++x)
        for (qint64 y = ylo; y <= yhi; ++y)
            setbackcolor(static_cast<int>(x), static_cast<int>(y), backcolor);
}

void MapEngine::assign(int width, int height, int signx, int signy, int offsetx, int offsety,
                       Grid data, QHash<QString, Note> notes)
{
    // The size must be set first, since initdata builds its replacement grid from it.
    _width = width;
    _height = height;
    _signx = signx;
    _signy = signy;
    _offsetx = offsetx;
    _offsety = offsety;
    Q_ASSERT(data.size() == qint64(width + 1) * (height + 1));
    // A grid of the wrong size would let every later access run past its end.
    if (data.size() != qint64(width + 1) * (height + 1))
        initdata();
    else
        _data = std::move(data);
    gridreplaced();
    // The same table handed back (an Undo of a wall edit) keeps its version,
    // so that what was made from it stays good: the painted note index, the
    // notes part of the text, the log of notes set since.
    const bool same = notes.isSharedWith(_note);
    // Sharing has to be tested before this move. A shared table keeps its key shift too, because
    // its keys are still the shifted ones.
    _note = std::move(notes);
    if (!same) {
        // A table handed in is keyed by the cells' own keys.
        _keyshiftx = _keyshifty = 0;
        notesreplaced();
        _notebounds.known = false;
    }
}
