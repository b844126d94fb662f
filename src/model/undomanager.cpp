#include "undomanager.h"

#include <QSet>

#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace {

// Piece boundaries come after a line whose own hash says so, once the piece
// has its minimum size: the same text cuts into the same pieces wherever it
// stands, so an edit that moves what follows it (a note added, a row grown)
// still shares the pieces after it. Sizes in UTF-16 code units.
constexpr int minpiece = 8192;
constexpr int maxpiece = 65536;
constexpr quint64 cutmask = 7;
// Smaller pieces stay plain: compressing them saves little.
constexpr int minpacked = 512;
constexpr int zstdlevel = 1;

quint64 mix(quint64 h, quint64 word)
{
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
}

quint64 hashtext(const QChar *text, int length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const size_t size = size_t(length) * sizeof(QChar);
    quint64 h = mix(0x243f6a8885a308d3ULL, quint64(length));
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        h = mix(h, word);
    }
    quint64 tail = 0;
    std::memcpy(&tail, bytes + i, size - i);
    return mix(h, tail);
}

// Whether a piece may end after this line: a hash of its length and last
// characters, cheap and the same wherever the line stands.
bool cutafter(const QChar *line, int length)
{
    quint64 h = quint64(length);
    const int from = std::max(0, length - 8);
    for (int i = from; i < length; ++i)
        h = h * 31 + line[i].unicode();
    return (mix(h, 0) & cutmask) == 0;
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
    _undo = QVector<Snapshot>(MAX_UNDO_COUNT);
    _index = 0;
    _undocount = 0;
    _commited = true;
    setcurrent(QString(), {});
    emit changed(false, false);
}

void UndoManager::init(const QString &data)
{
    clear();
    save(data);
    _commited = true;
}

void UndoManager::save(const QString &obj)
{
    // Split against the current snapshot before the oldest one may go: the
    // current one is never the one dropped.
    Snapshot snapshot = split(obj);
    if (_index >= MAX_UNDO_COUNT) {
        // Full: the oldest snapshot makes room for the new one.
        _undo.removeFirst();
        _undo.append(Snapshot());
        _index = MAX_UNDO_COUNT - 1;
    }
    setcurrent(obj, snapshot.pieces);
    _undo[_index] = std::move(snapshot);
    ++_index;
    // Later saves overwrite the undone slots, so they cannot come back.
    _undocount = 0;
    _commited = false;
    emit changed(canundo(), canredo());
}

QString UndoManager::undo()
{
    if (!canundo())
        return _current;
    --_index;
    ++_undocount;
    _commited = false;
    emit changed(canundo(), canredo());
    return makecurrent(_index - 1);
}

QString UndoManager::redo()
{
    if (!canredo())
        return _current;
    ++_index;
    --_undocount;
    _commited = false;
    emit changed(canundo(), canredo());
    return makecurrent(_index - 1);
}

void UndoManager::commit()
{
    _commited = true;
}

qint64 UndoManager::bytesheld() const
{
    QSet<const Piece *> counted;
    qint64 total = qint64(_current.capacity()) * qint64(sizeof(QChar));
    for (const Snapshot &snapshot : _undo) {
        total += qint64(sizeof(Snapshot)) + snapshot.pieces.capacity() * qint64(sizeof(PiecePtr));
        for (const PiecePtr &piece : snapshot.pieces) {
            if (counted.contains(piece.get()))
                continue;
            counted.insert(piece.get());
            // The piece with its shared control block.
            total += piece->data.capacity() + qint64(sizeof(Piece)) + 32;
        }
    }
    // Two hash entries per piece of the current snapshot.
    return total + qint64(_offsets.size()) * 64;
}

QString UndoManager::makecurrent(int i)
{
    if (i < 0 || i >= _undo.size() || !_undo.at(i).used)
        return QString();
    const Snapshot &snapshot = _undo.at(i);
    QString text(snapshot.length, Qt::Uninitialized);
    QChar *out = text.data();
    for (const PiecePtr &piece : snapshot.pieces) {
        // Pieces shared with the snapshot that was current are copied from it.
        const auto shared = _offsets.constFind(piece.get());
        if (shared != _offsets.constEnd())
            std::memcpy(out, _current.constData() + shared.value(),
                        size_t(piece->length) * sizeof(QChar));
        else
            unpack(*piece, out);
        out += piece->length;
    }
    setcurrent(text, snapshot.pieces);
    return text;
}

void UndoManager::setcurrent(const QString &text, const QVector<PiecePtr> &pieces)
{
    _current = text;
    _offsets.clear();
    _byhash.clear();
    _offsets.reserve(pieces.size());
    _byhash.reserve(pieces.size());
    int offset = 0;
    for (const PiecePtr &piece : pieces) {
        if (!_offsets.contains(piece.get())) {
            _offsets.insert(piece.get(), offset);
            _byhash.insert(piece->hash, piece);
        }
        offset += piece->length;
    }
}

UndoManager::Snapshot UndoManager::split(const QString &text)
{
    Snapshot snapshot;
    snapshot.used = true;
    snapshot.length = text.size();
    const QChar *data = text.constData();
    const int size = text.size();
    int start = 0;
    int pos = 0;
    while (pos < size) {
        const int newline = text.indexOf(QLatin1Char('\n'), pos);
        const int lineend = newline < 0 ? size : newline + 1;
        const int length = lineend - start;
        const bool cut = lineend == size || length >= maxpiece ||
                         (length >= minpiece && cutafter(data + pos, lineend - pos));
        pos = lineend;
        if (!cut)
            continue;
        const quint64 hash = hashtext(data + start, length);
        PiecePtr piece = findpiece(data + start, length, hash);
        snapshot.pieces.append(piece ? piece : makepiece(data + start, length, hash));
        start = lineend;
    }
    return snapshot;
}

// A piece of the current snapshot with exactly this text.
UndoManager::PiecePtr UndoManager::findpiece(const QChar *text, int length, quint64 hash) const
{
    for (auto it = _byhash.constFind(hash); it != _byhash.constEnd() && it.key() == hash; ++it) {
        const PiecePtr &piece = it.value();
        if (piece->length != length)
            continue;
        const int offset = _offsets.value(piece.get());
        if (std::memcmp(_current.constData() + offset, text, size_t(length) * sizeof(QChar)) == 0)
            return piece;
    }
    return nullptr;
}

UndoManager::PiecePtr UndoManager::makepiece(const QChar *text, int length, quint64 hash)
{
    auto piece = std::make_shared<Piece>();
    piece->length = length;
    piece->hash = hash;
    const size_t bytes = size_t(length) * sizeof(QChar);
    if (length >= minpacked) {
        if (!_compressor)
            _compressor = ZSTD_createCCtx();
        QByteArray packed(int(ZSTD_compressBound(bytes)), Qt::Uninitialized);
        const size_t n = _compressor
                             ? ZSTD_compressCCtx(_compressor, packed.data(), size_t(packed.size()),
                                                 text, bytes, zstdlevel)
                             : 0;
        if (_compressor && !ZSTD_isError(n) && n < bytes - bytes / 8) {
            packed.resize(int(n));
            packed.squeeze();
            piece->data = packed;
            piece->compressed = true;
            return piece;
        }
    }
    piece->data = QByteArray(reinterpret_cast<const char *>(text), int(bytes));
    return piece;
}

void UndoManager::unpack(const Piece &piece, QChar *out)
{
    const size_t bytes = size_t(piece.length) * sizeof(QChar);
    if (!piece.compressed) {
        std::memcpy(out, piece.data.constData(), bytes);
        return;
    }
    if (!_decompressor)
        _decompressor = ZSTD_createDCtx();
    const size_t n = _decompressor
                         ? ZSTD_decompressDCtx(_decompressor, out, bytes, piece.data.constData(),
                                               size_t(piece.data.size()))
                         : 0;
    // The frame was made here from exactly these bytes; anything else means
    // memory was corrupted, and a snapshot of blanks is the least harm.
    Q_ASSERT(n == bytes);
    if (ZSTD_isError(n) || n != bytes)
        std::fill(out, out + piece.length, QLatin1Char(' '));
}

namespace {
std::unique_ptr<UndoManager> &managerholder()
{
    static std::unique_ptr<UndoManager> manager;
    return manager;
}
} // namespace

UndoManager *undomanager()
{
    return managerholder().get();
}

void setundomanager(std::unique_ptr<UndoManager> manager)
{
    managerholder() = std::move(manager);
}
