#pragma once

#include <QColor>
#include <QString>

// Colour texts are "#rrggbb": "#" and two hexadecimal digits each for red,
// green and blue, no alpha. The empty text means "no colour" (a background
// that is not set) and is never converted.

// The three channels of color as "#rrggbb" in lower-case digits.
QString getcolorstring(const QColor &color);

// An opaque colour from characters 1-2 (red), 3-4 (green) and 5-6 (blue),
// each pair hexadecimal in either case. Character 0 is not examined and
// characters after the seventh are ignored. A text too short for six digits
// or with a non-hexadecimal digit among them reads as white, so a colour
// text edited by hand into something else never breaks the painting.
QColor getcolorfromstring(const QString &text);

// True for "#" followed by exactly six hexadecimal digits (either case).
bool iscolortext(const QString &text);
