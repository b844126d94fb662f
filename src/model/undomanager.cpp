#include "undomanager.h"

#include "validutf8.h"

#include <QSet>

#include <zstd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Piece boundaries come after a line whose own hash says so, once the piece
// has its minimum size: the same text cuts into the same pieces wherever it
// stands, so an edit that moves what follows it (a note added, a row grown)
// still shares the pieces after it. Sizes in UTF-16 code units.
constexpr int minpiece = 8192;
constexpr int maxpiece = 65536;
constexpr quint64 cutmask = 7;
// Smaller pieces stay plain: compressing them saves little. In bytes.
constexpr int minpacked = 512;
constexpr int zstdlevel = 1;

quint64 mix(quint64 h, quint64 word)
{
    h = (h ^ word) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
}

// Four words at a time in four independent lanes: the multiplications of
// one lane do not wait for the others.
quint64 hashbytes(const char *bytes, int size)
{
    quint64 lane[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                       0x082efa98ec4e6c89ULL};
    int i = 0;
    for (; i + 32 <= size; i += 32) {
        for (int k = 0; k < 4; ++k) {
            quint64 word;
            std::memcpy(&word, bytes + i + 8 * k, 8);
            lane[k] = mix(lane[k], word);
        }
    }
    quint64 h = mix(mix(mix(mix(quint64(size), lane[0]), lane[1]), lane[2]), lane[3]);
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        h = mix(h, word);
    }
    quint64 tail = 0;
    std::memcpy(&tail, bytes + i, size_t(size - i));
    return mix(h, tail);
}

// Whether a piece may end with the line break at text[end - 1]: a hash of
// the characters before it, cheap and the same wherever the line stands.
bool cutafter(const QChar *text, int end)
{
    quint64 h = 0;
    for (int i = std::max(0, end - 9); i < end; ++i)
        h = h * 31 + text[i].unicode();
    return (mix(h, 0) & cutmask) == 0;
}

// The UTF-16 code units of n bytes of UTF-8 (or of encode()'s bytes): one
// per sequence, two for a sequence of four bytes.
int unitsof(const unsigned char *p, int n)
{
    int units = 0;
    int i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(b) == 0) {
            units += 16;
            continue;
        }
        const __m128i continuation =
            _mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(char(0xc0))), _mm_set1_epi8(char(0x80)));
        const __m128i fourbytes =
            _mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(char(0xf0))), _mm_set1_epi8(char(0xf0)));
        units += 16 - __builtin_popcount(unsigned(_mm_movemask_epi8(continuation))) +
                 __builtin_popcount(unsigned(_mm_movemask_epi8(fourbytes)));
    }
#endif
    for (; i < n; ++i)
        units += int((p[i] & 0xc0) != 0x80) + int((p[i] & 0xf0) == 0xf0);
    return units;
}

// Byte offset, from p, of the first sequence that begins at or after the
// given number of code units (or n); *passed gets the units before it.
int skipunits(const unsigned char *p, int n, int units, int *passed)
{
    int i = 0;
    int u = 0;
    while (i < n && u < units) {
        if (units - u >= 16 && n - i >= 16) {
            u += unitsof(p + i, 16);
            i += 16;
            // A sequence cut at the block's end: finish it.
            while (i < n && (p[i] & 0xc0) == 0x80)
                ++i;
            continue;
        }
        u += 1 + int((p[i] & 0xf0) == 0xf0);
        ++i;
        while (i < n && (p[i] & 0xc0) == 0x80)
            ++i;
    }
    *passed = u;
    return i;
}

// cutafter() for the text whose UTF-8 is p: the line break at byte end - 1.
bool cutafterutf8(const unsigned char *p, int end)
{
    // The nine code units before end, the last first.
    char16_t units[9];
    int count = 0;
    int q = end;
    while (count < 9 && q > 0) {
        int first = q - 1;
        while (first > 0 && (p[first] & 0xc0) == 0x80)
            --first;
        const unsigned char c = p[first];
        uint code = c;
        if (c >= 0xf0)
            code = (uint(c & 0x07) << 18) | (uint(p[first + 1] & 0x3f) << 12) |
                   (uint(p[first + 2] & 0x3f) << 6) | uint(p[first + 3] & 0x3f);
        else if (c >= 0xe0)
            code = (uint(c & 0x0f) << 12) | (uint(p[first + 1] & 0x3f) << 6) |
                   uint(p[first + 2] & 0x3f);
        else if (c >= 0xc0)
            code = (uint(c & 0x1f) << 6) | uint(p[first + 1] & 0x3f);
        if (code >= 0x10000) {
            units[count++] = QChar::lowSurrogate(code);
            if (count < 9)
                units[count++] = QChar::highSurrogate(code);
        } else {
            units[count++] = char16_t(code);
        }
        q = first;
    }
    quint64 h = 0;
    for (int i = count - 1; i >= 0; --i)
        h = h * 31 + units[i];
    return (mix(h, 0) & cutmask) == 0;
}

// UTF-8 of n UTF-16 code units into out (room for 3 n bytes); a surrogate
// without its partner is written as the three bytes of its code unit, so
// that decodeutf8() gives back any text exactly. Returns the bytes written.
int encode(const QChar *text, int n, char *out)
{
    const auto *s = reinterpret_cast<const char16_t *>(text);
    auto *o = reinterpret_cast<unsigned char *>(out);
    int i = 0;
    while (i < n) {
        // Most of a document is ASCII: sixteen or four code units at a time.
#ifdef __SSE2__
        if (n - i >= 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(-0x80));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_packus_epi16(a, b));
                o += 16;
                i += 16;
                continue;
            }
        }
#endif
        if (n - i >= 4) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0xff80ff80ff80ff80ULL) == 0) {
                for (int k = 0; k < 4; ++k)
                    o[k] = static_cast<unsigned char>(s[i + k]);
                o += 4;
                i += 4;
                continue;
            }
        }
        const char16_t c = s[i++];
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xc0 | (c >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i])) {
            const uint code = QChar::surrogateToUcs4(c, s[i++]);
            *o++ = static_cast<unsigned char>(0xf0 | (code >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3f));
            *o++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3f));
            *o++ = static_cast<unsigned char>(0x80 | (code & 0x3f));
        } else {
            *o++ = static_cast<unsigned char>(0xe0 | (c >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        }
    }
    return int(o - reinterpret_cast<unsigned char *>(out));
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
    _current.clear();
    _byhash.clear();
    _uncut = QByteArray();
    emit changed(false, false);
}

void UndoManager::init(const QString &data)
{
    clear();
    save(data);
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

void UndoManager::settle()
{
    if (_uncut.isNull())
        return;
    Snapshot snapshot = splitutf8(std::exchange(_uncut, QByteArray()));
    setcurrent(snapshot.pieces);
    _undo[0] = std::move(snapshot);
}

void UndoManager::save(const QString &obj)
{
    settle();
    // Split against the current snapshot before the oldest one may go: the
    // current one is never the one dropped.
    push(split(obj));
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
        return _index > 0 ? text(_undo.at(_index - 1)) : QString();
    --_index;
    ++_undocount;
    _commited = false;
    emit changed(canundo(), canredo());
    return makecurrent(_index - 1);
}

QString UndoManager::redo()
{
    settle();
    if (!canredo())
        return _index > 0 ? text(_undo.at(_index - 1)) : QString();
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

QVector<QByteArray> UndoManager::currentpieces(QVector<QByteArray> *owners)
{
    settle();
    QVector<QByteArray> pieces;
    pieces.reserve(_current.size());
    for (const PiecePtr &piece : _current) {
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
    // A hash entry and a list entry per piece of the current snapshot.
    return total + _uncut.capacity() + qint64(_current.size()) * 48;
}

QString UndoManager::makecurrent(int i)
{
    if (i < 0 || i >= _undo.size() || !_undo.at(i).used)
        return QString();
    setcurrent(_undo.at(i).pieces);
    return text(_undo.at(i));
}

QString UndoManager::text(const Snapshot &snapshot) const
{
    QString text(snapshot.length, Qt::Uninitialized);
    QChar *out = text.data();
    for (const PiecePtr &piece : snapshot.pieces) {
        // Every piece of the current snapshot is plain.
        const int n = decodeutf8(piece->plain.constData(), piece->plain.size(), out);
        Q_ASSERT(n == piece->length);
        // Memory was corrupted if a piece does not fill its place; blanks
        // are the least harm.
        if (n != piece->length)
            std::fill(out + std::max(n, 0), out + piece->length, QLatin1Char(' '));
        out += piece->length;
    }
    return text;
}

void UndoManager::setcurrent(const QVector<PiecePtr> &pieces)
{
    ++_mark;
    for (const PiecePtr &piece : pieces) {
        if (piece->plain.isNull())
            unpack(*piece);
        piece->mark = _mark;
    }
    for (const PiecePtr &piece : qAsConst(_current)) {
        if (piece->mark != _mark)
            pack(*piece);
    }
    _current = pieces;
    _byhash.clear();
    _byhash.reserve(pieces.size());
    for (const PiecePtr &piece : pieces)
        _byhash.insert(piece->hash, piece);
}

UndoManager::Snapshot UndoManager::split(const QString &text)
{
    Snapshot snapshot;
    snapshot.used = true;
    snapshot.length = text.size();
    const QChar *data = text.constData();
    const int size = text.size();
    // Each piece is encoded here first; only new pieces keep a copy.
    QByteArray scratch;
    snapshot.pieces.reserve(_current.size() + 16);
    const QStringView view(text);
    int start = 0;
    while (start < size) {
        // The lines within the minimum size are not looked at: the piece
        // ends with the first line break after it that says so.
        int end = size;
        int from = start + minpiece - 1;
        while (from < size) {
            const int newline = int(view.indexOf(QLatin1Char('\n'), from));
            if (newline < 0)
                break;
            if (newline + 1 - start >= maxpiece || cutafter(data, newline + 1)) {
                end = newline + 1;
                break;
            }
            from = newline + 1;
        }
        const int length = end - start;
        if (scratch.size() < 3 * length)
            scratch.resize(3 * length);
        const int bytes = encode(data + start, length, scratch.data());
        const quint64 hash = hashbytes(scratch.constData(), bytes);
        PiecePtr piece = findpiece(scratch.constData(), bytes, hash);
        if (!piece) {
            piece = PiecePtr(new Piece);
            piece->plain = QByteArray(scratch.constData(), bytes);
            piece->bytes = bytes;
            piece->length = length;
            piece->hash = hash;
        }
        snapshot.pieces.append(piece);
        start = end;
    }
    // Kept for up to a hundred snapshots: no room to spare.
    snapshot.pieces.squeeze();
    return snapshot;
}

// The cuts of split(), found in the UTF-8 itself: the same text makes the
// same pieces whichever form it comes in.
UndoManager::Snapshot UndoManager::splitutf8(const QByteArray &utf8)
{
    Snapshot snapshot;
    snapshot.used = true;
    const auto *data = reinterpret_cast<const unsigned char *>(utf8.constData());
    const int size = utf8.size();
    snapshot.pieces.reserve(_current.size() + 16);
    // The pieces are views of the text itself, which they keep, rather than
    // ten megabytes copied into fresh memory when a large map opens. Not for
    // a text that is itself a view of bytes it does not keep.
    const bool owned = utf8.capacity() >= size;
    int start = 0;
    int startunit = 0;
    while (start < size) {
        int end = size;
        int passed = 0;
        int from = start + skipunits(data + start, size - start, minpiece - 1, &passed);
        int fromunit = startunit + passed;
        while (from < size) {
            const auto *newline = static_cast<const unsigned char *>(
                std::memchr(data + from, '\n', size_t(size - from)));
            if (!newline)
                break;
            const int at = int(newline - data);
            const int atunit = fromunit + unitsof(data + from, at - from);
            if (atunit + 1 - startunit >= maxpiece || cutafterutf8(data, at + 1)) {
                end = at + 1;
                break;
            }
            from = at + 1;
            fromunit = atunit + 1;
        }
        const int bytes = end - start;
        const int length = unitsof(data + start, bytes);
        const char *text = utf8.constData() + start;
        const quint64 hash = hashbytes(text, bytes);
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
