#include "pdfunicodefilter.h"

#include <QChar>
#include <QString>
#include <QVector>

#include <algorithm>

namespace {

bool ishex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The ideograph a radical look-alike stands for; 0 for any other character.
ushort ideographof(ushort u)
{
    // Kangxi Radicals and the CJK Radicals Supplement.
    if (u < 0x2E80 || u > 0x2FDF)
        return 0;
    const QString decomposed = QChar(u).decomposition();
    if (decomposed.size() != 1)
        return 0;
    const ushort ideograph = decomposed.at(0).unicode();
    return ideograph >= 0x3400 && ideograph <= 0x9FFF ? ideograph : 0;
}

// Rewrites the four-digit hex character at p (after its '<') in place.
void correctcode(char *p)
{
    const ushort u = QByteArray(p, 4).toUShort(nullptr, 16);
    const ushort ideograph = ideographof(u);
    if (!ideograph)
        return;
    const QByteArray hex = QByteArray::number(ideograph, 16).toUpper().rightJustified(4, '0');
    std::copy(hex.cbegin(), hex.cend(), p);
}

// The codes of one line of a bfchar or bfrange section that name
// characters: the last of "<glyph> <char>", each one of "<first> <last>
// [<char> ...]", and the last of "<first> <last> <char>" when the range is
// one glyph (a longer range counts up from its character).
void correctline(char *begin, char *end, bool range)
{
    QVector<char *> codes;
    bool array = false;
    for (char *p = begin; p < end; ++p) {
        if (*p == '[')
            array = true;
        if (*p != '<')
            continue;
        char *q = p + 1;
        while (q < end && ishex(*q))
            ++q;
        if (q < end && *q == '>')
            codes.append(q - p == 5 ? p + 1 : nullptr);
        p = q;
    }
    if (range && array) {
        for (int i = 2; i < codes.size(); ++i)
            if (codes.at(i))
                correctcode(codes.at(i));
        return;
    }
    const int expected = range ? 3 : 2;
    if (codes.size() != expected || !codes.last())
        return;
    if (range && (!codes.at(0) || !codes.at(1) || qstrncmp(codes.at(0), codes.at(1), 4) != 0))
        return;
    correctcode(codes.last());
}

// The lines between each "begin<section>" and "end<section>" of text.
void correctsections(QByteArray &text, const char *section, bool range)
{
    const QByteArray begin = QByteArray("begin") + section;
    const QByteArray end = QByteArray("end") + section;
    char *data = text.data();
    for (int at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at)) {
        const int stop = text.indexOf(end, at);
        if (stop < 0)
            return;
        int line = text.indexOf('\n', at);
        while (line >= 0 && line < stop) {
            const int next = text.indexOf('\n', line + 1);
            const int lineend = next < 0 || next > stop ? stop : next;
            correctline(data + line + 1, data + lineend, range);
            line = next;
        }
        at = stop;
    }
}

} // namespace

PdfUnicodeFilter::PdfUnicodeFilter(QIODevice &target) : _target(target) {}

void PdfUnicodeFilter::close()
{
    QIODevice::close();
}

void PdfUnicodeFilter::correct(QByteArray &piece)
{
    const int begin = piece.indexOf("begincmap");
    if (begin < 0 || piece.indexOf("endcmap", begin) < 0)
        return;
    correctsections(piece, "bfchar", false);
    correctsections(piece, "bfrange", true);
}

qint64 PdfUnicodeFilter::readData(char *, qint64)
{
    return -1;
}

qint64 PdfUnicodeFilter::writeData(const char *data, qint64 size)
{
    // The writer hands each text map over whole, in one piece; page
    // content is compressed or names glyphs by number, never this word.
    if (size > 9 && size < (64 << 20) &&
        QByteArray::fromRawData(data, int(size)).contains("begincmap")) {
        QByteArray piece(data, int(size));
        correct(piece);
        return _target.write(piece) == size ? size : -1;
    }
    return _target.write(data, size) == size ? size : -1;
}
