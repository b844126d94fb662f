#pragma once

#include "filestamp.h"
#include "note.h"
#include "notesectioncache.h"

#include <QChar>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

// One map: its size in cells, the wall code on every cell edge, a note per
// cell, and the signs and offsets that turn world coordinates (cell indices,
// x to the right, y downward from the top-left cell) into the view
// coordinates the user sees and the document carries.
class MapEngine
{
public:
    // Letters of the wall codes 0..9 in the map rows, for horizontal ("h")
    // and vertical ("v") edges.
    static const QString hwall;
    static const QString vwall;

    // Largest edge grid (entries, (width + 1) x (height + 1)) a map may hold;
    // resizing refuses anything larger, and readers should too.
    static constexpr qint64 MAX_GRID_ENTRIES = qint64(1) << 26;
    // Longest side of a map in cells: the canvas at its largest zoom (four
    // times 24 pixels a cell) must stay within the largest widget Qt can
    // make, 16,777,215 pixels. The readers, the size dialog and resizing
    // refuse anything longer.
    static constexpr int MAX_SIDE = 100000;
    // Why a map of width x height cells cannot be held, for the user; empty
    // when it can: each side 1..MAX_SIDE and the grid within MAX_GRID_ENTRIES.
    static QString sizeproblem(qint64 width, qint64 height);

    // One edge-grid entry: the wall on the top edge ("h") and the left edge
    // ("v") of the cell with the same world coordinates.
    struct Edge
    {
        quint8 h = 0;
        quint8 v = 0;
        bool operator==(const Edge &o) const { return h == o.h && v == o.v; }
    };
    using Grid = QVector<Edge>;

    MapEngine(int width, int height, int signx, int signy, int offsetx, int offsety);

    // Path of the file last loaded or saved; null for a map that has none.
    QString filename;
    // What that file held when it was loaded or saved; invalid without a file.
    FileStamp filestamp;

    // --- Edge grid: (width + 1) x (height + 1) entries.
    void initdata();
    // A fresh all-zero grid of exactly width x height entries (entries, not cells).
    static Grid initialdata(int width, int height);
    // Wall code of entry (x, y); 0 outside 0 <= x <= width, 0 <= y <= height
    // or for a direction other than 'h' and 'v'.
    int getdata(int x, int y, QChar direction) const;
    // Stores a wall code 0..9; refuses (false, nothing changed) a position
    // outside the edge grid, an unknown direction or a code outside 0..9.
    bool setdata(int x, int y, QChar direction, int value);
    // Changes whenever the grid may have changed, to a value no grid had
    // before: two maps with the same value hold the same grid. Lets the
    // history tell which rows of its last snapshot still stand.
    quint64 gridversion() const
    {
        _gridread = _gridversion;
        return _gridversion;
    }
    // The grid rows (y) set since the grid had that version, each once, in
    // no particular order; nothing when the map cannot tell (the grid was
    // replaced or resized since, too many rows were set, or the version is
    // not one this grid had).
    std::optional<QVector<int>> rowssetsince(quint64 version) const;
    // The same with the entries set in each row: every entry set since lies
    // in first .. last of its row.
    struct RowSpan
    {
        int y;
        int first;
        int last;
    };
    std::optional<QVector<RowSpan>> rowspanssince(quint64 version) const;
    // Puts back count whole grid rows from first, (width + 1) entries each,
    // as a snapshot holds them; false, nothing changed, outside the grid.
    bool restorerows(int first, int count, const Edge *entries);
    // The same for count whole columns of entries from first, (height + 1)
    // x count entries row by row.
    bool restorecolumns(int first, int count, const Edge *entries);

    // --- Size and coordinates.
    int width() const { return _width; }
    int height() const { return _height; }
    int signx() const { return _signx; }
    int signy() const { return _signy; }
    int offsetx() const { return _offsetx; }
    int offsety() const { return _offsety; }
    void setoffset(int x, int y);
    void setsign(int signx, int signy);
    int viewx(int x) const { return x * _signx + _offsetx; }
    int viewy(int y) const { return y * _signy + _offsety; }
    int worldx(int x) const { return (x - _offsetx) * _signx; }
    int worldy(int y) const { return (y - _offsety) * _signy; }

    // --- Notes, by world cell; any integer cell is accepted.
    Note getnote(int x, int y) const;
    // The note stored for the cell, or null; made to be called for every
    // cell of a repaint: it allocates nothing.
    const Note *findnote(int x, int y) const;
    void setnote(int x, int y, const Note &note);
    // Takes the cell's note out of the table, logged as a change like a note
    // set: the text written next then still stands for the whole table.
    void removenote(int x, int y);
    QString getmark(int x, int y) const;
    QString getdetail(int x, int y) const;
    QString getforecolor(int x, int y) const;
    QString getbackcolor(int x, int y) const;
    void setmark(int x, int y, const QString &mark);
    void setdetail(int x, int y, const QString &detail);
    void setforecolor(int x, int y, const QString &color);
    void setbackcolor(int x, int y, const QString &color);
    // The note table as stored: the key of a cell (notekey) -> note.
    const QHash<QString, Note> &notes() const { return _note; }
    // The table's key of a world cell, and the world cell of a table key
    // (nothing for a text that is not one). The keys are the cells' own
    // world keys (coodtokey) but after a resize at the left or the top: the
    // table then keeps its keys, shifted from the cells they name, rather
    // than make every key anew.
    QString notekey(int x, int y) const;
    std::optional<QPoint> notecell(const QString &key) const;
    // The world cell of key k is k - keyshift.
    QPoint keyshift() const { return QPoint(_keyshiftx, _keyshifty); }
    // The view coordinates of the cell a key names are the key's numbers
    // times the signs plus these.
    qint64 keyoffsetx() const { return qint64(_offsetx) - qint64(_signx) * _keyshiftx; }
    qint64 keyoffsety() const { return qint64(_offsety) - qint64(_signy) * _keyshifty; }
    // Changes whenever the note table may have changed, to a value no table
    // had before: two maps with the same value hold the same notes. Lets the
    // document text reuse the notes part it wrote or read last.
    quint64 noteversion() const { return _noteversion; }
    // The world keys of the notes set since the table had that version, each
    // once, in no particular order; nothing when the map cannot tell (the
    // table was replaced since, too many notes were set, or the version is
    // not one this table had). Lets the document text rewrite only those.
    std::optional<QStringList> notessetsince(quint64 version) const;
    // The cells of rect (world cells, clipped to the map) whose note table
    // holds an entry, row by row, each row from left to right. The first
    // call after the table was replaced or the map resized reads the table
    // once; from then on, while only notes are set and removed, a call costs
    // the rectangle's rows and the notes found, not a lookup per cell.
    QVector<QPoint> notecells(const QRect &rect) const;
    // Changes the note table in place: the notes under the removed keys go,
    // then the given ones are stored. For readers that know the difference.
    void patchnotes(const QStringList &removed, const QHash<QString, Note> &stored);

    // --- Keys and escaped texts.
    // "+0000_+0019": each coordinate signed and zero-padded to five characters.
    static QString coodtokey(int x, int y);
    // Reads a cell key back; nothing for a text that is not a cell key or
    // whose numbers do not fit an int.
    static std::optional<QPoint> keytocood(const QString &key);
    static QString escape(const QString &s);
    static QString unescape(const QString &s);
    // The first maxlines lines of unescape(s), each cut after maxchars
    // characters. Reads no more of s than those lines need, and at most
    // about 2 x maxlines x (maxchars + 1) characters of it however long it is:
    // lines beyond that are left out.
    static QStringList unescapehead(const QString &s, int maxlines, int maxchars);

    // --- Document text and files.
    // The whole map as its YAML document text (LF line ends, final line break).
    QString savestring() const;
    // The 2 x height + 1 map rows of the document.
    QStringList getmapstring() const;
    // Replaces the whole map by the document in st, keeping filename. On any
    // fault the map is left exactly as it was and error (if given) says why.
    bool loadfromstring(const QString &st, QString *error = nullptr);
    // Writes the document text to path, replacing the file in one step;
    // filename becomes path only when the write completed.
    bool save(const QString &path, QString *error = nullptr);
    // Reads a map file (UTF-8, optional byte order mark, any line ends);
    // filename becomes path only when the load completed. writertext gets
    // the file's bytes when they are the UTF-8 of savestring() to the letter
    // (null otherwise), so the history can start from them.
    bool load(const QString &path, QString *error = nullptr, QByteArray *writertext = nullptr);

    // --- Wall drawing and background fill, corners in world cells, any order.
    static QPoint getstep(int x1, int y1, int x2, int y2);
    static QPoint getoffset(int x1, int y1, int x2, int y2);
    // Draws the outline of the rectangle (box) or a corridor (footprint mode
    // along one row or column) and clears the walls inside; with eraseonly it
    // only clears inside. Both corners must lie inside the map; a call with a
    // corner outside changes nothing.
    void growwall(int x1, int y1, int x2, int y2, bool eraseonly, bool alwaysbox);
    // Sets (or with "" clears) the background of every cell of the rectangle.
    void fillbackcolor(int x1, int y1, int x2, int y2, const QString &backcolor);

    // --- Resizing: rows/columns added (positive) or removed (negative) on
    // each side. Refuses (false, nothing changed) both members of a pair
    // non-zero, a result below 1 x 1, and a map the document reader would
    // refuse (a side, an offset or a note's coordinates beyond its bounds);
    // error (Japanese, for the user) then says why.
    bool changesize(int top, int bottom, int left, int right, QString *error = nullptr);
    // What the last resize did, for the history: the grid of version before
    // became that of version after by the rows and columns added (positive)
    // or removed (negative) on each side, every entry that stayed keeping its
    // walls; the notes kept their keys and view coordinates (those outside
    // the new size were removed, logged as any note taken out is).
    struct Resize
    {
        quint64 before = 0;
        quint64 after = 0;
        int top = 0;
        int bottom = 0;
        int left = 0;
        int right = 0;
        // The entries of the columns removed, row by row, when columns went.
        Grid removed;
    };
    // That resize, when the grid it was made on had this version.
    std::optional<Resize> resizedfrom(quint64 version) const;
    // Re-bases the view coordinates: new signs (+1 or -1) and offsets. Refuses
    // (false, nothing changed, error says why) a result whose document the
    // reader would refuse: an offset, or the view coordinates of a note,
    // beyond the reader's bounds.
    bool rebase(int signx, int signy, qint64 offsetx, qint64 offsety, QString *error = nullptr);

    // Replaces the whole content at once; used by the document reader after
    // it has validated a document.
    void assign(int width, int height, int signx, int signy, int offsetx, int offsety, Grid data,
                QHash<QString, Note> notes);
    const Grid &data() const { return _data; }

private:
    int index(int x, int y) const { return y * (_width + 1) + x; }
    // Also checks the grid really has the entry, so that a map made with
    // absurd dimensions refuses access instead of running past its grid.
    bool ingrid(int x, int y) const
    {
        return x >= 0 && y >= 0 && x <= _width && y <= _height &&
               qint64(y) * (qint64(_width) + 1) + x < _data.size();
    }
    bool incell(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
    Edge edgeat(int x, int y) const { return ingrid(x, y) ? _data.at(index(x, y)) : Edge(); }
    // Whether the reader would take a document of this size, these signs and
    // offsets and these notes; error says why not.
    static bool readable(qint64 width, qint64 height, int signx, int signy, qint64 offsetx,
                         qint64 offsety, const QHash<QString, Note> &notes, QPoint keyshift,
                         QString *error);
    // Takes out the notes of cells outside the map resized by these counts
    // (cells of the present map); whether any went.
    bool dropnotes(int top, int bottom, int left, int right);
    // The entries of the columns a resize removes, row by row.
    Grid removedcolumns(int left, int right) const;
    // The cells with a note in the rows or columns a resize removes.
    QVector<QPoint> notesoutside(int top, int bottom, int left, int right) const;
    // Makes the table's keys the cells' own world keys again.
    void rekeynotes();
    void movecells(int dx, int dy);
    // Takes a note out of the table by its key, logged; whether there was one.
    bool takenote(const QString &key);
    // The numbers of the table's key of a world cell; false when they would
    // not fit a key (no note can be stored there).
    bool keynumbers(int x, int y, int *kx, int *ky) const;
    // Puts a wall on an edge that has none; any other code stays.
    void setwhere0(int x, int y, QChar direction);

    // A new version for a grid made, replaced or resized: the row log starts afresh.
    void gridreplaced();
    void logrow(int y, int x);

    int _width;
    int _height;
    int _signx;
    int _signy;
    int _offsetx;
    int _offsety;
    Grid _data;
    QHash<QString, Note> _note;
    // The table's key of world cell (x, y) is that of (x + shiftx, y + shifty).
    int _keyshiftx = 0;
    int _keyshifty = 0;
    Resize _resize;
    static quint64 nextnoteversion();
    // A new version for a table made or replaced whole: the note log starts afresh.
    void notesreplaced();
    // Makes room in a full note log: its older half goes.
    void trimnotelog();
    quint64 _noteversion = nextnoteversion();
    // The notes set since the table had version _notelogfrom, with the
    // version each change made, oldest first; bounded by MAX_NOTE_LOG.
    struct NoteChange
    {
        quint64 version;
        QString key;
    };
    // Long enough for the paste of a 256 x 256 region whose notes and the
    // map's there all differ, every other cell holding one: the history
    // then rewrites the runs of notes those fall in rather than every note.
    static constexpr int MAX_NOTE_LOG = 1 << 16;
    QVector<NoteChange> _notelog;
    quint64 _notelogfrom = _noteversion;

    // The grid's version and the rows set since _rowlogfrom, oldest first,
    // each row once between two reads of the version (_gridread): only a
    // version that was read is ever asked about. _rowlogged holds, per row,
    // the version of its last entry (none in the log when not newer than
    // _rowlogfrom) and _rowlogat where that entry is (its
    // place counted from the first entry the log ever had, _rowlogbase).
    quint64 _gridversion = nextnoteversion();
    mutable quint64 _gridread = 0;
    struct RowChange
    {
        quint64 version;
        int y;
        int first;
        int last;
    };
    static constexpr int MAX_ROW_LOG = 8192;
    QVector<RowChange> _rowlog;
    QVector<quint64> _rowlogged;
    QVector<qint64> _rowlogat;
    qint64 _rowlogbase = 0;
    quint64 _rowlogfrom = _gridversion;

    // Which cells of the map hold a note, one bit each, rows of
    // _notecellwords words: good while _notecellsversion is the table's
    // version and the size is the one it was made for. setnote and
    // removenote keep a good one good; anything else that changes the table
    // leaves it to be made again by notecells.
    bool notecellscurrent() const;
    void marknotecell(int x, int y, bool holds);
    mutable QVector<quint64> _notecells;
    mutable quint64 _notecellsversion = 0;
    mutable int _notecellswidth = 0;
    mutable int _notecellsheight = 0;
    int notecellwords() const { return (_notecellswidth + 63) / 64; }

    // World cells that hold every note's cell, maybe more, so that resizing
    // can tell without a walk through the table that no note is dropped.
    // Not known for a table handed in whole until a resize walks it.
    struct NoteBounds
    {
        bool known = true;
        // right < left: no note.
        qint64 left = 0;
        qint64 top = 0;
        qint64 right = -1;
        qint64 bottom = -1;
        void add(qint64 x, qint64 y);
    };
    NoteBounds _notebounds;

    // The notes part of this map's text last written or read; a copy of the
    // map starts without one (the entry names the map it belongs to).
    friend class NoteSectionCache;
    mutable NoteSectionCache::Entry _notesection;
};
