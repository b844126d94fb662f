#include "snapshotstore.h"

#include "piecetext.h"
#include "validutf8.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Sizes of the pieces of a text of no known form, in UTF-16 code units.
constexpr int minpiece = 8192;
constexpr int maxpiece = 65536;
// Smaller pieces stay plain: compressing them saves little. In bytes.
constexpr int minpacked = 512;
// zstd's first fast level: on pieces of some kilobytes it compresses about
// half again as fast as level 1 and leaves the history about 1 % larger; a
// paste over a wide region sends megabytes of pieces out of the current
// snapshot at once.
constexpr int zstdlevel = -1;
// Batches of fewer bytes to compress are compressed in place: starting a
// thread costs about what compressing them does. In bytes.
constexpr qint64 minlater = 64 << 10;
// A compressor keeps room for the frames of pieces up to this size; a larger
// piece, rare, gets room of its own. In bytes.
constexpr int maxroom = 1 << 20;

// Whether the piece leaving the current snapshot has its text still to
// compress.
bool topack(const SnapshotStore::Piece &piece)
{
    return piece.packed.isEmpty() && piece.bytes >= minpacked;
}

} // namespace

SnapshotStore::~SnapshotStore()
{
    finishpacking();
    ZSTD_freeCCtx(_coolercompressor.context);
    ZSTD_freeCCtx(_compressor.context);
    ZSTD_freeCCtx(_packercompressor.context);
    ZSTD_freeDCtx(_decompressor);
}

void SnapshotStore::clear()
{
    finishpacking();
    _current.clear();
    _byhash.clear();
}

QString SnapshotStore::currenttext(int length) const
{
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (const PiecePtr &piece : qAsConst(_current)) {
        const QByteArray utf8 = piece->plain.isNull() ? textof(*piece) : piece->plain;
        const int n = decodeutf8(utf8.constData(), utf8.size(), out);
        Q_ASSERT(n == piece->length);
        // Memory was corrupted if a piece does not fill its place; blanks
        // are the least harm.
        if (n != piece->length)
            std::fill(out + std::max(n, 0), out + piece->length, QLatin1Char(' '));
        out += piece->length;
    }
    return text;
}

const QByteArray &SnapshotStore::plainof(Piece &piece)
{
    if (piece.pending)
        joinpacker();
    if (piece.plain.isNull())
        unpack(piece);
    return piece.plain;
}

void SnapshotStore::apply(const Step &step, bool forward)
{
    adoptcooled(false);
    // Pieces that come in first, so that one that only moves is never packed.
    // One still with the worker is taken back by plainof, which joins it.
    for (const Change &change : step) {
        for (const PiecePtr &in : forward ? change.after : change.before) {
            if (in->incurrent++ == 0) {
                plainof(*in);
                _byhash.insert(in->hash, in);
            }
        }
    }
    Pieces leaving;
    for (const Change &change : step) {
        for (const PiecePtr &out : forward ? change.before : change.after) {
            if (--out->incurrent == 0) {
                _byhash.remove(out->hash, out);
                leaving.append(out);
            }
        }
    }
    pack(leaving);
    // Places are those of the snapshot before the step: forward, the last
    // change goes first so that the places of the others stand; back, each
    // change's place in the later snapshot is its own once those before it
    // are undone.
    if (forward) {
        for (int i = step.size() - 1; i >= 0; --i)
            replace(step.at(i).at, step.at(i).before.size(), step.at(i).after);
    } else {
        for (const Change &change : step)
            replace(change.at, change.after.size(), change.before);
    }
}

void SnapshotStore::replace(int at, int count, const Pieces &with)
{
    if (count == with.size()) {
        std::copy(with.cbegin(), with.cend(), _current.begin() + at);
        return;
    }
    _current.erase(_current.begin() + at, _current.begin() + at + count);
    _current.insert(at, with.size(), PiecePtr());
    std::copy(with.cbegin(), with.cend(), _current.begin() + at);
}

SnapshotStore::Snapshot SnapshotStore::split(const QString &text)
{
    QByteArray utf8(3 * text.size(), Qt::Uninitialized);
    utf8.truncate(PieceText::encode(text.constData(), text.size(), utf8.data()));
    return splitutf8(utf8, false);
}

SnapshotStore::Snapshot SnapshotStore::splitparts(const QByteArray &utf8, bool views,
                                                  const DocumentPieces::Cut &cut)
{
    Snapshot snapshot;
    Shape &shape = snapshot.shape;
    shape.parted = true;
    shape.rowpieces = cut.rowpieces;
    shape.layout = {cut.width, cut.height, cut.signx, cut.signy, cut.offsetx, cut.offsety};
    // The pieces are views of the text itself, which they keep, rather than
    // ten megabytes copied into fresh memory when a large map opens. Not for
    // a text that is itself a view of bytes it does not keep.
    const QByteArray source = views && utf8.capacity() >= utf8.size() ? utf8 : QByteArray();
    snapshot.pieces.reserve(cut.ends.size());
    int start = 0;
    const int runs = shape.runsbegin();
    const int tail = cut.ends.size() - 1;
    for (int i = 0; i < cut.ends.size(); ++i) {
        const Part part = i == 0          ? Part::Header
                          : i < runs - 1  ? Part::Rows
                          : i == runs - 1 ? Part::NotesLine
                          : i < tail      ? Part::Run
                                          : Part::Tail;
        const int end = cut.ends.at(i);
        PiecePtr p = piece(part, utf8.constData() + start, end - start, source);
        if (part == Part::Run)
            p->first = cut.firsts.at(i - runs);
        snapshot.pieces.append(p);
        shape.length += p->length;
        start = end;
    }
    return snapshot;
}

SnapshotStore::PiecePtr SnapshotStore::piece(Part part, const QString &text)
{
    QByteArray utf8(3 * text.size(), Qt::Uninitialized);
    utf8.truncate(PieceText::encode(text.constData(), text.size(), utf8.data()));
    return piece(part, utf8.constData(), utf8.size(), QByteArray());
}

SnapshotStore::PiecePtr SnapshotStore::piece(Part part, const char *text, int bytes,
                                             const QByteArray &source)
{
    const quint64 hash = PieceText::hashbytes(text, bytes);
    if (PiecePtr found = findpiece(part, text, bytes, hash))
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
    made->part = part;
    return made;
}

SnapshotStore::PiecePtr SnapshotStore::piece(Part part, const QByteArray &utf8)
{
    const quint64 hash = PieceText::hashbytes(utf8.constData(), utf8.size());
    if (PiecePtr found = findpiece(part, utf8.constData(), utf8.size(), hash))
        return found;
    PiecePtr made(new Piece);
    made->plain = utf8;
    made->bytes = utf8.size();
    made->length =
        PieceText::unitsof(reinterpret_cast<const unsigned char *>(utf8.constData()), utf8.size());
    made->hash = hash;
    made->part = part;
    return made;
}

SnapshotStore::Snapshot SnapshotStore::splitutf8(const QByteArray &utf8, bool views)
{
    if (const auto parts = DocumentPieces::cut(utf8.constData(), utf8.size()))
        return splitparts(utf8, views, *parts);
    // A text of no known form: pieces end after a line whose own hash says
    // so, once they have their minimum size, so that an edit that moves
    // what follows it still shares the pieces after it.
    Snapshot snapshot;
    const auto *data = reinterpret_cast<const unsigned char *>(utf8.constData());
    const int size = utf8.size();
    snapshot.pieces.reserve(size / minpiece + 16);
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
        PiecePtr piece = findpiece(Part::Text, text, bytes, hash);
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
        snapshot.shape.length += length;
        start = end;
        startunit += length;
    }
    snapshot.pieces.squeeze();
    return snapshot;
}

void SnapshotStore::difference(const Pieces &from, const Pieces &to, int at, Step &step)
{
    const int common = std::min(from.size(), to.size());
    int head = 0;
    while (head < common && from.at(head) == to.at(head))
        ++head;
    int tail = 0;
    while (tail < common - head && from.at(from.size() - 1 - tail) == to.at(to.size() - 1 - tail))
        ++tail;
    const int fromend = from.size() - tail;
    const int toend = to.size() - tail;
    if (fromend != toend) {
        step.append({at + head, from.mid(head, fromend - head), to.mid(head, toend - head)});
        return;
    }
    // The same number of places: only the runs of places that differ.
    for (int i = head; i < fromend;) {
        if (from.at(i) == to.at(i)) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < fromend && from.at(end) != to.at(end))
            ++end;
        step.append({at + i, from.mid(i, end - i), to.mid(i, end - i)});
        i = end;
    }
}

SnapshotStore::Step SnapshotStore::diff(const Pieces &to) const
{
    Step step;
    difference(_current, to, 0, step);
    return step;
}

// A piece of the current snapshot with exactly this text.
SnapshotStore::PiecePtr SnapshotStore::findpiece(Part part, const char *text, int bytes,
                                                 quint64 hash) const
{
    for (auto it = _byhash.constFind(hash); it != _byhash.constEnd() && it.key() == hash; ++it) {
        const PiecePtr &piece = it.value();
        if (piece->part != part || piece->bytes != bytes)
            continue;
        // A run held compressed is compared unpacked: the hash is the same.
        const QByteArray utf8 = piece->plain.isNull() ? textof(*piece) : piece->plain;
        if (std::memcmp(utf8.constData(), text, size_t(bytes)) == 0)
            return piece;
    }
    return PiecePtr();
}

// The piece keeps only its compressed form, made once, or stays plain when
// that is smaller. The frame is made in the compressor's room and copied out,
// so that each piece costs one allocation of its own size.
void SnapshotStore::compress(Piece &piece, Compressor &compressor)
{
    if (topack(piece))
        piece.packed = frameof(piece.plain.constData(), piece.bytes, compressor);
    if (!piece.packed.isEmpty()) {
        piece.plain = QByteArray();
        piece.source = QByteArray();
    }
}

// The pieces have left the current snapshot: each keeps only its compressed
// form, on the worker when there is enough to compress.
void SnapshotStore::pack(const Pieces &leaving)
{
    qint64 bytes = 0;
    for (const PiecePtr &piece : leaving) {
        // A piece comes in through plainof, which takes it back from the
        // worker: none that leaves is still there.
        Q_ASSERT(!piece->pending);
        if (topack(*piece))
            bytes += piece->bytes;
    }
    if (bytes >= minlater) {
        packlater(leaving);
        return;
    }
    for (const PiecePtr &piece : leaving)
        compress(*piece, _compressor);
}

void SnapshotStore::packlater(const Pieces &leaving)
{
    // One batch at a time: the last one has mostly been done meanwhile.
    joinpacker();
    for (const PiecePtr &piece : leaving)
        piece->pending = true;
    _packing = leaving;
    try {
        // The worker reads _packing and writes _packercompressor, which the
        // main thread leaves alone until the join.
        _packer = std::thread([this] {
            for (const PiecePtr &piece : qAsConst(_packing))
                compress(*piece, _packercompressor);
        });
    } catch (const std::system_error &) {
        // No thread to be had: the pieces are compressed here and now.
        for (const PiecePtr &piece : leaving) {
            piece->pending = false;
            compress(*piece, _compressor);
        }
        _packing.clear();
    }
}

QByteArray SnapshotStore::frameof(const char *text, int bytes, Compressor &compressor)
{
    if (!compressor.context)
        compressor.context = ZSTD_createCCtx();
    const int bound = int(ZSTD_compressBound(size_t(bytes)));
    QByteArray own;
    QByteArray &room = bound <= maxroom ? compressor.room : own;
    if (room.size() < bound)
        room = QByteArray(bound, Qt::Uninitialized);
    const size_t n = compressor.context
                         ? ZSTD_compressCCtx(compressor.context, room.data(), size_t(bound), text,
                                             size_t(bytes), zstdlevel)
                         : 0;
    if (!compressor.context || ZSTD_isError(n) || n >= size_t(bytes - bytes / 8))
        return QByteArray();
    return QByteArray(room.constData(), int(n));
}

QByteArray SnapshotStore::textof(const Piece &piece) const
{
    return piece.plain.isNull() ? unpacked(piece.packed, piece.bytes, nullptr) : piece.plain;
}

QByteArray SnapshotStore::unpacked(const QByteArray &frame, int bytes, ZSTD_DCtx_s *context)
{
    QByteArray text(bytes, Qt::Uninitialized);
    ZSTD_DCtx_s *own = context ? nullptr : ZSTD_createDCtx();
    ZSTD_DCtx_s *used = context ? context : own;
    const size_t n = used ? ZSTD_decompressDCtx(used, text.data(), size_t(bytes), frame.constData(),
                                                size_t(frame.size()))
                          : 0;
    ZSTD_freeDCtx(own);
    // The frame was made here from exactly these bytes; anything else means
    // memory was corrupted.
    Q_ASSERT(n == size_t(bytes));
    if (ZSTD_isError(n) || n != size_t(bytes))
        text.fill(' ');
    return text;
}

void SnapshotStore::cool(qint64 minimum)
{
    adoptcooled(true);
    Cooling batch;
    qint64 runbytes = 0;
    for (const PiecePtr &piece : qAsConst(_current)) {
        const bool run = piece->part == Part::Run && piece->packed.isEmpty() &&
                         piece->bytes >= minpacked && !piece->plain.isNull();
        if (!run && piece->source.isNull())
            continue;
        batch.pieces.append(piece);
        batch.runs.append(run);
        batch.texts.append(piece->plain);
        batch.sources.append(piece->source);
        if (run)
            runbytes += piece->bytes;
    }
    if (batch.pieces.isEmpty() || runbytes < minimum)
        return;
    batch.made.resize(batch.pieces.size());
    _cooling = std::move(batch);
    _cooled = false;
    try {
        // The worker reads the batch's texts, kept alive by it, and writes
        // what it makes and its own compressor; it touches no piece.
        _cooler = std::thread([this] {
            for (int i = 0; i < _cooling.texts.size(); ++i) {
                const QByteArray &text = _cooling.texts.at(i);
                QByteArray &made = _cooling.made[i];
                if (_cooling.runs.at(i))
                    made = frameof(text.constData(), text.size(), _coolercompressor);
                if (made.isNull() && !_cooling.sources.at(i).isNull())
                    made = QByteArray(text.constData(), text.size());
            }
            _cooled = true;
        });
    } catch (const std::system_error &) {
        // No thread to be had: the snapshot stays as it is.
        _cooling = Cooling();
    }
}

void SnapshotStore::adoptcooled(bool wait) const
{
    if (!_cooler.joinable() || (!wait && !_cooled))
        return;
    _cooler.join();
    for (int i = 0; i < _cooling.pieces.size(); ++i) {
        Piece &piece = *_cooling.pieces.at(i);
        const QByteArray &made = _cooling.made.at(i);
        // Only a piece still current and as it was handed over.
        if (made.isNull() || piece.incurrent == 0 || piece.pending ||
            piece.plain.constData() != _cooling.texts.at(i).constData())
            continue;
        if (_cooling.runs.at(i) && made.size() < piece.bytes - piece.bytes / 8) {
            piece.packed = made;
            piece.plain = QByteArray();
        } else {
            piece.plain = made;
        }
        piece.source = QByteArray();
    }
    _cooling = Cooling();
}

void SnapshotStore::finishpacking() const
{
    adoptcooled(true);
    joinpacker();
}

void SnapshotStore::joinpacker() const
{
    if (!_packer.joinable())
        return;
    _packer.join();
    for (const PiecePtr &piece : qAsConst(_packing))
        piece->pending = false;
    _packing.clear();
}

void SnapshotStore::unpack(Piece &piece)
{
    if (!_decompressor)
        _decompressor = ZSTD_createDCtx();
    piece.plain = unpacked(piece.packed, piece.bytes, _decompressor);
}
