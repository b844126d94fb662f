#pragma once

#include <QString>
#include <QStringList>

// The floors of a dungeon: the map files in one folder. Lists them by name
// without reading any, in natural order.
class FloorFolder
{
public:
    // The extension of a floor's file, with its dot, compared without regard to case.
    static const QString extension;
    // Most floors listed: a folder holding more map files than any dungeon
    // has floors gets its first MAX_FLOORS names in natural order.
    static constexpr int MAX_FLOORS = 10000;

    // The absolute paths of the map files in folder, in natural order of
    // their names; empty for a folder that cannot be read.
    static QStringList list(const QString &folder);
    // Whether name (a file name, no folder) is a floor's.
    static bool isfloorname(const QString &name);
};
