/*
 * Converts between colours and their hexadecimal text. Reading and checking share channel(), whose
 * -1 marks a bad digit: the reader turns that into white, the checker into false.
 */
#include "colortext.h"

namespace {

// The value 0..15 of a hexadecimal digit, or -1.
int hexdigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The channel written at text[first], text[first + 1], or -1.
int channel(const QString &text, int first)
{
    const int high = hexdigit(text.at(first));
    const int low = hexdigit(text.at(first + 1));
    // "7f" gives 7 * 16 + 15 = 127.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

QString getcolorstring(const QColor &color)
{
    return QString::asprintf("#%02x%02x%02x", color.red(), color.green(), color.blue());
}

QColor getcolorfromstring(const QString &text)
{
    // channel() reads up to index 6 without a bounds check, so shorter texts must leave here.
    if (text.size() < 7)
        return QColor(Qt::white);
    const int red = channel(text, 1);
    const int green = channel(text, 3);
    const int blue = channel(text, 5);
    if (red < 0 || green < 0 || blue < 0)
        return QColor(Qt::white);
    return QColor::fromRgb(red, green, blue);
}

bool iscolortext(const QString &text)
{
    // The size is tested first, which keeps the reads after it in range.
    return text.size() == 7 && text.at(0) == QLatin1Char('#') && channel(text, 1) >= 0 &&
           channel(text, 3) >= 0 && channel(text, 5) >= 0;
}
