#pragma once

#include "snapshotstore.h"

#include <QByteArray>
#include <QVector>

// The text of a snapshot as its pieces of UTF-8, some of which may still have
// to be made: pieces the history holds compressed are unpacked, and the grid
// rows whose pieces it holds in another width (framed) are written, when
// pieces() is asked, from the bytes of those pieces and their frames. It
// holds nothing but its own references to those bytes, so pieces() may be
// asked on any thread, as a recovery copy does, while the history goes on.
class SnapshotText
{
public:
    // A grid row to write: its map rows' pieces as held, and how they stand
    // for the row of a map width cells wide.
    struct FramedRow
    {
        int at = 0; // its place in the pieces: one null piece stands there
        QVector<QByteArray> held;
        SnapshotStore::Frame frame;
        int width = 0;
        bool last = false;
    };

    // A piece held compressed: its zstd frame and its length.
    struct PackedPiece
    {
        int at = 0; // its place in the pieces: a null piece stands there
        QByteArray frame;
        int bytes = 0;
    };

    SnapshotText() = default;
    // The rows and the packed pieces in order of place.
    SnapshotText(QVector<QByteArray> pieces, QVector<PackedPiece> packed, QVector<FramedRow> rows);

    // The pieces, in order: joined, they are the text.
    QVector<QByteArray> pieces() const;

    // The entries (width + 1) of a grid row whose map rows' pieces, written
    // for a map frame.basewidth wide (or width, without a frame), are held;
    // false for pieces not so written.
    static bool readrow(const QByteArray *held, const SnapshotStore::Frame *frame, int width,
                        bool last, MapEngine::Edge *entries);
    // The pieces of the map rows of a grid row with these entries.
    static QVector<QByteArray> writerow(const MapEngine::Edge *entries, int width, bool last);

private:
    QVector<QByteArray> _pieces;
    QVector<PackedPiece> _packed;
    QVector<FramedRow> _rows;
};
