#pragma once

#include "mapengine.h"
#include "snapshotstore.h"
#include "snapshottext.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

// The undo history of a map: up to MAX_UNDO_COUNT snapshots of its whole
// document text, the oldest first, and the clean flag that tells whether the
// map counts as saved.
//
// A snapshot is held as a list of pieces (SnapshotStore), each a run of
// whole lines of its text: "map:", a few grid rows of map rows at a time,
// "note:", runs of notes, offset, sign and size for a text in the writer's
// form. A new snapshot shares every piece it has in common with the current
// one, so an edit costs the history only the few pieces it changed.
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
    // The same pieces, of which those the history holds compressed, or in
    // rows of another width, are made only when the text's pieces() is asked:
    // on any thread, while the history goes on. owners as above.
    SnapshotText currentsnapshot(QVector<QByteArray> *owners = nullptr);

    bool canundo() const { return _index > 1; }
    bool canredo() const { return _undocount > 0; }
    bool commited() const { return _commited; }
    // Bytes the history holds in memory: its pieces, plain or compressed,
    // and the bookkeeping, each shared piece counted once.
    qint64 bytesheld() const;
    // A snapshot written or read whole whose notes take this many bytes or
    // more is held in less memory: its runs of notes compressed, its pieces
    // of a file's bytes copied so that the bytes can go (SnapshotStore::cool).
    static constexpr qint64 COOL_BYTES = qint64(16) << 20;
    void setcoolbytes(qint64 bytes) { _coolbytes = bytes; }

signals:
    void changed(bool canundo, bool canredo);

private:
    using Part = SnapshotStore::Part;
    using Piece = SnapshotStore::Piece;
    using PiecePtr = SnapshotStore::PiecePtr;
    using Pieces = SnapshotStore::Pieces;
    using Layout = SnapshotStore::Layout;
    using Shape = SnapshotStore::Shape;
    // Only the current snapshot is held whole; the others are the steps
    // between them, so that an edit or an Undo costs the history the pieces
    // it changes, not a list of all.
    using Change = SnapshotStore::Change;
    using Step = SnapshotStore::Step;
    using Snapshot = SnapshotStore::Snapshot;
    using Frame = SnapshotStore::Frame;
    using FramePtr = SnapshotStore::FramePtr;
    using Frames = SnapshotStore::Frames;
    using Edge = MapEngine::Edge;

    // Applies a step to the current pieces and the rows' frames.
    void apply(const Step &step, bool forward);
    // --- Columns added or removed on a map whose rows are cut into segments:
    // the snapshot keeps the pieces of every row as they were and notes how
    // each stands for its row now (a frame), so that neither the snapshot
    // nor going back to the one before writes or reads the rows. A row gets
    // its own pieces again when an edit sets it; a text is written from the
    // frames when one is asked for.
    // Whether a grid row's pieces are held in another width.
    bool framed() const;
    // The step of a resize that added or removed columns only, and of the
    // rows set since; false, nothing made, when it cannot be one.
    bool columnstep(const MapEngine &map, const MapEngine::Resize &resize, const Shape &current,
                    const QVector<MapEngine::RowSpan> &set, Step *step);
    // The entries of grid row unit of a snapshot width cells wide from its
    // pieces and frame (null: their own); false for pieces not so made.
    bool readunit(const PiecePtr *pieces, const FramePtr &frame, int width, bool last,
                  Edge *entries);
    // The frames a step carries, if any.
    static const Frames *framesof(const Step &step);
    // Back or forth over a step that added or removed columns: whether the
    // map gets the other snapshot by adding or removing them back or again.
    static bool movedcolumns(const Shape &from, const Shape &to, int by, const Frames &columns);
    // The step that replaces every current piece by these, and the frames.
    Step replacement(const Pieces &pieces);
    // The grid row whose map rows place holds in the current snapshot, on a
    // map whose rows are cut into segments; -1 for any other place.
    int unitat(int place) const;
    // The change that gives every row framed now its own pieces, as the map
    // has them.
    Step ownrows(const MapEngine &map);

    // Cuts the text initutf8 was given into the first snapshot's pieces.
    void settle();
    QString currenttext();
    // The step from the current snapshot to that of map, made where the
    // map's logs tell what changed since the versions the history remembers.
    Step stepto(const MapEngine &map, Shape *shape);
    Snapshot wholesnapshot(const MapEngine &map);
    // The unit of map rows grid row y lies in, where its pieces begin, its
    // pieces as the map has them (incurrent: the current snapshot has them
    // at that place, maybe changed) and those of every unit.
    static int unitof(const MapEngine &map, int y);
    static int placeof(const MapEngine &map, int unit);
    Pieces unitpieces(const MapEngine &map, int unit, bool incurrent);
    Pieces allrows(const MapEngine &map);
    // The pieces of the map rows of a grid row set in the span only: the
    // segments before the span are the current ones, and so are those after
    // it from where the lines fold as they did.
    Pieces spanpieces(const MapEngine &map, const MapEngine::RowSpan &span);
    Step rowchanges(const MapEngine &map, const QVector<MapEngine::RowSpan> &rows);
    // After a resize of the map at the current snapshot: whether the pieces
    // of the rows it kept can be taken as they are, and the row pieces of
    // the map then (set: the grid rows set since the resize).
    static bool keepsrows(const MapEngine &map, const MapEngine::Resize &resize,
                          const Shape &current);
    // False, changes untouched, when the resize kept no row.
    bool resizedrows(const MapEngine &map, const MapEngine::Resize &resize, const Shape &current,
                     const QVector<MapEngine::RowSpan> &set, Step *changes);
    Pieces runsof(const MapEngine &map, const QVector<DocumentPieces::NoteKey> &keys);
    Step runchanges(const MapEngine &map, const QStringList &changed);
    // Puts map in the state of the snapshot one step away (by -1 or +1).
    bool restore(MapEngine &map, int by, QString *error);
    // Only the pieces that differ, when map holds the current snapshot.
    // to: the snapshot gone to; top and bottom: the rows it has more (or
    // fewer) than the map at either end, when the step moved its rows.
    // columns: the step added or removed columns (forward), which the map
    // then adds or removes back or again.
    bool restoreparts(MapEngine &map, const Step &step, bool forward, const Shape &to, int top,
                      int bottom, const Frames *columns);
    static bool movedrows(const Shape &from, const Shape &to, int by, int *top, int *bottom);
    // The notes of runs coming in place of runs leaving (their UTF-8, in
    // order) as the keys to take out of the table and the notes to store.
    static bool notechanges(const MapEngine &map, const QVector<QByteArray> &leaving,
                            const QVector<QByteArray> &coming, QStringList *removed,
                            QHash<QString, Note> *stored);
    // Steps by one (-1 back, +1 forward) and puts map in that state.
    bool step(MapEngine &map, int by, QString *error);
    // The map holds the current snapshot at these versions (0: not known).
    void sync(const MapEngine &map);
    // Records a snapshot, the current one changed by step, as the new
    // current one; drops what could be redone.
    void push(const Shape &shape, Step step);

    // The shapes of the snapshots held, the oldest first, and the steps
    // between them.
    QVector<Shape> _shapes;
    QVector<Step> _steps;
    // The text of the only snapshot while it is not cut yet; it then has
    // no pieces.
    QByteArray _uncut;
    int _index = 0;
    int _undocount = 0;
    bool _commited = true;

    // The pieces of the current snapshot (_index - 1).
    SnapshotStore _store;
    // The map's versions at which it holds the current snapshot; 0 when
    // not known.
    quint64 _gridversion = 0;
    quint64 _noteversion = 0;
    // How its note keys become view coordinates then (MapEngine::keyoffsetx).
    qint64 _keyoffsetx = 0;
    qint64 _keyoffsety = 0;
    // What initutf8 said of the map, for the cut.
    Layout _uncutlayout;
    qint64 _coolbytes = COOL_BYTES;
    // The frames of the current snapshot's grid rows; empty when none has one.
    QVector<FramePtr> _frames;
};
