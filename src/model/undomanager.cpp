/*
 * Keeps an undo history as the pieces of the current snapshot and the steps of replaced pieces
 * between neighbours. _index counts the current snapshot from 1, and _steps.at(i) leads from
 * _shapes.at(i) to _shapes.at(i + 1). A save builds a step from a text or from a map's change
 * logs, and push() applies it. Undo and redo apply a step backward or forward, and either return
 * the text or patch a map in place, loading the whole text where patching is not possible. A text
 * given uncut is split by settle() before the next save, undo, redo or snapshot.
 */
#include "undomanager.h"

#include "canonicalmapreader.h"
#include "mapengine.h"
#include "noteruns.h"
#include "piecetext.h"
#include "validutf8.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>

using DocumentPieces::NoteKey;
using NoteRuns::ChangedNote;

namespace {

// The text of a piece's UTF-8 as the history writes it.
QString decoded(const QByteArray &utf8)
{
    // UTF-8 never decodes to more UTF-16 units than it has bytes (two bytes can give one unit,
    // four bytes two), so utf8.size() is room enough. A negative result of decodeutf8() gives an
    // empty text.
    QString text(utf8.size(), Qt::Uninitialized);
    text.truncate(std::max(0, decodeutf8(utf8.constData(), utf8.size(), text.data())));
    return text;
}

} // namespace

UndoManager::UndoManager(QObject *parent) : QObject(parent)
{
    clear();
}

UndoManager::~UndoManager() = default;

void UndoManager::clear()
{
    _store.clear();
    _shapes.clear();
    _steps.clear();
    _index = 0;
    _undocount = 0;
    _commited = true;
    _uncut = QByteArray();
    // Zero stands for no map known to hold the current snapshot; restore() then goes by the whole
    // text.
    _gridversion = 0;
    _noteversion = 0;
    _frames.clear();
    emit changed(false, false);
}

void UndoManager::init(const QString &data)
{
    clear();
    save(data);
    // push() clears the flag on the way through save(), so it is set only afterwards: a document
    // just loaded counts as committed.
    _commited = true;
}

void UndoManager::init(const MapEngine &map)
{
    clear();
    save(map);
    _commited = true;
}

// Puts an empty shape and an empty step in the place of the first snapshot and keeps the text as
// it came, so that the work of splitting it waits until settle(). The text is stored after
// clear(), which would drop it.
void UndoManager::initutf8(const QByteArray &utf8)
{
    clear();
    push(Shape(), Step());
    _uncut = utf8;
    _commited = true;
}

void UndoManager::initutf8(const QByteArray &utf8, const MapEngine &map)
{
    initutf8(utf8);
    sync(map);
    // settle() compares this with the layout found in the text: the versions sync() has just
    // recorded are worth keeping only if the two agree.
    _uncutlayout = {map.width(), map.height(),  map.signx(),
                    map.signy(), map.offsetx(), map.offsety()};
}

void UndoManager::settle()
{
    if (_uncut.isNull())
        return;
    // Taking the text leaves _uncut null, so every later call returns at the top until another
    // text is given uncut.
    Snapshot snapshot = _store.splitutf8(std::exchange(_uncut, QByteArray()), true);
    // The map the history was started for holds this text only if the text
    // says what the map is.
    if (!snapshot.shape.parted || snapshot.shape.layout != _uncutlayout)
        _gridversion = _noteversion = 0;
    // initutf8() pushed an empty step, so the store holds no pieces yet and these go in at place 0
    // with nothing taken out. The placeholder shape is replaced as well. It is at 0 because it is
    // still the only one: both forms of save() settle before they push.
    apply({Change{0, Pieces(), snapshot.pieces}}, true);
    _shapes[0] = snapshot.shape;
    _store.cool(_coolbytes);
}

void UndoManager::save(const QString &obj)
{
    settle();
    Snapshot snapshot = _store.split(obj);
    // While rows are framed, the current pieces are not the text of those rows, so comparing them
    // with pieces of new text would tell nothing; replacement() swaps the whole list instead.
    push(snapshot.shape, framed() ? replacement(snapshot.pieces) : _store.diff(snapshot.pieces));
    _gridversion = _noteversion = 0;
}

void UndoManager::save(const MapEngine &map)
{
    settle();
    Shape shape;
    // stepto() reads the snapshot being left through _index and the store, so it has to run before
    // push(). sync() follows, so that the next save asks the map's logs only for what changes
    // after this one.
    Step step = stepto(map, &shape);
    push(shape, std::move(step));
    sync(map);
}

// Records the map's state as that of the current snapshot, so it may be called only when the two
// hold the same. stepto() asks the logs from these versions on, and restore() patches a map only
// while it still shows them.
void UndoManager::sync(const MapEngine &map)
{
    _gridversion = map.gridversion();
    _noteversion = map.noteversion();
    _keyoffsetx = map.keyoffsetx();
    _keyoffsety = map.keyoffsety();
}

void UndoManager::push(const Shape &shape, Step step)
{
    // Later saves overwrite the undone snapshots, so they cannot come back.
    _shapes.resize(_index);
    // A history of n snapshots has n - 1 steps between them; the max covers the empty history,
    // where _index is 0.
    _steps.resize(std::max(0, _index - 1));
    if (_index >= MAX_UNDO_COUNT) {
        // Full: the oldest snapshot makes room for the new one.
        _shapes.removeFirst();
        // The step out of the oldest snapshot goes with it, so that _steps.at(i) still joins
        // _shapes.at(i) and the one after it.
        _steps.removeFirst();
        --_index;
    }
    // A snapshot written whole, or most of it, is held in less memory.
    qint64 coming = 0;
    for (const Change &change : qAsConst(step))
        for (const PiecePtr &piece : change.after)
            coming += piece->bytes;
    // Applied before the step is moved into the history below, which leaves it empty.
    apply(step, true);
    if (coming >= _coolbytes)
        _store.cool(_coolbytes);
    // The first snapshot has none before it: its step fills the store but is not kept, as there is
    // nothing to go back to.
    if (_index > 0)
        _steps.append(std::move(step));
    _shapes.append(shape);
    ++_index;
    _undocount = 0;
    _commited = false;
    emit changed(canundo(), canredo());
}

QString UndoManager::undo()
{
    settle();
    if (canundo()) {
        // At _index 3 this is step 1, which leads from the second snapshot to the third and is
        // applied backward here. redo() takes the step at _index - 1, the one that leads on from
        // the current snapshot.
        apply(_steps.at(_index - 2), false);
        --_index;
        ++_undocount;
        _commited = false;
        // Only a text is returned and no map is changed along with it, so no map is known to hold
        // this snapshot.
        _gridversion = _noteversion = 0;
        emit changed(canundo(), canredo());
    }
    return currenttext();
}

QString UndoManager::redo()
{
    settle();
    if (canredo()) {
        apply(_steps.at(_index - 1), true);
        ++_index;
        --_undocount;
        _commited = false;
        _gridversion = _noteversion = 0;
        emit changed(canundo(), canredo());
    }
    return currenttext();
}

bool UndoManager::undo(MapEngine &map, QString *error)
{
    settle();
    return canundo() && step(map, -1, error);
}

bool UndoManager::redo(MapEngine &map, QString *error)
{
    settle();
    return canredo() && step(map, 1, error);
}

bool UndoManager::step(MapEngine &map, int by, QString *error)
{
    // restore() takes _index as the snapshot being left, so it moves only after success, and a
    // failure leaves index, counts and flag as they were. With by = -1 for undo, _undocount goes
    // up by one. sync() comes after, to record the versions the map has once it is patched or
    // loaded.
    if (!restore(map, by, error))
        return false;
    _index += by;
    _undocount -= by;
    _commited = false;
    sync(map);
    emit changed(canundo(), canredo());
    return true;
}

void UndoManager::commit()
{
    // Holds until the next save, undo or redo that changes the snapshot, or until uncommit().
    _commited = true;
}

QVector<QByteArray> UndoManager::currentpieces(QVector<QByteArray> *owners)
{
    return currentsnapshot(owners).pieces();
}

SnapshotText UndoManager::currentsnapshot(QVector<QByteArray> *owners)
{
    settle();
    const Pieces &current = _store.current();
    // A piece's bytes, its text's kept alive by owners when it is a view.
    const auto bytesof = [owners](const Piece &piece) {
        // A piece without a source has its own bytes, and sharing them is enough.
        if (piece.source.isNull())
            return piece.plain;
        // A piece with a source is a view into that larger text. Without owners to keep the text
        // alive the bytes are copied, since the view could outlast them.
        if (!owners)
            return QByteArray(piece.plain.constData(), piece.plain.size());
        // Texts are compared by address, so one that many pieces view is added once.
        if (!std::any_of(owners->cbegin(), owners->cend(), [&](const QByteArray &owner) {
                return owner.constData() == piece.source.constData();
            }))
            owners->append(piece.source);
        return piece.plain;
    };
    QVector<QByteArray> pieces;
    QVector<SnapshotText::PackedPiece> packed;
    QVector<SnapshotText::FramedRow> rows;
    pieces.reserve(current.size());
    const bool rowsframed = framed();
    for (int i = 0; i < current.size(); ++i) {
        const Piece &piece = *current.at(i);
        const int unit = rowsframed ? unitat(i) : -1;
        if (unit >= 0 && _frames.at(unit)) {
            // A framed row's pieces, all of them at its first place.
            const Shape &shape = _shapes.at(_index - 1);
            const bool last = unit == shape.layout.height;
            // The width the pieces were written for decides how many are held, not the map's
            // present width. With 3 segments a row above the last has 6 pieces, and all of them go
            // behind one null piece.
            const int count =
                (last ? 1 : 2) * DocumentPieces::segmentsperrow(_frames.at(unit)->basewidth);
            SnapshotText::FramedRow row{
                pieces.size(), {}, *_frames.at(unit), shape.layout.width, last};
            for (int k = 0; k < count; ++k)
                row.held.append(bytesof(*current.at(i + k)));
            rows.append(row);
            pieces.append(QByteArray());
            // The loop's own ++i takes the last step, so the next piece looked at is the first
            // after this row.
            i += count - 1;
        } else if (piece.plain.isNull()) {
            // A run of notes held compressed.
            packed.append({pieces.size(), piece.packed, piece.bytes});
            pieces.append(QByteArray());
        } else {
            pieces.append(bytesof(piece));
        }
    }
    return SnapshotText(pieces, packed, rows);
}

void UndoManager::uncommit()
{
    _commited = false;
    emit changed(canundo(), canredo());
}

QString UndoManager::currenttext()
{
    if (_index == 0)
        return QString();
    // Framed rows have to be written at their present width and packed pieces unpacked, which
    // currentpieces() does. With neither, the lengths of the pieces add up to that of the text,
    // and the store is given the sum.
    if (framed() || std::any_of(_store.current().cbegin(), _store.current().cend(),
                                [](const PiecePtr &piece) { return piece->plain.isNull(); }))
        return decoded(currentpieces().toList().join());
    int length = 0;
    for (const PiecePtr &piece : qAsConst(_store.current()))
        length += piece->length;
    return _store.currenttext(length);
}

UndoManager::Step UndoManager::replacement(const Pieces &pieces)
{
    // frames->after stays empty, since none of the new pieces is framed. frames->before keeps the
    // present frames, without which the old pieces could not be read on the way back.
    auto frames = std::make_shared<Frames>();
    frames->before = _frames;
    return {{0, _store.current(), pieces, frames}};
}

int UndoManager::unitat(int place) const
{
    const Shape &shape = _shapes.at(_index - 1);
    const int segments = DocumentPieces::segmentsperrow(shape.layout.width);
    if (!shape.parted || segments == 0 || place < 1 || place > shape.rowpieces)
        return -1;
    // Place 0 is the header, so the rows begin at place 1. With 3 segments a grid row takes 6
    // places: 1 to 6 give row 0, and 7 gives row 1. The last row, number height, has horizontal
    // edges only and takes 3.
    return std::min((place - 1) / (2 * segments), shape.layout.height);
}

qint64 UndoManager::bytesheld() const
{
    // The pieces' texts are read below.
    _store.finishpacking();
    // Steps and the current snapshot share pieces, and pieces share sources. Both are counted
    // once, by address; otherwise a piece that one step brings in and the next takes out would
    // count twice.
    QSet<const Piece *> counted;
    QSet<const char *> sources;
    qint64 total = 0;
    const auto count = [&](const Pieces &pieces) {
        total += pieces.capacity() * qint64(sizeof(PiecePtr));
        for (const PiecePtr &piece : pieces) {
            if (counted.contains(piece.data()))
                continue;
            counted.insert(piece.data());
            // A view's plain has no capacity of its own: its text counts once.
            total += piece->plain.capacity() + piece->packed.capacity() + qint64(sizeof(Piece));
            if (!piece->source.isNull() && !sources.contains(piece->source.constData())) {
                sources.insert(piece->source.constData());
                total += piece->source.capacity();
            }
        }
    };
    count(_store.current());
    for (const Step &step : _steps) {
        total += step.capacity() * qint64(sizeof(Change));
        for (const Change &change : step) {
            count(change.before);
            count(change.after);
            if (change.frames)
                total += qint64(sizeof(Frames)) +
                         (change.frames->before.capacity() + change.frames->after.capacity()) *
                             qint64(sizeof(FramePtr)) +
                         change.frames->removed.capacity() * qint64(sizeof(Edge));
        }
    }
    total += _frames.capacity() * qint64(sizeof(FramePtr));
    // A hash entry per piece of the current snapshot.
    return total + _shapes.capacity() * qint64(sizeof(Shape)) + _uncut.capacity() +
           qint64(_store.current().size()) * 32;
}

// --- Snapshots of a map, piece by piece

UndoManager::Snapshot UndoManager::wholesnapshot(const MapEngine &map)
{
    Snapshot whole;
    Shape &shape = whole.shape;
    shape.parted = true;
    shape.layout = {map.width(), map.height(),  map.signx(),
                    map.signy(), map.offsetx(), map.offsety()};
    shape.rowpieces = DocumentPieces::rowpiececount(map.width(), map.height());
    // The order is fixed: header, rows, notes line, runs, tail. unitat(), stepto() and
    // restoreparts() find the parts by place, so one piece more or less ahead of the runs would
    // shift what they read.
    whole.pieces.append(_store.piece(Part::Header, DocumentPieces::header()));
    whole.pieces += allrows(map);
    const Pieces runs = runsof(map, DocumentPieces::writtenkeys(map));
    whole.pieces.append(_store.piece(Part::NotesLine, DocumentPieces::notesline(!runs.isEmpty())));
    whole.pieces += runs;
    whole.pieces.append(_store.piece(Part::Tail, DocumentPieces::tail(map)));
    for (const PiecePtr &p : qAsConst(whole.pieces))
        shape.length += p->length;
    return whole;
}

UndoManager::Step UndoManager::stepto(const MapEngine &map, Shape *shape)
{
    // Null when there is no snapshot yet or its text was not cut into these parts. There is
    // nothing to compare part by part then, and the map is written whole below.
    const Shape *current =
        _index > 0 && _shapes.at(_index - 1).parted ? &_shapes.at(_index - 1) : nullptr;
    const Layout layout = {map.width(), map.height(),  map.signx(),
                           map.signy(), map.offsetx(), map.offsety()};
    // rows and notes stay unset when the logs cannot tell what changed. An empty list is
    // different: it says that nothing did.
    std::optional<QVector<MapEngine::RowSpan>> rows;
    std::optional<MapEngine::Resize> resized;
    std::optional<QStringList> notes;
    // Columns added or removed on a map whose rows are cut into segments.
    bool columns = false;
    if (current && _gridversion != 0 && current->layout.width == layout.width &&
        current->layout.height == layout.height) {
        rows = map.rowspanssince(_gridversion);
    } else if (current && (resized = map.resizedfrom(_gridversion))) {
        columns = resized->top == 0 && resized->bottom == 0 &&
                  DocumentPieces::segmentsperrow(map.width()) > 0;
        if (columns || (!framed() && keepsrows(map, *resized, *current)))
            rows = map.rowspanssince(resized->after);
    }
    // The notes' view coordinates follow their keys as they did: the notes
    // part changes only by the notes set since, also after a resize.
    if (current && _noteversion != 0 && current->layout.signx == layout.signx &&
        current->layout.signy == layout.signy && _keyoffsetx == map.keyoffsetx() &&
        _keyoffsety == map.keyoffsety())
        notes = map.notessetsince(_noteversion);
    if (!rows && !notes) {
        const Snapshot whole = wholesnapshot(map);
        *shape = whole.shape;
        return framed() ? replacement(whole.pieces) : _store.diff(whole.pieces);
    }
    // Only the parts the logs cannot tell are written whole.
    shape->parted = true;
    shape->layout = layout;
    shape->rowpieces = DocumentPieces::rowpiececount(map.width(), map.height());
    // The places in a step are those of the snapshot before it, in rising order: rows, notes line,
    // runs, tail. restoreparts() adds up what earlier changes added or took, so a change appended
    // out of order would be read at the wrong place.
    Step step;
    bool framedrows = false;
    if (rows && columns && columnstep(map, *resized, *current, *rows, &step))
        framedrows = true;
    else if (rows && resized && !columns && resizedrows(map, *resized, *current, *rows, &step))
        shape->rowsmoved = true;
    else if (rows && !resized)
        step = rowchanges(map, *rows);
    else if (framed())
        step = ownrows(map);
    else
        SnapshotStore::difference(_store.current().mid(1, current->rowpieces), allrows(map), 1,
                                  step);
    const int runsbegin = current->runsbegin();
    const int runsend = _store.current().size() - 1;
    Step runs;
    // Starts from the old number of runs and follows the changes, because the notes line depends
    // on whether any run is left: one run replaced by none gives 0.
    int runcount = runsend - runsbegin;
    if (notes) {
        runs = runchanges(map, *notes);
        for (const Change &change : qAsConst(runs))
            runcount += change.after.size() - change.before.size();
    } else {
        // Without a log all runs are written again, and the comparison keeps only those that
        // differ in the step.
        const Pieces fresh = runsof(map, DocumentPieces::writtenkeys(map));
        SnapshotStore::difference(_store.current().mid(runsbegin, runsend - runsbegin), fresh,
                                  runsbegin, runs);
        runcount = fresh.size();
    }
    const PiecePtr line = _store.piece(Part::NotesLine, DocumentPieces::notesline(runcount > 0));
    if (line != _store.current().at(runsbegin - 1))
        step.append({runsbegin - 1, {_store.current().at(runsbegin - 1)}, {line}});
    step += runs;
    const PiecePtr tail = _store.piece(Part::Tail, DocumentPieces::tail(map));
    if (tail != _store.current().at(runsend))
        step.append({runsend, {_store.current().at(runsend)}, {tail}});
    // Only changed pieces are counted: a run of length 40 replaced by one of 43 adds 3 to the old
    // length. A negative length means not known, and it is passed on to the snapshots built from
    // this one.
    shape->length = current->length;
    for (const Change &change : qAsConst(step)) {
        for (const PiecePtr &p : change.after)
            shape->length += p->length;
        for (const PiecePtr &p : change.before)
            shape->length -= p->length;
    }
    // The pieces of framed rows are not the rows' text.
    if (framedrows || current->length < 0 || framed())
        shape->length = -1;
    return step;
}

UndoManager::Pieces UndoManager::runsof(const MapEngine &map, const QVector<NoteKey> &keys)
{
    Pieces runs;
    int start = 0;
    // Goes one past the last key, so that the last run is closed too. With 5 keys of which key 3
    // starts a piece, the runs are keys 0 to 2 and 3 to 4. The first key opens a run whether or
    // not it starts a piece, and no keys give no runs.
    for (int k = 1; k <= keys.size(); ++k) {
        if (k < keys.size() && !keys.at(k).startspiece())
            continue;
        PiecePtr run =
            _store.piece(Part::Run, DocumentPieces::notes(map, keys.mid(start, k - start)));
        // runchanges() searches the runs by this key, so a run without it would be missed or put
        // out of order.
        run->first = keys.at(start);
        runs.append(run);
        start = k;
    }
    return runs;
}

UndoManager::Step UndoManager::runchanges(const MapEngine &map, const QStringList &changed)
{
    QVector<ChangedNote> keys;
    keys.reserve(changed.size());
    // A key for which viewkey() gives nothing is left out, so it changes no run.
    for (const QString &key : changed) {
        if (const auto view = DocumentPieces::viewkey(map, key))
            keys.append({*view, key});
    }
    // In key order the changed notes can be matched with the runs in one pass. Keys that come out
    // the same stand side by side after this, as std::unique needs, and one of them is kept.
    std::sort(keys.begin(), keys.end());
    keys.erase(
        std::unique(keys.begin(), keys.end(),
                    [](const ChangedNote &a, const ChangedNote &b) { return a.key == b.key; }),
        keys.end());
    const int begin = _shapes.at(_index - 1).runsbegin();
    const int count = _store.current().size() - 1 - begin;
    // Points into the store's current pieces, so nothing may change that list before this method
    // is done; push() applies the step only later.
    const PiecePtr *runs = _store.current().constData() + begin;
    // Runs from .. to - 1 hold the changed notes first .. last - 1; runs
    // that follow one another are written again as one.
    struct Edit
    {
        int from;
        int to;
        int first;
        int last;
    };
    QVector<Edit> edits;
    for (int c = 0; c < keys.size();) {
        // The run a key falls in: the last that begins at or before it.
        const int r =
            std::max<int>(0, int(std::upper_bound(runs, runs + count, keys.at(c).key,
                                                  [](const NoteKey &k, const PiecePtr &run) {
                                                      return k < run->first;
                                                  }) -
                                 runs) -
                                 1);
        // A key before the first run goes to run 0. Without any runs r is 0 too, and the last run,
        // or none, takes all the keys left. The test of r + 1 against count comes first, so that
        // no run past the end is read.
        const int first = c;
        while (c < keys.size() && (r + 1 >= count || keys.at(c).key < runs[r + 1]->first))
            ++c;
        // Changed notes in runs 2, 3 and 5 give two edits, 2 .. 4 and 5 .. 6. Without runs the
        // edit is 0 .. 0: nothing is taken out, and the runs made are put in.
        if (edits.isEmpty() || edits.last().to != r)
            edits.append({r, r, first, first});
        edits.last().to = std::min(r + 1, count);
        edits.last().last = c;
    }
    Step step;
    for (const Edit &edit : qAsConst(edits)) {
        QVector<const QByteArray *> old;
        for (int r = edit.from; r < edit.to; ++r)
            old.append(&_store.plainof(*runs[r]));
        bool tookprevious = false;
        const QVector<NoteRuns::Run> made = NoteRuns::rewrite(
            map, old, edit.from > 0 ? &_store.plainof(*runs[edit.from - 1]) : nullptr,
            keys.constData() + edit.first, edit.last - edit.first, &tookprevious);
        // The run before was taken into the rewriting, so it has to be replaced as well. It
        // belongs to no other edit, because edits that touch are joined above, and so no run is
        // replaced twice.
        const int from = tookprevious ? edit.from - 1 : edit.from;
        Pieces before;
        for (int r = from; r < edit.to; ++r)
            before.append(runs[r]);
        Pieces after;
        after.reserve(made.size());
        for (const NoteRuns::Run &run : made) {
            PiecePtr piece = _store.piece(Part::Run, run.utf8);
            piece->first = run.first;
            after.append(piece);
        }
        // begin + from is a place in the old snapshot, so what earlier edits add or take is not
        // counted in. The comparison drops runs that came out as they were.
        SnapshotStore::difference(before, after, begin + from, step);
    }
    return step;
}

bool UndoManager::restore(MapEngine &map, int by, QString *error)
{
    const Shape &from = _shapes.at(_index - 1);
    const Shape &to = _shapes.at(_index - 1 + by);
    const Step &step = _steps.at(by < 0 ? _index - 2 : _index - 1);
    const Layout layout = {map.width(), map.height(),  map.signx(),
                           map.signy(), map.offsetx(), map.offsety()};
    // A step says only what differs between two snapshots, so it can patch a map only if that map
    // holds exactly the one being left: the versions are those recorded last, and the layout is
    // the same.
    const bool holds = _gridversion != 0 && map.gridversion() == _gridversion &&
                       map.noteversion() == _noteversion && from.parted && to.parted &&
                       from.layout == layout;
    int top = 0;
    int bottom = 0;
    const Frames *frames = framesof(step);
    const Frames *columns = frames && (frames->left != 0 || frames->right != 0) ? frames : nullptr;
    // Three cases can be patched: columns added or removed, the same layout, and rows added or
    // removed at one end. For any other change of layout movedrows() says no.
    const bool parts = holds && (columns               ? movedcolumns(from, to, by, *columns)
                                 : to.layout == layout ? from.rowpieces == to.rowpieces
                                                       : movedrows(from, to, by, &top, &bottom));
    // restoreparts() takes _frames for the frames of the snapshot being left, so the store moves
    // on only after it has succeeded.
    if (parts && restoreparts(map, step, by > 0, to, top, bottom, columns)) {
        apply(step, by > 0);
        return true;
    }
    // The whole text, read as any document is.
    apply(step, by > 0);
    // currenttext() finds shape and frames by _index, so the index goes along for this one call
    // and is then put back; step() moves it for good once this returns true.
    _index += by;
    const QString text = currenttext();
    _index -= by;
    if (map.loadfromstring(text, error))
        return true;
    // The text could not be loaded: the step is applied the other way, so that the store again
    // holds the snapshot _index stands for.
    apply(step, by < 0);
    return false;
}

bool UndoManager::restoreparts(MapEngine &map, const Step &step, bool forward, const Shape &to,
                               int top, int bottom, const Frames *columns)
{
    const int width = to.layout.width;
    const int height = to.layout.height;
    const int perpiece = DocumentPieces::rowsperpiece(width);
    const int segments = DocumentPieces::segmentsperrow(width);
    const int rowpieces = to.rowpieces;
    const bool moved = top != 0 || bottom != 0;
    // The places of a change in the snapshot gone to: back, its own; forth,
    // moved by what the changes before it added or took.
    int delta = 0;
    // Everything is read before anything in the map changes.
    struct Rows
    {
        int first;
        int count;
        MapEngine::Grid entries;
    };
    struct Walls
    {
        int y;
        bool horizontal;
        int first;
        QVector<quint8> codes;
    };
    QVector<Rows> rows;
    QVector<Walls> walls;
    QVector<quint8> codes(segments > 0 ? width + 1 : 0);
    // Grid rows whose pieces are framed on either side, or of another width,
    // are read whole, from their pieces in the snapshot gone to.
    const Frames *frames = framesof(step);
    const QVector<FramePtr> &dest = frames ? (forward ? frames->after : frames->before) : _frames;
    const auto framedin = [&](int unit) {
        return columns || (!_frames.isEmpty() && _frames.at(unit)) ||
               (!dest.isEmpty() && dest.at(unit));
    };
    QMap<int, Pieces> whole;
    // The runs of notes that leave and those that come, in key order.
    QVector<QByteArray> leaving;
    QVector<QByteArray> coming;
    for (const Change &change : step) {
        const Pieces &in = forward ? change.after : change.before;
        const Pieces &out = forward ? change.before : change.after;
        // If the first change puts 3 pieces in place of 2, delta is 1 after it, and a second
        // change with at = 10 is read at place 11 going forward. Going back, delta stays 0 and the
        // place is 10.
        const int at = change.at + delta;
        if (forward)
            delta += change.after.size() - change.before.size();
        // Rows stand at the same places in both snapshots, but after a
        // resize, where every row that comes is read.
        for (int k = 0; k < (moved ? in.size() : std::min(in.size(), out.size())); ++k) {
            // Without the header at place 0, row pieces count from 0. The header, the notes line,
            // the runs and the tail are passed over here.
            const int i = at + k - 1;
            if (i < 0 || i >= rowpieces || in.at(k)->part != Part::Rows)
                continue;
            if (segments > 0) {
                const int unit = std::min(i / (2 * segments), height);
                // Collected ahead of the test for equal pieces below, since such a row can be read
                // only from all its pieces, unchanged ones too. A place the step does not fill
                // stays null, which makes the method return false further down.
                if (framedin(unit)) {
                    Pieces &pieces = whole[unit];
                    pieces.resize((unit == height ? 1 : 2) * segments);
                    pieces[i - 2 * unit * segments] = in.at(k);
                    continue;
                }
            }
            if (!moved && in.at(k) == out.at(k))
                continue;
            const QByteArray &plain = _store.plainof(*in.at(k));
            if (segments > 0) {
                // Segment i % segments of map row i / segments.
                const int row = i / segments;
                // With 3 segments, piece 10 is segment 1 of map row 3, which holds vertical edges
                // of grid row 1.
                Walls read{row / 2, row % 2 == 0, 0, {}};
                int count = 0;
                if (!DocumentPieces::readsegment(plain.constData(), plain.size(), width,
                                                 i % segments, read.horizontal, &read.first, &count,
                                                 codes.data()))
                    return false;
                read.codes = codes.mid(read.first, count);
                walls.append(read);
                continue;
            }
            Rows read;
            read.first = i * perpiece;
            // The last piece holds what is left of the height + 1 grid rows: with height 10 and 4
            // rows to a piece, piece 2 starts at row 8 and has 3.
            read.count = std::min(perpiece, height + 1 - read.first);
            read.entries = MapEngine::Grid(read.count * (width + 1));
            if (!DocumentPieces::readrows(decoded(plain), width, height, read.first, read.count,
                                          read.entries.data()))
                return false;
            rows.append(read);
        }
        for (const PiecePtr &run : out) {
            if (run->part == Part::Run)
                leaving.append(_store.plainof(*run));
        }
        for (const PiecePtr &run : in) {
            if (run->part == Part::Run)
                coming.append(_store.plainof(*run));
        }
    }
    for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
        const Pieces &pieces = it.value();
        if (std::any_of(pieces.cbegin(), pieces.cend(), [](const PiecePtr &p) { return !p; }))
            return false;
        Rows read{it.key(), 1, MapEngine::Grid(width + 1)};
        // An empty dest means that no row is framed in the snapshot gone to, so the pieces are
        // read as written for width.
        if (!readunit(pieces.constData(), dest.isEmpty() ? FramePtr() : dest.at(it.key()), width,
                      it.key() == height, read.entries.data()))
            return false;
        rows.append(read);
    }
    const bool notes = !leaving.isEmpty() || !coming.isEmpty();
    QStringList removed;
    QHash<QString, Note> stored;
    // The last of the reading: up to here a return of false leaves the map untouched. Where a
    // resize below fails, restore() still loads the whole text.
    if (notes && !notechanges(map, leaving, coming, &removed, &stored))
        return false;
    // The rows kept move back where they were; the notes keep their keys.
    if (moved && !map.changesize(top, bottom, 0, 0))
        return false;
    // The columns the same, and what columns removed held comes back.
    if (columns) {
        // left and right are recorded for the way forward, so going back turns their signs: 2
        // columns added at the left are taken off again with -2.
        const int left = forward ? columns->left : -columns->left;
        const int right = forward ? columns->right : -columns->right;
        if (!map.changesize(0, 0, left, right))
            return false;
        // Only removed columns have a negative number. If 2 went from the right and the map is 20
        // wide again, a row has 21 entries and they go back in from entry 19; those from the left
        // start at 0.
        const int count = std::max(0, -columns->left) + std::max(0, -columns->right);
        if (!forward && count > 0)
            map.restorecolumns(columns->left < 0 ? 0 : width + 1 - count, count,
                               columns->removed.constData());
    }
    for (const Rows &read : qAsConst(rows))
        map.restorerows(read.first, read.count, read.entries.constData());
    // The walls that differ, set as any edit sets them: a segment holds
    // about a thousand cells, of which an edit changed a few.
    const MapEngine::Grid &grid = map.data();
    // Taken after the resizes above, because a row is as long as the map is wide now.
    const qint64 stride = qint64(map.width()) + 1;
    for (const Walls &read : qAsConst(walls)) {
        const QChar direction = read.horizontal ? QLatin1Char('h') : QLatin1Char('v');
        for (int i = 0; i < read.codes.size(); ++i) {
            const int x = read.first + i;
            const Edge &held = grid.constData()[read.y * stride + x];
            if ((read.horizontal ? held.h : held.v) != read.codes.at(i))
                map.setdata(x, read.y, direction, read.codes.at(i));
        }
    }
    if (notes)
        map.patchnotes(removed, stored);
    // The text leaves out the vertical edges of the last grid row: a map
    // read from it has none there, whatever the row held as another's.
    for (int x = 0; moved && x <= width; ++x)
        if (grid.constData()[height * stride + x].v != 0)
            map.setdata(x, height, QLatin1Char('v'), 0);
    return true;
}

// Back or forth over rows added or removed at the top or the bottom, where
// the step holds them as whole units in place: the resize that puts the
// rows kept where the other snapshot has them.
bool UndoManager::movedrows(const Shape &from, const Shape &to, int by, int *top, int *bottom)
{
    const Layout &a = from.layout;
    const Layout &b = to.layout;
    // The mark is on the later of the two snapshots, which is the one being left when going back.
    // Without it the step may hold the rows in some other way than as units in place.
    if (!(by < 0 ? from : to).rowsmoved || a.width != b.width || a.signx != b.signx ||
        a.signy != b.signy || a.offsetx != b.offsetx)
        return false;
    // The offset moves against the rows added at the top.
    const qint64 t = (qint64(a.offsety) - b.offsety) * a.signy;
    // With signy 1, an offsety going from 5 to 3 gives t = 2 rows at the top; if the height goes
    // from 10 to 12, d is 0. Negative values are rows taken away.
    const qint64 d = qint64(b.height) - a.height - t;
    // Exactly one end may change. A change at the top also needs rows cut into segments: where
    // rows are grouped rowsperpiece() to a piece, a shift at the top can move rows into other
    // pieces.
    if ((t != 0) == (d != 0) || (t != 0 && DocumentPieces::segmentsperrow(a.width) == 0))
        return false;
    *top = int(t);
    *bottom = int(d);
    return true;
}

bool UndoManager::notechanges(const MapEngine &map, const QVector<QByteArray> &leaving,
                              const QVector<QByteArray> &coming, QStringList *removed,
                              QHash<QString, Note> *stored)
{
    struct Lines
    {
        NoteKey key;
        const char *text;
        int bytes;
    };
    // The text pointers lead into the runs passed in, so those must outlive the lists made here,
    // as the caller's vectors do.
    const auto linesof = [](const QVector<QByteArray> &runs) {
        QVector<Lines> all;
        for (const QByteArray &run : runs)
            for (const NoteRuns::NoteLines &note : NoteRuns::linesof(run.constData(), run.size()))
                all.append({note.key, run.constData() + note.begin, note.end - note.begin});
        return all;
    };
    const QVector<Lines> out = linesof(leaving);
    const QVector<Lines> in = linesof(coming);
    // A note whose lines are the same in both is the map's already: only
    // the notes that differ are read and put into the table, so that the
    // Undo of a note edit costs that note, not the table's notes of its run.
    QByteArray joined;
    int i = 0;
    int o = 0;
    // Merges two lists that must both be in key order. If notes A, B and C leave and a changed B,
    // the same C and a new D come, A is removed, B and D are read, and C is passed over. The
    // changed B is not listed in removed, only read into stored.
    while (i < in.size() || o < out.size()) {
        if (i < in.size() && o < out.size() && in.at(i).key == out.at(o).key) {
            const Lines &a = in.at(i++);
            const Lines &b = out.at(o++);
            if (a.bytes != b.bytes || std::memcmp(a.text, b.text, size_t(a.bytes)) != 0)
                joined.append(a.text, a.bytes);
        } else if (o >= out.size() || (i < in.size() && in.at(i).key < out.at(o).key)) {
            joined.append(in.at(i).text, in.at(i).bytes);
            ++i;
        } else {
            removed->append(DocumentPieces::worldkey(map, out.at(o++).key));
        }
    }
    // With nothing to read, as when notes only leave, stored is not touched and the result is
    // still true.
    return joined.isEmpty() || CanonicalMapReader::readnotes(decoded(joined), map, stored);
}
