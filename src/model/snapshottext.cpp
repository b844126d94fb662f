/*
 * Turns a held snapshot into the ordered UTF-8 pieces of its text. pieces() walks the places once,
 * with one cursor into the framed rows and one into the packed pieces, and fills the null places
 * from them. A framed row goes through readrow(), which decodes its held segments into grid
 * entries, and then writerow(), which writes those entries at the row's own width.
 */
#include "snapshottext.h"

#include "documentpieces.h"
#include "mapwriter.h"

#include <zstd.h>

#include <utility>

SnapshotText::SnapshotText(QVector<QByteArray> pieces, QVector<PackedPiece> packed,
                           QVector<FramedRow> rows)
    : _pieces(std::move(pieces)), _packed(std::move(packed)), _rows(std::move(rows))
{
}

QVector<QByteArray> SnapshotText::pieces() const
{
    if (_rows.isEmpty() && _packed.isEmpty())
        return _pieces;
    QVector<QByteArray> pieces;
    pieces.reserve(_pieces.size() + _rows.size() * 8);
    ZSTD_DCtx *context = _packed.isEmpty() ? nullptr : ZSTD_createDCtx();
    int row = 0;
    int packed = 0;
    // Both cursors only move forward, so rows and packed pieces must be sorted by place: an entry
    // out of order would never match, and would block those behind it.
    for (int i = 0; i < _pieces.size(); ++i) {
        if (row < _rows.size() && _rows.at(row).at == i) {
            const FramedRow &framed = _rows.at(row++);
            QVector<MapEngine::Edge> entries(framed.width + 1);
            // Pieces the history wrote always read; should they not, the text
            // keeps them as they are rather than lose the row.
            if (readrow(framed.held.constData(), &framed.frame, framed.width, framed.last,
                        entries.data()))
                pieces += writerow(entries.constData(), framed.width, framed.last);
            else
                pieces += framed.held;
        } else if (packed < _packed.size() && _packed.at(packed).at == i) {
            const PackedPiece &piece = _packed.at(packed++);
            pieces.append(SnapshotStore::unpacked(piece.frame, piece.bytes, context));
        } else {
            pieces.append(_pieces.at(i));
        }
    }
    // zstd accepts a null context here, so the case without packed pieces needs no check.
    ZSTD_freeDCtx(context);
    return pieces;
}

bool SnapshotText::readrow(const QByteArray *held, const SnapshotStore::Frame *frame, int width,
                           bool last, MapEngine::Edge *entries)
{
    const int basewidth = frame ? frame->basewidth : width;
    const int segments = DocumentPieces::segmentsperrow(basewidth);
    QVector<quint8> h(basewidth + 1, 0);
    QVector<quint8> v(basewidth + 1, 0);
    // The last grid row has horizontal edges only: one half is read, and v stays zero.
    for (int half = 0; half < (last ? 1 : 2); ++half) {
        for (int k = 0; k < segments; ++k) {
            const QByteArray &plain = held[half * segments + k];
            int first = 0;
            int count = 0;
            if (!DocumentPieces::readsegment(plain.constData(), plain.size(), basewidth, k,
                                             half == 0, &first, &count, (half == 0 ? h : v).data()))
                return false;
        }
    }
    for (int x = 0; x <= width; ++x) {
        // Column x of the row is column x - shift of the held pieces: with a shift of 2, x = 5
        // reads held column 3. Columns outside first..last, or outside the held width, get a
        // default Edge.
        const int b = frame ? x - frame->shift : x;
        const bool kept = !frame || (x >= frame->first && x <= frame->last);
        entries[x] = kept && b >= 0 && b <= basewidth ? MapEngine::Edge{h.at(b), v.at(b)}
                                                      : MapEngine::Edge();
    }
    return true;
}

QVector<QByteArray> SnapshotText::writerow(const MapEngine::Edge *entries, int width, bool last)
{
    QString row(2 * width + 3, Qt::Uninitialized);
    QVector<QByteArray> pieces;
    for (int half = 0; half < (last ? 1 : 2); ++half) {
        MapWriter::rowchars(entries, width, half == 0, row.data());
        pieces += DocumentPieces::rowsegments(row.constData(), width);
    }
    return pieces;
}
