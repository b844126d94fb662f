#pragma once

#include <QByteArray>
#include <QSize>

#include <memory>

class QIODevice;
class QImage;

// Writes a PNG image row band by row band, so that an image of any size is
// never held whole: the caller paints a band, hands it over and reuses it.
// Rows are written as 8-bit RGB with the "Up" filter and quick deflate: a
// map's rows repeat the ones above them, which this packs small at a small
// share of the time of trying every filter.
class PngStreamWriter
{
public:
    // dotspermeter: the resolution recorded in the file (0: none).
    PngStreamWriter(QIODevice &device, const QSize &size, int dotspermeter = 0);
    ~PngStreamWriter();
    PngStreamWriter(const PngStreamWriter &) = delete;
    PngStreamWriter &operator=(const PngStreamWriter &) = delete;

    // The next rows of the image, top to bottom: as wide as the image, in
    // any QImage format (RGB32 goes fastest). False once the device refused
    // a write; the rest is then ignored.
    bool writerows(const QImage &band);
    // Ends the image after its last row; false when the device refused a
    // write or the rows did not add up to the image's height.
    bool finish();

private:
    struct Deflater;

    bool writechunk(const char *type, const QByteArray &data);
    bool deflate(const unsigned char *data, int size, bool last);

    QIODevice &_device;
    QSize _size;
    int _rowswritten = 0;
    bool _ok = true;
    QByteArray _row;
    QByteArray _previous;
    std::unique_ptr<Deflater> _deflater;
};
