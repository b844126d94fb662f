#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSharedData>
#include <QString>
#include <QVector>

#include <memory>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

// The undo history of the current map: up to MAX_UNDO_COUNT snapshots of its
// whole document text, the oldest first, and the clean flag that tells
// whether the map counts as saved.
//
// A snapshot is held as a list of pieces, each a run of whole lines of its
// text in UTF-8 (lone surrogates kept as three-byte sequences, so that any
// text comes back as it went in). A new snapshot shares every piece it has
// in common with the current one, so an edit costs the history only the few
// pieces it changed. The pieces of the current snapshot are kept plain, the
// others compressed (zstd) when that pays: stepping to a neighbour unpacks
// only the pieces the two do not share, and the text is made back into
// UTF-16 only when Undo or Redo hands it out.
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
    // The same for the text whose UTF-8 is utf8 (valid UTF-8), without
    // making the text: the pieces are the very ones init would make. They are
    // cut when the history is first used, not here: a large map opens and
    // paints before its history is needed.
    void initutf8(const QByteArray &utf8);
    // Records obj as the new current snapshot; drops what could be redone.
    void save(const QString &obj);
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
        quint64 mark = 0;  // the last snapshot change that found it current
    };
    // A counted pointer of one word: a snapshot lists hundreds of pieces.
    using PiecePtr = QExplicitlySharedDataPointer<Piece>;
    struct Snapshot
    {
        QVector<PiecePtr> pieces;
        int length = 0;
        bool used = false;
    };

    // Cuts the text initutf8 was given into the first snapshot's pieces.
    void settle();
    // Makes slot i the current snapshot and returns its text.
    QString makecurrent(int i);
    QString text(const Snapshot &snapshot) const;
    // Pieces becomes the current snapshot: every piece of it is plain, and
    // every piece of the snapshot that was current but is no longer is
    // compressed.
    void setcurrent(const QVector<PiecePtr> &pieces);
    Snapshot split(const QString &text);
    Snapshot splitutf8(const QByteArray &utf8);
    // Records snapshot as the new current one; drops what could be redone.
    void push(Snapshot snapshot);
    PiecePtr findpiece(const char *text, int bytes, quint64 hash) const;
    void pack(Piece &piece);
    void unpack(Piece &piece);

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
    quint64 _mark = 0;

    ZSTD_CCtx_s *_compressor = nullptr;
    ZSTD_DCtx_s *_decompressor = nullptr;
};
