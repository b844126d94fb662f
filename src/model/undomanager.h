#pragma once

#include "documentpieces.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSharedData>
#include <QString>
#include <QVector>

#include <memory>

class MapEngine;
struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

// The undo history of a map: up to MAX_UNDO_COUNT snapshots of its whole
// document text, the oldest first, and the clean flag that tells whether the
// map counts as saved.
//
// A snapshot is held as a list of pieces, each a run of whole lines of its
// text in UTF-8 (lone surrogates kept as three-byte sequences, so that any
// text comes back as it went in). A text in the writer's form is cut along
// its parts (DocumentPieces): "map:", a few grid rows of map rows at a time,
// "note:", runs of notes, offset, sign and size; any other text where its
// own lines say. A new snapshot shares every piece it has in common with
// the current one, so an edit costs the history only the few pieces it
// changed. The pieces of the current snapshot are kept plain, the others
// compressed (zstd) when that pays.
//
// Snapshots of a map (save(map), undo(map)) cost what the edit touched: the
// map logs the grid rows and the notes set since a version, and the history
// remembers the versions at which the map held its current snapshot. A new
// snapshot writes only the pieces of the rows and runs of notes set since;
// going back to one reads only the pieces that differ from the current one
// into the map. Whatever the history cannot tell that way (a resize, new
// signs or offsets, a map it did not see) is written or read whole.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_UNDO_COUNT = 128;

    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    void clear();
    // Starts a new history whose only snapshot is data; clean afterwards.
    void init(const QString &data);
    // The same for the text of map.
    void init(const MapEngine &map);
    // The same for the text of map whose UTF-8 (the writer's text of map to
    // the letter, as a file in this program's form) is utf8; cut when the
    // history is first used.
    void initutf8(const QByteArray &utf8, const MapEngine &map);
    // The same for the text whose UTF-8 is utf8 (valid UTF-8), without
    // making the text: the pieces are the very ones init would make. They are
    // cut when the history is first used, not here: a large map opens and
    // paints before its history is needed.
    void initutf8(const QByteArray &utf8);
    // Records obj as the new current snapshot; drops what could be redone.
    void save(const QString &obj);
    // The same for the text of map, as it is now.
    void save(const MapEngine &map);
    // Step back or forward and put map in the state of the snapshot that is
    // then current; map must be the one whose snapshots these are. False,
    // with nothing changed (map, history) and error saying why, when the
    // snapshot cannot be read back; false without error when they cannot act.
    bool undo(MapEngine &map, QString *error = nullptr);
    bool redo(MapEngine &map, QString *error = nullptr);
    // Step back or forward and return the snapshot that is now current. When
    // they cannot act they change nothing, emit nothing and return the
    // current snapshot.
    QString undo();
    QString redo();
    // Marks the history clean; emits nothing.
    void commit();
    // Marks the history not clean and emits changed: the current snapshot
    // holds changes no file has (a restored recovery copy).
    void uncommit();
    // The current snapshot as its pieces of UTF-8, in order: joined, they are
    // its text. They share their data, so taking them costs a count per
    // piece and no copy. Some pieces may lie in a text the history was
    // started from (a file's bytes): owners then gets those texts, and the
    // pieces stay valid as long as the caller keeps owners, whatever the
    // history does next; without owners, such pieces are copied.
    // While changed is being emitted by undo or redo they are still the old ones.
    QVector<QByteArray> currentpieces(QVector<QByteArray> *owners = nullptr);

    bool canundo() const { return _index > 1; }
    bool canredo() const { return _undocount > 0; }
    bool commited() const { return _commited; }
    // Bytes the history holds in memory: its pieces, plain or compressed,
    // and the bookkeeping, each shared piece counted once.
    qint64 bytesheld() const;

signals:
    void changed(bool canundo, bool canredo);

private:
    struct Piece : QSharedData
    {
        QByteArray plain;  // the UTF-8 text, while the piece is in the current snapshot
        QByteArray source; // the text plain lies in, when plain is only a view of it
        QByteArray packed; // zstd frame of the same bytes, once the piece has left it
        int bytes = 0;     // length of the UTF-8 text
        int length = 0;    // in UTF-16 code units
        quint64 hash = 0;  // of the UTF-8 text, to find the same piece again
        int incurrent = 0; // places it takes in the current snapshot
        DocumentPieces::NoteKey first; // of a run of notes
    };
    // A counted pointer of one word: a snapshot lists thousands of pieces.
    using PiecePtr = QExplicitlySharedDataPointer<Piece>;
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
            return width == o.width && height == o.height && signx == o.signx &&
                   signy == o.signy && offsetx == o.offsetx && offsety == o.offsety;
        }
        bool operator!=(const Layout &o) const { return !(*this == o); }
    };
    struct Snapshot
    {
        QVector<PiecePtr> pieces;
        int length = 0;
        bool used = false;
        // Cut along the document's parts: pieces[0] is "map:", then come
        // rowpieces pieces of map rows, "note:", the runs of notes and the tail.
        bool parted = false;
        int rowpieces = 0;
        Layout layout;
        int runsbegin() const { return rowpieces + 2; }
        int runsend() const { return pieces.size() - 1; }
    };

    // Cuts the text initutf8 was given into the first snapshot's pieces.
    void settle();
    // Makes slot i the current snapshot and returns its text.
    QString makecurrent(int i);
    QString text(const Snapshot &snapshot);
    // Pieces becomes the current snapshot: every piece of it is plain, and
    // every piece of the snapshot that was current but is no longer is
    // compressed. Only the places where the two differ are looked at.
    void setcurrent(const QVector<PiecePtr> &pieces);
    void setcurrentrange(const QVector<PiecePtr> &before, int from, int to,
                         const QVector<PiecePtr> &after, int afterfrom, int afterto);
    Snapshot split(const QString &text);
    // Cut along the document's parts when the text has the writer's form,
    // otherwise where its lines say. views: the pieces may be views of utf8.
    Snapshot splitutf8(const QByteArray &utf8, bool views);
    Snapshot splitparts(const QByteArray &utf8, bool views, const DocumentPieces::Cut &cut);
    // The pieces of a piece made of text (or of the UTF-8 at text, bytes
    // long), shared with the current snapshot when it has the same bytes.
    PiecePtr piece(const QString &text);
    PiecePtr piece(const char *text, int bytes, const QByteArray &source);
    // The snapshot of map, made from the current one where the map's logs
    // tell what changed since the versions the history remembers.
    Snapshot snapshotof(const MapEngine &map);
    void rowpieces(const MapEngine &map, Snapshot &next, bool reuse);
    void runpieces(const MapEngine &map, Snapshot &next, bool reuse);
    // The runs of notes of current with the changes to the notes at these
    // view keys (in order) made in them.
    QVector<PiecePtr> editruns(const MapEngine &map, const QVector<PiecePtr> &runs,
                               const QVector<DocumentPieces::NoteKey> &changed);
    // Puts map in the state of snapshot to, from the state of from, which
    // is the current one.
    bool restore(MapEngine &map, int from, int to, QString *error);
    // Only the pieces that differ, when map holds from just so.
    bool restoreparts(MapEngine &map, const Snapshot &from, const Snapshot &to);
    // Steps by one (-1 back, +1 forward) and puts map in that state.
    bool step(MapEngine &map, int by, QString *error);
    // The map holds the current snapshot at these versions (0: not known).
    void sync(const MapEngine &map);
    // Records snapshot as the new current one; drops what could be redone.
    void push(Snapshot snapshot);
    PiecePtr findpiece(const char *text, int bytes, quint64 hash) const;
    void pack(Piece &piece);
    void unpack(Piece &piece);
    // The piece's text, unpacked if it was not plain.
    const QByteArray &plainof(Piece &piece);

    QVector<Snapshot> _undo; // MAX_UNDO_COUNT slots
    // The text of the only snapshot while it is not cut yet; slot 0 is then
    // used but has no pieces.
    QByteArray _uncut;
    int _index = 0;
    int _undocount = 0;
    bool _commited = true;

    // The pieces of the current snapshot (slot _index - 1), by hash.
    QVector<PiecePtr> _current;
    QMultiHash<quint64, PiecePtr> _byhash;
    // The map's versions at which it holds the current snapshot; 0 when
    // not known.
    quint64 _gridversion = 0;
    quint64 _noteversion = 0;
    // What initutf8 said of the map, for the cut.
    Layout _uncutlayout;

    ZSTD_CCtx_s *_compressor = nullptr;
    ZSTD_DCtx_s *_decompressor = nullptr;
};
