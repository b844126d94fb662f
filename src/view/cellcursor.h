#pragma once

#include <QChar>
#include <QPoint>

// The keyboard cursor of the canvas: one cell in world coordinates and the
// side it faces. It knows the map only through the size handed to it, and
// keeps to the map's cells.
class CellCursor
{
public:
    enum Side
    {
        Up,
        Right,
        Down,
        Left
    };

    int x() const { return _x; }
    int y() const { return _y; }
    Side facing() const { return _facing; }
    void setfacing(Side side) { _facing = side; }

    // Puts the cursor on a cell; a cell outside a map of width x height
    // cells is brought to the nearest cell of the map.
    void setcell(int x, int y, int width, int height);
    // Faces side and moves one cell that way. At the map's border the
    // cursor only turns; false then.
    bool step(Side side, int width, int height);

    // The edge on the faced side: the edge grid entry (x, y) and its
    // direction letter, 'h' for the top edge of that entry, 'v' for its left.
    QPoint facededge(QChar *direction) const;

private:
    int _x = 0;
    int _y = 0;
    Side _facing = Up;
};
