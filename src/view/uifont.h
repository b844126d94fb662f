#pragma once

#include <QFont>
#include <QString>

// Family of the UI font; the UI font is this family at 9 points. It is set
// on the editing panel (its children inherit it) and on every dialog of the
// program's own.
extern const QString defaultfontname;
QFont uifont();
