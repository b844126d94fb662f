#pragma once

#include <QIODevice>

// Passes a PDF on to another device, correcting the text maps of its fonts
// on the way. The PDF writer names each glyph of a font by the lowest
// character the font maps to it; CJK fonts map a Kangxi radical (U+2F00..)
// and the ideograph it looks like (大 and ⼤) to one glyph, so text copied
// or searched in the PDF would be the radicals. Each such radical in a text
// map becomes the ideograph it stands for: in a map's text the ideograph is
// what was meant, and the two look the same. The replacement has the same
// length, so the stream lengths and offsets the writer has counted hold.
class PdfUnicodeFilter : public QIODevice
{
public:
    explicit PdfUnicodeFilter(QIODevice &target);

    bool isSequential() const override { return true; }
    // The target stays open: its owner checks and closes it.
    void close() override;

    // Corrects the text map(s) in a piece of a PDF, in place.
    static void correct(QByteArray &piece);

protected:
    qint64 readData(char *data, qint64 maxsize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QIODevice &_target;
};
