#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

// The undo history of the current map: up to MAX_UNDO_COUNT snapshots of its
// whole document text, the oldest first, and the clean flag that tells
// whether the map counts as saved.
//
// A snapshot is held as a list of pieces, each a run of whole lines. A new
// snapshot shares every piece it has in common with the current one, so an
// edit costs the history only the few pieces it changed, and pieces are kept
// compressed (zstd) when that pays. The current snapshot is also kept whole,
// so stepping to a neighbour copies the shared pieces from it and unpacks
// only the others. What goes in comes back character for character.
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
    // Records obj as the new current snapshot; drops what could be redone.
    void save(const QString &obj);
    // Step back or forward and return the snapshot that is now current. When
    // they cannot act they change nothing, emit nothing and return the
    // current snapshot.
    QString undo();
    QString redo();
    // Marks the history clean; emits nothing.
    void commit();

    bool canundo() const { return _index > 1; }
    bool canredo() const { return _undocount > 0; }
    bool commited() const { return _commited; }
    // Bytes the history holds in memory: its pieces, the current snapshot in
    // full and the bookkeeping, each shared piece counted once.
    qint64 bytesheld() const;

signals:
    void changed(bool canundo, bool canredo);

private:
    struct Piece
    {
        QByteArray data; // the UTF-16 text, zstd-compressed when compressed
        int length = 0;  // in UTF-16 code units
        bool compressed = false;
        quint64 hash = 0; // of the text, to find the same piece again
    };
    using PiecePtr = std::shared_ptr<const Piece>;
    struct Snapshot
    {
        QVector<PiecePtr> pieces;
        int length = 0;
        bool used = false;
    };

    // Makes slot i the current snapshot, rebuilt from its pieces, and returns it.
    QString makecurrent(int i);
    // Remembers text as the current snapshot, made of pieces.
    void setcurrent(const QString &text, const QVector<PiecePtr> &pieces);
    Snapshot split(const QString &text);
    PiecePtr findpiece(const QChar *text, int length, quint64 hash) const;
    PiecePtr makepiece(const QChar *text, int length, quint64 hash);
    void unpack(const Piece &piece, QChar *out);

    QVector<Snapshot> _undo; // MAX_UNDO_COUNT slots
    int _index = 0;
    int _undocount = 0;
    bool _commited = true;

    // The current snapshot (slot _index - 1) whole, and where its pieces lie in it.
    QString _current;
    QHash<const Piece *, int> _offsets;
    QMultiHash<quint64, PiecePtr> _byhash;

    ZSTD_CCtx_s *_compressor = nullptr;
    ZSTD_DCtx_s *_decompressor = nullptr;
};

// The process-wide history, made once by the main window.
UndoManager *undomanager();
void setundomanager(std::unique_ptr<UndoManager> manager);
