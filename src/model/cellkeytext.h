#pragma once

#include <QChar>
#include <QtGlobal>

// The text of one coordinate of a cell key, for keys built in a plain buffer
// of char or QChar.
namespace CellKeyText {

inline void put(char *out, char c)
{
    *out = c;
}

inline void put(QChar *out, char c)
{
    *out = QLatin1Char(c);
}

// "+0012" for 12, "-12345" for -12345: a sign and at least four digits.
// out needs room for 21 characters; returns the number written. Always
// inlined: it runs for every note key written, read or looked up.
template <typename Char> Q_ALWAYS_INLINE int formatcoordinate(qint64 v, Char *out)
{
    char digits[24];
    int n = 0;
    quint64 magnitude = v < 0 ? quint64(-(v + 1)) + 1 : quint64(v);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (n < 4)
        digits[n++] = '0';
    int len = 0;
    put(out + len++, v < 0 ? '-' : '+');
    while (n)
        put(out + len++, digits[--n]);
    return len;
}

} // namespace CellKeyText
