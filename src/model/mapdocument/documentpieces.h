#pragma once

#include "mapengine.h"

#include <QString>
#include <QVector>

#include <optional>

// The document text in pieces that follow its parts, so that a snapshot can
// be made, and gone back to, piece by piece: "map:", the map rows a few grid
// rows at a time (the row of horizontal walls of each grid row and the row of
// vertical walls below it), the "note:" line, the notes a run at a time, and
// the offset, sign and size. Joined, the pieces are the writer's text to the
// letter; the randomized tests hold them to the emitter's.
//
// A run of notes begins with the first note or with a note whose view key
// says so (startspiece), whatever the notes around it: the same notes always
// cut into the same runs, and a note edited changes only its own run.
namespace DocumentPieces {

// A note's view key ("+0012_-0003") packed big-endian into three words, zero
// after its end: comparing the words compares the texts in code point order.
struct NoteKey
{
    quint64 word[3] = {0, 0, 0};
    int length = 0;

    static NoteKey ofview(qint64 x, qint64 y);
    // From the characters of a key the writer wrote (at most 23 of them).
    template <typename Char> static NoteKey oftext(const Char *text, int n)
    {
        NoteKey key;
        for (int i = 0; i < n && i < 24; ++i)
            key.word[i / 8] |= quint64(quint8(text[i])) << (56 - 8 * (i % 8));
        key.length = n < 24 ? n : 24;
        return key;
    }
    // Its characters into out (room for 24); their number.
    int text(QChar *out) const;
    // Whether a run of notes begins with this one.
    bool startspiece() const;
    bool operator<(const NoteKey &o) const
    {
        return word[0] != o.word[0]   ? word[0] < o.word[0]
               : word[1] != o.word[1] ? word[1] < o.word[1]
                                      : word[2] < o.word[2];
    }
    bool operator==(const NoteKey &o) const
    {
        return word[0] == o.word[0] && word[1] == o.word[1] && word[2] == o.word[2];
    }
    bool operator!=(const NoteKey &o) const { return !(*this == o); }
};

// The fixed pieces.
QString header();            // "map:"
QString notesline(bool any); // "note:" or "note: {}"

// Grid rows a piece of map rows holds on a map of this width: a piece of
// some kilobytes however wide the map.
int rowsperpiece(int width);
// Pieces each map row is cut into on a map of this width, each about
// segmentchars characters of the row; 0 on a narrower map, whose pieces hold
// rowsperpiece whole grid rows. Wide rows are cut so that an edit of a few
// cells costs the pieces around them, not rows of many kilobytes.
constexpr int segmentchars = 2048;
int segmentsperrow(int width);
// Pieces of map rows on a map of this size.
int rowpiececount(int width, int height);
// Where the pieces of the map rows that begin at p end, count map rows of a
// map of that width (segmentsperrow > 0): segment k of a row ends before the
// row's character k x segmentchars as written (a folded space: before its
// line break), its last at the row's end. Offsets from base go to ends; p
// moves past the rows. False when they are not the writer's rows of that
// width (a row's length, a fold), ends then holding what was found.
bool cutrows(const char *&p, const char *end, int width, int count, const char *base,
             QVector<int> *ends);
// The walls a segment (k of its row, from cutrows) of a row of horizontal
// (hrow) or vertical walls carries: the codes of cells first .. first +
// count - 1 into codes[first ..] (room for width + 1). False for anything
// but a segment of the writer's rows.
bool readsegment(const char *utf8, int size, int width, int k, bool hrow, int *first, int *count,
                 quint8 *codes);
// Segment k (as cutrows cuts it) of a map row of a map of that width, whose
// characters row holds (MapWriter::maprow), written from column, the
// writer's column before the segment's first character: "- '" opens the
// first, the quote and the line break close the last. endcolumn gets the
// column after it. With the columns that segments of a row written whole
// begin at, the segments are those of the row written whole.
QByteArray rowsegment(const QChar *row, int width, int k, int column, int *endcolumn);
// Every segment of such a row, in order.
QVector<QByteArray> rowsegments(const QChar *row, int width);
// The writer's column after a segment of map rows that began at column.
int columnafter(const char *utf8, int size, int column);
// The map rows of grid rows first .. first + count - 1.
QString rows(const MapEngine &map, int first, int count);
// The other way, for a map of that width and height: the entries of those
// grid rows into out ((width + 1) x count). False for anything but the
// writer's very rows.
bool readrows(const QString &text, int width, int height, int first, int count,
              MapEngine::Edge *out);

// The view key of the note under a world key of map's table; nothing for a
// key that is not a cell's.
std::optional<NoteKey> viewkey(const MapEngine &map, const QString &worldkey);
// The world key of map's table under a view key.
QString worldkey(const MapEngine &map, const NoteKey &key);
// The view keys of every note of map that the document carries, in order.
QVector<NoteKey> writtenkeys(const MapEngine &map);
// The notes of map at these view keys (in order; each carried), as a run of
// the notes part.
QString notes(const MapEngine &map, const QVector<NoteKey> &keys);

// Offset, sign and size.
QString tail(const MapEngine &map);

// What a whole text in the writer's form is, cut into these pieces.
struct Cut
{
    int width = 0;
    int height = 0;
    int signx = 1;
    int signy = 1;
    int offsetx = 0;
    int offsety = 0;
    // Where each piece ends, in bytes; the runs of notes their first keys.
    QVector<int> ends;
    int rowpieces = 0;
    QVector<NoteKey> firsts;
};
// Cuts the UTF-8 of a text; nothing when it does not have the writer's form.
std::optional<Cut> cut(const char *utf8, int size);

} // namespace DocumentPieces
