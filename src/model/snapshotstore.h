#pragma once

#include "documentpieces.h"

#include <QByteArray>
#include <QMultiHash>
#include <QSharedData>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

// The pieces the undo history's snapshots are made of, and the current
// snapshot's list of them.
//
// A piece is a run of whole lines of a snapshot's text in UTF-8 (lone
// surrogates kept as three-byte sequences, so that any text comes back as
// it went in). A text in the writer's form is cut along its parts
// (DocumentPieces); any other text where its own lines say. A piece made
// with the same text as one of the current snapshot is that piece, so that
// a new snapshot shares every piece it has in common with the current one.
// Pieces of the current snapshot are plain; a piece that leaves it keeps
// only its compressed form (zstd) when that pays.
//
// A paste over a wide region sends megabytes of pieces out of the current
// snapshot at once: such a batch is compressed on a worker thread while the
// editor goes on. The worker touches only the pieces it was handed; the
// store joins it before anything reads or writes their texts (plainof, a
// step that brings one back, another batch, clear), so that every result is
// the one a compression in place would give.
class SnapshotStore
{
public:
    // What a piece is of the document's parts; a piece is found again only
    // as the same part.
    enum class Part : quint8
    {
        Text,
        Header,
        Rows,
        NotesLine,
        Run,
        Tail
    };
    struct Piece : QSharedData
    {
        QByteArray plain;  // the UTF-8 text, while the piece is in the current snapshot
        QByteArray source; // the text plain lies in, when plain is only a view of it
        QByteArray packed; // zstd frame of the same bytes, once the piece has left it
        int bytes = 0;     // length of the UTF-8 text
        int length = 0;    // in UTF-16 code units
        quint64 hash = 0;  // of the UTF-8 text, to find the same piece again
        int incurrent = 0; // places it takes in the current snapshot
        // Handed to the worker, whose plain, packed and source are then its
        // own; read and written by the store's thread only.
        bool pending = false;
        Part part = Part::Text;
        DocumentPieces::NoteKey first; // of a run of notes
    };
    using PiecePtr = QExplicitlySharedDataPointer<Piece>;
    using Pieces = QVector<PiecePtr>;
    // What the document's parts say of the map.
    struct Layout
    {
        int width = 0;
        int height = 0;
        int signx = 0;
        int signy = 0;
        int offsetx = 0;
        int offsety = 0;
        bool operator==(const Layout &o) const
        {
            return width == o.width && height == o.height && signx == o.signx && signy == o.signy &&
                   offsetx == o.offsetx && offsety == o.offsety;
        }
        bool operator!=(const Layout &o) const { return !(*this == o); }
    };
    // A snapshot but for its pieces.
    struct Shape
    {
        // In UTF-16 code units; -1 when not known (rows held in the pieces
        // of another width).
        int length = 0;
        // Cut along the document's parts: piece 0 is "map:", then come
        // rowpieces pieces of map rows, "note:", the runs of notes and the tail.
        bool parted = false;
        int rowpieces = 0;
        // Made from the snapshot before it by rows added or removed at the
        // top or the bottom, the step between them holding whole units of
        // map rows, each at the place of the grid row it stands for: the
        // rows outside the step are the other snapshot's, moved.
        bool rowsmoved = false;
        Layout layout;
        int runsbegin() const { return rowpieces + 2; }
    };
    // How the pieces of a grid row's map rows, written when the map had
    // another width, stand for the row after columns were added or removed:
    // entry x of the row is entry x - shift of the row they were written
    // for, basewidth cells wide, for x in first .. last, and empty elsewhere.
    struct Frame
    {
        int basewidth = 0;
        int shift = 0;
        int first = 0;
        int last = -1;
    };
    using FramePtr = std::shared_ptr<const Frame>;
    // The frames of every grid row of the snapshot before a step and of the
    // one after it (empty, or null for a row: the pieces are the row's own
    // text), and the columns the step added or removed at the left and the
    // right, with what those removed held (row by row).
    struct Frames
    {
        QVector<FramePtr> before;
        QVector<FramePtr> after;
        int left = 0;
        int right = 0;
        QVector<MapEngine::Edge> removed;
    };
    // The pieces before[] at place at of one snapshot are after[] in the
    // next; a change may carry the frames of the rows instead.
    struct Change
    {
        int at = 0;
        Pieces before;
        Pieces after;
        std::shared_ptr<const Frames> frames;
    };
    // The changes from one snapshot to the next, in order of place (places
    // of the first), none overlapping.
    using Step = QVector<Change>;
    struct Snapshot
    {
        Pieces pieces;
        Shape shape;
    };

    SnapshotStore() = default;
    ~SnapshotStore();
    SnapshotStore(const SnapshotStore &) = delete;
    SnapshotStore &operator=(const SnapshotStore &) = delete;

    // No current snapshot any more.
    void clear();
    // The current snapshot's pieces, every one plain.
    const Pieces &current() const { return _current; }
    // Its text, length UTF-16 code units long.
    QString currenttext(int length) const;
    // Applies a step to the current pieces, forward or back: every piece
    // that comes in is plain, every piece no longer current is compressed.
    void apply(const Step &step, bool forward);
    // The changes from the current pieces to these.
    Step diff(const Pieces &to) const;
    // The changes from one run of pieces to another, placed from at.
    static void difference(const Pieces &from, const Pieces &to, int at, Step &step);

    Snapshot split(const QString &text);
    // Cut along the document's parts when the text has the writer's form,
    // otherwise where its lines say. views: the pieces may be views of utf8.
    Snapshot splitutf8(const QByteArray &utf8, bool views);
    // A piece of the part made of text (or of the UTF-8 at text, bytes
    // long), shared with the current snapshot when it has the same bytes.
    PiecePtr piece(Part part, const QString &text);
    PiecePtr piece(Part part, const char *text, int bytes, const QByteArray &source);
    // The same for a text in UTF-8, which a new piece keeps as it is.
    PiecePtr piece(Part part, const QByteArray &utf8);
    // The piece's text, unpacked if it was not plain.
    const QByteArray &plainof(Piece &piece);
    // Waits for the worker, if it compresses pieces: afterwards every piece's
    // plain and packed may be read.
    void finishpacking() const;
    // The text of a piece of the current snapshot, which may be held
    // compressed (below): unpacked into bytes of its own, the piece left as
    // it is.
    QByteArray textof(const Piece &piece) const;
    // The bytes of a zstd frame the history made of that many bytes, with
    // context (or one of its own when null); blanks should memory have been
    // corrupted, the least harm.
    static QByteArray unpacked(const QByteArray &frame, int bytes, ZSTD_DCtx_s *context);
    // Holds a large current snapshot in less memory: its runs of notes, which
    // an edit of walls never reads, compressed, and its pieces that are views
    // of a text (a file's bytes) given bytes of their own, so that the text
    // can go. Done on a worker; the pieces change when it is done, at an
    // apply (or when finishpacking waits for it). A run read afterwards is
    // unpacked and stays plain. Nothing is done for runs of fewer bytes than
    // minimum.
    void cool(qint64 minimum);

private:
    // A zstd context and the room it compresses into, both made when first
    // needed and kept.
    struct Compressor
    {
        ZSTD_CCtx_s *context = nullptr;
        QByteArray room;
    };

    Snapshot splitparts(const QByteArray &utf8, bool views, const DocumentPieces::Cut &cut);
    void replace(int at, int count, const Pieces &with);
    PiecePtr findpiece(Part part, const char *text, int bytes, quint64 hash) const;
    static void compress(Piece &piece, Compressor &compressor);
    // The zstd frame of the bytes, or null when it does not pay.
    static QByteArray frameof(const char *text, int bytes, Compressor &compressor);
    void pack(const Pieces &leaving);
    void packlater(const Pieces &leaving);
    void unpack(Piece &piece);

    // The pieces of the current snapshot, by hash.
    Pieces _current;
    QMultiHash<quint64, PiecePtr> _byhash;

    Compressor _compressor;
    ZSTD_DCtx_s *_decompressor = nullptr;
    // The batch the worker compresses, with a compressor of its own; the
    // main thread touches neither until it has joined the worker.
    mutable std::thread _packer;
    mutable Pieces _packing;
    Compressor _packercompressor;

    // The pieces cool() hands to its worker, their texts and what it makes
    // of each (a frame, or its own bytes), in the same order.
    struct Cooling
    {
        Pieces pieces;
        QVector<bool> runs;
        QVector<QByteArray> texts;
        QVector<QByteArray> sources;
        QVector<QByteArray> made;
    };
    // Takes what the worker made, when it is done or wait says to wait.
    void adoptcooled(bool wait) const;
    // Waits for the worker that compresses pieces leaving the current snapshot.
    void joinpacker() const;
    mutable std::thread _cooler;
    mutable Cooling _cooling;
    std::atomic<bool> _cooled{false};
    Compressor _coolercompressor;
};
