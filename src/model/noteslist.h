#pragma once

#include <QString>
#include <QVector>

class MapEngine;

// The notes list that goes with an exported or printed map: every cell with
// a mark or a detail, in view coordinates.
class NotesList
{
public:
    struct Entry
    {
        int x = 0; // view coordinates
        int y = 0;
        QString mark;   // as the user typed it (unescaped)
        QString detail; // unescaped; may hold line breaks
        // "(x, y) mark detail" on one line: an empty mark or detail leaves no
        // gap, and the detail's line breaks become " / ".
        QString text() const;
    };

    // The entries sorted by view x, then view y, both ascending, so that the
    // list reads like an index of the coordinates the user sees.
    static QVector<Entry> entries(const MapEngine &map);
};
