#pragma once

#include <QString>
#include <QVector>

class MapEngine;

// The notes list that goes with an exported or printed map: every cell with
// a mark or a detail, in view coordinates.
class NotesList
{
public:
    // A mark or a detail is listed up to this many characters, then "…":
    // the list costs what the notes' count makes it cost, whatever their
    // length, and a page of it stays readable.
    static constexpr int maxlisted = 2000;

    struct Entry
    {
        int x = 0; // view coordinates
        int y = 0;
        QString mark;   // as the user typed it (unescaped), bounded
        QString detail; // unescaped, bounded; may hold line breaks
        // "(x, y)" as the list shows it.
        QString place() const;
    };

    // The entries in reading order: the top row of the map as it is shown
    // first, each row from left to right.
    static QVector<Entry> entries(const MapEngine &map);
    // The first maxlisted characters of text, then "…" when there is more;
    // a character made of two UTF-16 units is not cut in half.
    static QString bounded(const QString &text);
    // The text of a stored (escaped) mark or detail, bounded, without
    // unescaping more of it than is listed.
    static QString listed(const QString &escaped);
};
