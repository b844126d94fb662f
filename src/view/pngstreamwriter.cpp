/*
 * Turns bands of painted rows into a PNG stream on a device. The constructor writes the signature
 * and header chunks, writerows() filters each row against the one above and passes it to zlib, and
 * finish() ends the compressed stream and adds IEND. The IDAT chunks together carry one zlib
 * stream, so the compressor and the previous row live on from band to band. A failure clears _ok,
 * after which further calls write nothing and return false.
 */
#include "pngstreamwriter.h"

#include <QIODevice>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

namespace {

// Deflated data goes out in IDAT chunks of this size.
constexpr int chunksize = 1 << 16;

QByteArray bigendian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

} // namespace

// Not to be copied or moved: zlib keeps a pointer to the stream, and the stream points into out.
struct PngStreamWriter::Deflater
{
    Deflater()
    {
        deflateInit(&stream, 1);
        reset();
    }
    ~Deflater() { deflateEnd(&stream); }
    void reset()
    {
        stream.next_out = reinterpret_cast<unsigned char *>(out.data());
        stream.avail_out = uInt(chunksize);
    }
    z_stream stream{};
    QByteArray out = QByteArray(chunksize, '\0');
};

PngStreamWriter::PngStreamWriter(QIODevice &device, const QSize &size, int dotspermeter)
    : _device(device), _size(size), _row(1 + 3 * size.width(), '\0'),
      _previous(3 * size.width(), '\0'), _deflater(std::make_unique<Deflater>())
{
    _ok = _device.write("\x89PNG\r\n\x1a\n", 8) == 8;
    QByteArray header = bigendian(quint32(size.width())) + bigendian(quint32(size.height()));
    // 8 bits per sample, RGB, deflate, adaptive filtering, not interlaced.
    header.append("\x08\x02\x00\x00\x00", 5);
    _ok = _ok && writechunk("IHDR", header);
    if (dotspermeter > 0) {
        const QByteArray unit = bigendian(quint32(dotspermeter));
        // The same density across and down; unit 1 is the metre. PNG wants this chunk before the
        // first IDAT.
        _ok = _ok && writechunk("pHYs", unit + unit + QByteArray(1, '\x01'));
    }
}

PngStreamWriter::~PngStreamWriter() = default;

bool PngStreamWriter::writechunk(const char *type, const QByteArray &data)
{
    // The checksum covers type and data, but the length counts the data alone: an empty IEND takes
    // 12 bytes and has length 0.
    const QByteArray typed = QByteArray(type, 4) + data;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()));
    const QByteArray chunk = bigendian(quint32(data.size())) + typed + bigendian(quint32(crc));
    return _device.write(chunk) == chunk.size();
}

bool PngStreamWriter::deflate(const unsigned char *data, int size, bool last)
{
    z_stream &z = _deflater->stream;
    z.next_in = const_cast<unsigned char *>(data);
    z.avail_in = uInt(size);
    for (;;) {
        // Z_BUF_ERROR only means that nothing was left to do, as when the last chunk came out
        // exactly full, so it is no failure.
        const int result = ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            return false;
        if (z.avail_out == 0) {
            // A full chunk; there may be more to come.
            if (!writechunk("IDAT", _deflater->out))
                return false;
            _deflater->reset();
            continue;
        }
        // Room left over: all input taken, and with the last rows the stream ended.
        break;
    }
    // The part-filled buffer waits for the next row's output.
    if (!last)
        return true;
    const int used = chunksize - int(z.avail_out);
    return used == 0 || writechunk("IDAT", _deflater->out.left(used));
}

bool PngStreamWriter::writerows(const QImage &band)
{
    // A band too many spoils the image for good: with 90 of 100 rows written, 16 more are refused
    // whole.
    if (!_ok || band.width() != _size.width() || _rowswritten + band.height() > _size.height())
        return _ok = false;
    const QImage rows =
        band.format() == QImage::Format_RGB32 || band.format() == QImage::Format_ARGB32
            ? band
            : band.convertToFormat(QImage::Format_RGB32);
    const int width = _size.width();
    auto *filtered = reinterpret_cast<unsigned char *>(_row.data());
    auto *above = reinterpret_cast<unsigned char *>(_previous.data());
    filtered[0] = 2; // Up: each byte less the one above it
    for (int y = 0; y < rows.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(rows.constScanLine(y));
        unsigned char *out = filtered + 1;
        for (int x = 0; x < width; ++x) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(qRed(pixels[x])),
                                          static_cast<unsigned char>(qGreen(pixels[x])),
                                          static_cast<unsigned char>(qBlue(pixels[x]))};
            for (int c = 0; c < 3; ++c) {
                // Wraps modulo 256, as the filter wants: 10 under 250 is stored as 16, and 16 +
                // 250 gives 10 again.
                out[3 * x + c] = static_cast<unsigned char>(rgb[c] - above[3 * x + c]);
                // After the loop this holds the current row, for the next row or band. It starts
                // as zeros, which PNG takes as the row above the first.
                above[3 * x + c] = rgb[c];
            }
        }
        if (!deflate(filtered, _row.size(), false))
            return _ok = false;
    }
    _rowswritten += rows.height();
    return true;
}

bool PngStreamWriter::finish()
{
    if (!_ok || _rowswritten != _size.height())
        return _ok = false;
    _ok = deflate(nullptr, 0, true) && writechunk("IEND", QByteArray());
    return _ok;
}
