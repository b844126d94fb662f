/*
 * Builds the UI font from the shared family name at 9 points.
 */
#include "uifont.h"

const QString defaultfontname = QStringLiteral("Yu Gothic UI");

QFont uifont()
{
    return QFont(defaultfontname, 9);
}
