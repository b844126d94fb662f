#include "undomanager.h"

#include "canonicalmapreader.h"
#include "mapengine.h"
#include "piecetext.h"
#include "validutf8.h"

#include <QSet>

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <utility>

using DocumentPieces::NoteKey;

namespace {

// Sizes of the pieces of a text of no known form, in UTF-16 code units.
constexpr int minpiece = 8192;
constexpr int maxpiece = 65536;
// Smaller pieces stay plain: compressing them saves little. In bytes.
constexpr int minpacked = 512;
constexpr int zstdlevel = 1;

// The text of a piece's UTF-8 as the history writes it.
QString decoded(const QByteArray &utf8)
{
    QString text(utf8.size(), Qt::Uninitialized);
    text.truncate(std::max(0, decodeutf8(utf8.constData(), utf8.size(), text.data())));
    return text;
}

} // namespace

UndoManager::UndoManager(QObject *parent) : QObject(parent)
{
    clear();
}

UndoManager::~UndoManager()
{
    ZSTD_freeCCtx(_compressor);
    ZSTD_freeDCtx(_decompressor);
}

void UndoManager::clear()
{
    _current.clear();
    _byhash.clear();
    _undo = QVector<Snapshot>(MAX_UNDO_COUNT);
    _index = 0;
    _undocount = 0;
    _commited = true;
    _uncut = QByteArray();
    _gridversion = 0;
    _noteversion = 0;
    emit changed(false, false);
}

void UndoManager::init(const QString &data)
{
    clear();
    save(data);
    _commited = true;
}

void UndoManager::init(const MapEngine &map)
{
    clear();
    save(map);
    _commited = true;
}

void UndoManager::initutf8(const QByteArray &utf8)
{
    clear();
    Snapshot uncut;
    uncut.used = true;
    push(uncut);
    _uncut = utf8;
    _commited = true;
}

void UndoManager::initutf8(const QByteArray &utf8, const MapEngine &map)
{
    initutf8(utf8);
    sync(map);
    _uncutlayout = {map.width(), map.height(), map.signx(), map.signy(), map.offsetx(),
                    map.offsety()};
}

void UndoManager::settle()
{
    if (_uncut.isNull())
        return;
    Snapshot snapshot = splitutf8(std::exchange(_uncut, QByteArray()), true);
    // The map the history was started for holds this text only if the text
    // says what the map is.
    if (!snapshot.parted || snapshot.layout != _uncutlayout)
        _gridversion = _noteversion = 0;
    setcurrent(snapshot.pieces);
    _undo[0] = std::move(snapshot);
}

void UndoManager::save(const QString &obj)
{
    settle();
    // Split against the current snapshot before the oldest one may go: the
    // current one is never the one dropped.
    push(split(obj));
    _gridversion = _noteversion = 0;
}

void UndoManager::save(const MapEngine &map)
{
    settle();
    push(snapshotof(map));
    sync(map);
}

void UndoManager::sync(const MapEngine &map)
{
    _gridversion = map.gridversion();
    _noteversion = map.noteversion();
}

void UndoManager::push(Snapshot snapshot)
{
    if (_index >= MAX_UNDO_COUNT) {
        // Full: the oldest snapshot makes room for the new one.
        _undo.removeFirst();
        _undo.append(Snapshot());
        _index = MAX_UNDO_COUNT - 1;
    }
    setcurrent(snapshot.pieces);
    _undo[_index] = std::move(snapshot);
    ++_index;
    // Later saves overwrite the undone slots, so they cannot come back.
    _undocount = 0;
    _commited = false;
    emit changed(canundo(), canredo());
}

QString UndoManager::undo()
{
    settle();
    if (!canundo())
        return _index > 0 ? text(_undo[_index - 1]) : QString();
    --_index;
    ++_undocount;
    _commited = false;
    _gridversion = _noteversion = 0;
    emit changed(canundo(), canredo());
    return makecurrent(_index - 1);
}

QString UndoManager::redo()
{
    settle();
    if (!canredo())
        return _index > 0 ? text(_undo[_index - 1]) : QString();
    ++_index;
    --_undocount;
    _commited = false;
    _gridversion = _noteversion = 0;
    emit changed(canundo(), canredo());
    return makecurrent(_index - 1);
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
    const int target = _index - 1 + by;
    if (!restore(map, _index - 1, target, error))
        return false;
    _index += by;
    _undocount -= by;
    _commited = false;
    setcurrent(_undo.at(_index - 1).pieces);
    sync(map);
    emit changed(canundo(), canredo());
    return true;
}

void UndoManager::commit()
{
    _commited = true;
}

QVector<QByteArray> UndoManager::currentpieces(QVector<QByteArray> *owners)
{
    settle();
    QVector<QByteArray> pieces;
    pieces.reserve(_current.size());
    for (const PiecePtr &piece : qAsConst(_current)) {
        if (piece->source.isNull()) {
            pieces.append(piece->plain);
        } else if (owners) {
            pieces.append(piece->plain);
            if (!std::any_of(owners->cbegin(), owners->cend(), [&](const QByteArray &owner) {
                    return owner.constData() == piece->source.constData();
                }))
                owners->append(piece->source);
        } else {
            pieces.append(QByteArray(piece->plain.constData(), piece->plain.size()));
        }
    }
    return pieces;
}

void UndoManager::uncommit()
{
    _commited = false;
    emit changed(canundo(), canredo());
}

qint64 UndoManager::bytesheld() const
{
    QSet<const Piece *> counted;
    QSet<const char *> sources;
    qint64 total = 0;
    for (const Snapshot &snapshot : _undo) {
        total += qint64(sizeof(Snapshot)) + snapshot.pieces.capacity() * qint64(sizeof(PiecePtr));
        for (const PiecePtr &piece : snapshot.pieces) {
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
    }
    // A hash entry per piece of the current snapshot.
    return total + _uncut.capacity() + qint64(_current.size()) * 32;
}

QString UndoManager::makecurrent(int i)
{
    if (i < 0 || i >= _undo.size() || !_undo.at(i).used)
        return QString();
    setcurrent(_undo.at(i).pieces);
    return text(_undo[i]);
}

QString UndoManager::text(const Snapshot &snapshot)
{
    QString text(snapshot.length, Qt::Uninitialized);
    QChar *out = text.data();
    for (const PiecePtr &piece : snapshot.pieces) {
        const QByteArray &plain = plainof(*piece);
        const int n = decodeutf8(plain.constData(), plain.size(), out);
        Q_ASSERT(n == piece->length);
        // Memory was corrupted if a piece does not fill its place; blanks
        // are the least harm.
        if (n != piece->length)
            std::fill(out + std::max(n, 0), out + piece->length, QLatin1Char(' '));
        out += piece->length;
    }
    return text;
}

const QByteArray &UndoManager::plainof(Piece &piece)
{
    if (piece.plain.isNull())
        unpack(piece);
    return piece.plain;
}

void UndoManager::setcurrent(const QVector<PiecePtr> &pieces)
{
    const QVector<PiecePtr> before = _current;
    // The parts that follow the document line up place by place; elsewhere
    // only what lies between the common beginning and end is looked at.
    int head = 0;
    const int common = std::min(before.size(), pieces.size());
    while (head < common && before.at(head) == pieces.at(head))
        ++head;
    int tail = 0;
    while (tail < common - head &&
           before.at(before.size() - 1 - tail) == pieces.at(pieces.size() - 1 - tail))
        ++tail;
    setcurrentrange(before, head, before.size() - tail, pieces, head, pieces.size() - tail);
    _current = pieces;
}

void UndoManager::setcurrentrange(const QVector<PiecePtr> &before, int from, int to,
                                  const QVector<PiecePtr> &after, int afterfrom, int afterto)
{
    const bool pairs = to - from == afterto - afterfrom;
    // Pieces that come in first, so that one that only moves is never packed.
    for (int i = afterfrom; i < afterto; ++i) {
        if (pairs && before.at(from + i - afterfrom) == after.at(i))
            continue;
        Piece &piece = *after.at(i);
        if (piece.incurrent++ == 0) {
            plainof(piece);
            _byhash.insert(piece.hash, after.at(i));
        }
    }
    for (int i = from; i < to; ++i) {
        if (pairs && before.at(i) == after.at(afterfrom + i - from))
            continue;
        Piece &piece = *before.at(i);
        if (--piece.incurrent == 0) {
            _byhash.remove(piece.hash, before.at(i));
            pack(piece);
        }
    }
}

UndoManager::Snapshot UndoManager::split(const QString &text)
{
    QByteArray utf8(3 * text.size(), Qt::Uninitialized);
    utf8.truncate(PieceText::encode(text.constData(), text.size(), utf8.data()));
    return splitutf8(utf8, false);
}

UndoManager::Snapshot UndoManager::splitparts(const QByteArray &utf8, bool views,
                                              const DocumentPieces::Cut &cut)
{
    Snapshot snapshot;
    snapshot.used = true;
    snapshot.parted = true;
    snapshot.rowpieces = cut.rowpieces;
    snapshot.layout = {cut.width, cut.height, cut.signx, cut.signy, cut.offsetx, cut.offsety};
    // The pieces are views of the text itself, which they keep, rather than
    // ten megabytes copied into fresh memory when a large map opens. Not for
    // a text that is itself a view of bytes it does not keep.
    const QByteArray source =
        views && utf8.capacity() >= utf8.size() ? utf8 : QByteArray();
    snapshot.pieces.reserve(cut.ends.size());
    int start = 0;
    const int runs = snapshot.runsbegin();
    for (int i = 0; i < cut.ends.size(); ++i) {
        const int end = cut.ends.at(i);
        PiecePtr p = piece(utf8.constData() + start, end - start, source);
        if (i >= runs && i - runs < cut.firsts.size())
            p->first = cut.firsts.at(i - runs);
        snapshot.pieces.append(p);
        snapshot.length += p->length;
        start = end;
    }
    return snapshot;
}

UndoManager::PiecePtr UndoManager::piece(const QString &text)
{
    QByteArray utf8(3 * text.size(), Qt::Uninitialized);
    utf8.truncate(PieceText::encode(text.constData(), text.size(), utf8.data()));
    return piece(utf8.constData(), utf8.size(), QByteArray());
}

UndoManager::PiecePtr UndoManager::piece(const char *text, int bytes, const QByteArray &source)
{
    const quint64 hash = PieceText::hashbytes(text, bytes);
    if (PiecePtr found = findpiece(text, bytes, hash))
        return found;
    PiecePtr made(new Piece);
    if (source.isNull()) {
        made->plain = QByteArray(text, bytes);
    } else {
        made->source = source;
        made->plain = QByteArray::fromRawData(text, bytes);
    }
    made->bytes = bytes;
    made->length = PieceText::unitsof(reinterpret_cast<const unsigned char *>(text), bytes);
    made->hash = hash;
    return made;
}

UndoManager::Snapshot UndoManager::splitutf8(const QByteArray &utf8, bool views)
{
    if (const auto parts = DocumentPieces::cut(utf8.constData(), utf8.size()))
        return splitparts(utf8, views, *parts);
    // A text of no known form: pieces end after a line whose own hash says
    // so, once they have their minimum size, so that an edit that moves
    // what follows it still shares the pieces after it.
    Snapshot snapshot;
    snapshot.used = true;
    const auto *data = reinterpret_cast<const unsigned char *>(utf8.constData());
    const int size = utf8.size();
    snapshot.pieces.reserve(_current.size() + 16);
    // The pieces are views of the text itself, which they keep, rather than
    // ten megabytes copied into fresh memory when a large map opens. Not for
    // a text that is itself a view of bytes it does not keep.
    const bool owned = views && utf8.capacity() >= size;
    int start = 0;
    int startunit = 0;
    while (start < size) {
        int end = size;
        int passed = 0;
        int from = start + PieceText::skipunits(data + start, size - start, minpiece - 1, &passed);
        int fromunit = startunit + passed;
        while (from < size) {
            const auto *newline = static_cast<const unsigned char *>(
                std::memchr(data + from, '\n', size_t(size - from)));
            if (!newline)
                break;
            const int at = int(newline - data);
            const int atunit = fromunit + PieceText::unitsof(data + from, at - from);
            if (atunit + 1 - startunit >= maxpiece || PieceText::cutafterutf8(data, at + 1)) {
                end = at + 1;
                break;
            }
            from = at + 1;
            fromunit = atunit + 1;
        }
        const int bytes = end - start;
        const int length = PieceText::unitsof(data + start, bytes);
        const char *text = utf8.constData() + start;
        const quint64 hash = PieceText::hashbytes(text, bytes);
        PiecePtr piece = findpiece(text, bytes, hash);
        if (!piece) {
            piece = PiecePtr(new Piece);
            if (owned) {
                piece->source = utf8;
                piece->plain = QByteArray::fromRawData(text, bytes);
            } else {
                piece->plain = QByteArray(text, bytes);
            }
            piece->bytes = bytes;
            piece->length = length;
            piece->hash = hash;
        }
        snapshot.pieces.append(piece);
        snapshot.length += length;
        start = end;
        startunit += length;
    }
    snapshot.pieces.squeeze();
    return snapshot;
}

// --- Snapshots of a map, piece by piece

UndoManager::Snapshot UndoManager::snapshotof(const MapEngine &map)
{
    const Snapshot *current = _index > 0 ? &_undo.at(_index - 1) : nullptr;
    if (current && !current->parted)
        current = nullptr;
    Snapshot next;
    next.used = true;
    next.parted = true;
    next.layout = {map.width(), map.height(), map.signx(), map.signy(), map.offsetx(),
                   map.offsety()};
    const int perpiece = DocumentPieces::rowsperpiece(map.width());
    next.rowpieces = (map.height() + perpiece) / perpiece;
    const bool sameshape = current && _gridversion != 0 &&
                           current->layout.width == next.layout.width &&
                           current->layout.height == next.layout.height;
    const bool samekeys = current && _noteversion != 0 &&
                          current->layout.signx == next.layout.signx &&
                          current->layout.signy == next.layout.signy &&
                          current->layout.offsetx == next.layout.offsetx &&
                          current->layout.offsety == next.layout.offsety;
    next.pieces.reserve((current ? current->pieces.size() : next.rowpieces) + 8);
    next.pieces.append(current ? current->pieces.first() : piece(DocumentPieces::header()));
    rowpieces(map, next, sameshape);
    runpieces(map, next, samekeys);
    next.pieces.append(piece(DocumentPieces::tail(map)));
    for (const PiecePtr &p : qAsConst(next.pieces))
        next.length += p->length;
    return next;
}

// The pieces of map rows, after the "map:" piece of next.
void UndoManager::rowpieces(const MapEngine &map, Snapshot &next, bool reuse)
{
    const int perpiece = DocumentPieces::rowsperpiece(map.width());
    const int rows = map.height() + 1;
    const auto write = [&](int i) {
        const int first = i * perpiece;
        return piece(DocumentPieces::rows(map, first, std::min(perpiece, rows - first)));
    };
    const std::optional<QVector<int>> changed =
        reuse ? map.rowssetsince(_gridversion) : std::nullopt;
    if (!changed) {
        for (int i = 0; i < next.rowpieces; ++i)
            next.pieces.append(write(i));
        return;
    }
    const Snapshot &current = _undo.at(_index - 1);
    next.pieces.append(current.pieces.mid(1, current.rowpieces));
    QVector<int> pieces;
    for (int y : *changed)
        pieces.append(y / perpiece);
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    for (int i : qAsConst(pieces))
        next.pieces[1 + i] = write(i);
}

// "note:" and the runs of notes, after the map rows of next.
void UndoManager::runpieces(const MapEngine &map, Snapshot &next, bool reuse)
{
    const std::optional<QStringList> changed =
        reuse ? map.notessetsince(_noteversion) : std::nullopt;
    QVector<PiecePtr> runs;
    if (changed) {
        QVector<NoteKey> keys;
        keys.reserve(changed->size());
        for (const QString &key : *changed) {
            if (const auto view = DocumentPieces::viewkey(map, key))
                keys.append(*view);
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        const Snapshot &current = _undo.at(_index - 1);
        const QVector<PiecePtr> before =
            current.pieces.mid(current.runsbegin(), current.runsend() - current.runsbegin());
        runs = keys.isEmpty() ? before : editruns(map, before, keys);
    } else {
        const QVector<NoteKey> keys = DocumentPieces::writtenkeys(map);
        int start = 0;
        for (int i = 1; i <= keys.size(); ++i) {
            if (i < keys.size() && !keys.at(i).startspiece())
                continue;
            PiecePtr run = piece(DocumentPieces::notes(map, keys.mid(start, i - start)));
            run->first = keys.at(start);
            runs.append(run);
            start = i;
        }
    }
    next.pieces.append(piece(DocumentPieces::notesline(!runs.isEmpty())));
    next.pieces.append(runs);
}

QVector<UndoManager::PiecePtr> UndoManager::editruns(const MapEngine &map,
                                                     const QVector<PiecePtr> &runs,
                                                     const QVector<NoteKey> &changed)
{
    const QHash<QString, Note> &table = map.notes();
    const auto written = [&](const NoteKey &key) {
        const auto it = table.constFind(DocumentPieces::worldkey(map, key));
        return it != table.cend() && it.value().written();
    };
    // The run each changed key falls in: the last that begins at or before it.
    QVector<int> runof;
    runof.reserve(changed.size());
    for (const NoteKey &key : changed) {
        const auto after = std::upper_bound(
            runs.cbegin(), runs.cend(), key,
            [](const NoteKey &k, const PiecePtr &run) { return k < run->first; });
        runof.append(std::max(0, int(after - runs.cbegin()) - 1));
    }
    // Writes keys (in order, each carried) as runs at the end of out.
    const auto write = [&](const QVector<NoteKey> &keys, QVector<PiecePtr> &out) {
        int start = 0;
        for (int k = 1; k <= keys.size(); ++k) {
            if (k < keys.size() && !keys.at(k).startspiece())
                continue;
            PiecePtr run = piece(DocumentPieces::notes(map, keys.mid(start, k - start)));
            run->first = keys.at(start);
            out.append(run);
            start = k;
        }
    };
    const auto keysof = [this](const PiecePtr &run) {
        const QByteArray &plain = plainof(*run);
        return DocumentPieces::keysof(plain.constData(), plain.size());
    };
    QVector<PiecePtr> out;
    out.reserve(runs.size() + 4);
    int c = 0; // the next changed key
    for (int i = 0; i < runs.size() || (runs.isEmpty() && i == 0); ++i) {
        if (!runs.isEmpty() && (c == changed.size() || runof.at(c) > i)) {
            out.append(runs.at(i));
            continue;
        }
        // The run with its changed keys, written again.
        QVector<NoteKey> keys = runs.isEmpty() ? QVector<NoteKey>() : keysof(runs.at(i));
        while (c < changed.size() && (runs.isEmpty() || runof.at(c) == i))
            keys.append(changed.at(c++));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [&](const NoteKey &key) { return !written(key); }),
                   keys.end());
        // A run whose first note went joins the one before it.
        if (!keys.isEmpty() && !out.isEmpty() && !keys.first().startspiece())
            keys = keysof(out.takeLast()) + keys;
        write(keys, out);
    }
    return out;
}

bool UndoManager::restore(MapEngine &map, int fromindex, int toindex, QString *error)
{
    const Snapshot &from = _undo.at(fromindex);
    const Snapshot &to = _undo.at(toindex);
    const UndoManager::Layout layout = {map.width(),  map.height(),  map.signx(),
                                        map.signy(),  map.offsetx(), map.offsety()};
    const bool holds = _gridversion != 0 && map.gridversion() == _gridversion &&
                       map.noteversion() == _noteversion && from.parted && to.parted &&
                       from.layout == layout && to.layout == layout &&
                       from.rowpieces == to.rowpieces;
    if (holds && restoreparts(map, from, to))
        return true;
    // The whole text, read as any document is.
    return map.loadfromstring(text(_undo[toindex]), error);
}

bool UndoManager::restoreparts(MapEngine &map, const Snapshot &from, const Snapshot &to)
{
    const int width = map.width();
    const int height = map.height();
    const int perpiece = DocumentPieces::rowsperpiece(width);
    // Everything is read before anything in the map changes.
    struct Rows
    {
        int first;
        int count;
        MapEngine::Grid entries;
    };
    QVector<Rows> rows;
    for (int i = 0; i < from.rowpieces; ++i) {
        if (from.pieces.at(1 + i) == to.pieces.at(1 + i))
            continue;
        Rows read;
        read.first = i * perpiece;
        read.count = std::min(perpiece, height + 1 - read.first);
        read.entries = MapEngine::Grid(read.count * (width + 1));
        const QByteArray &plain = plainof(*to.pieces.at(1 + i));
        if (!DocumentPieces::readrows(decoded(plain), width, height, read.first,
                                      read.count, read.entries.data()))
            return false;
        rows.append(read);
    }
    // The runs of notes between the common beginning and end.
    int head = 0;
    const int fromruns = from.runsend() - from.runsbegin();
    const int toruns = to.runsend() - to.runsbegin();
    while (head < fromruns && head < toruns &&
           from.pieces.at(from.runsbegin() + head) == to.pieces.at(to.runsbegin() + head))
        ++head;
    int tail = 0;
    while (tail < fromruns - head && tail < toruns - head &&
           from.pieces.at(from.runsend() - 1 - tail) == to.pieces.at(to.runsend() - 1 - tail))
        ++tail;
    QStringList removed;
    QHash<QString, Note> stored;
    if (head < fromruns - tail || head < toruns - tail) {
        for (int r = from.runsbegin() + head; r < from.runsend() - tail; ++r) {
            const QByteArray &plain = plainof(*from.pieces.at(r));
            for (const NoteKey &key : DocumentPieces::keysof(plain.constData(), plain.size()))
                removed.append(DocumentPieces::worldkey(map, key));
        }
        QByteArray joined;
        for (int r = to.runsbegin() + head; r < to.runsend() - tail; ++r)
            joined += plainof(*to.pieces.at(r));
        if (!CanonicalMapReader::readnotes(decoded(joined), map, &stored))
            return false;
        removed.erase(std::remove_if(removed.begin(), removed.end(),
                                     [&](const QString &key) { return stored.contains(key); }),
                      removed.end());
    }
    for (const Rows &read : qAsConst(rows))
        map.restorerows(read.first, read.count, read.entries.constData());
    if (!removed.isEmpty() || !stored.isEmpty())
        map.patchnotes(removed, stored);
    return true;
}

// A piece of the current snapshot with exactly this text.
UndoManager::PiecePtr UndoManager::findpiece(const char *text, int bytes, quint64 hash) const
{
    for (auto it = _byhash.constFind(hash); it != _byhash.constEnd() && it.key() == hash; ++it) {
        const PiecePtr &piece = it.value();
        if (piece->bytes == bytes &&
            std::memcmp(piece->plain.constData(), text, size_t(bytes)) == 0)
            return piece;
    }
    return PiecePtr();
}

// The piece leaves the current snapshot: it keeps only its compressed form,
// made once, or stays plain when that is smaller.
void UndoManager::pack(Piece &piece)
{
    if (piece.packed.isEmpty() && piece.bytes >= minpacked) {
        if (!_compressor)
            _compressor = ZSTD_createCCtx();
        const size_t bytes = size_t(piece.bytes);
        QByteArray packed(int(ZSTD_compressBound(bytes)), Qt::Uninitialized);
        const size_t n = _compressor
                             ? ZSTD_compressCCtx(_compressor, packed.data(), size_t(packed.size()),
                                                 piece.plain.constData(), bytes, zstdlevel)
                             : 0;
        if (_compressor && !ZSTD_isError(n) && n < bytes - bytes / 8) {
            packed.resize(int(n));
            packed.squeeze();
            piece.packed = packed;
        }
    }
    if (!piece.packed.isEmpty()) {
        piece.plain = QByteArray();
        piece.source = QByteArray();
    }
}

void UndoManager::unpack(Piece &piece)
{
    const size_t bytes = size_t(piece.bytes);
    piece.plain = QByteArray(piece.bytes, Qt::Uninitialized);
    if (!_decompressor)
        _decompressor = ZSTD_createDCtx();
    const size_t n =
        _decompressor ? ZSTD_decompressDCtx(_decompressor, piece.plain.data(), bytes,
                                            piece.packed.constData(), size_t(piece.packed.size()))
                      : 0;
    // The frame was made here from exactly these bytes; anything else means
    // memory was corrupted, and a snapshot of blanks is the least harm.
    Q_ASSERT(n == bytes);
    if (ZSTD_isError(n) || n != bytes)
        piece.plain.fill(' ');
}
