#include "cellcursor.h"

#include <algorithm>

void CellCursor::setcell(int x, int y, int width, int height)
{
    _x = std::clamp(x, 0, std::max(0, width - 1));
    _y = std::clamp(y, 0, std::max(0, height - 1));
}

bool CellCursor::step(Side side, int width, int height)
{
    _facing = side;
    // The map may have shrunk under the cursor since its last move.
    setcell(_x, _y, width, height);
    const int oldx = _x, oldy = _y;
    switch (side) {
    case Up:
        setcell(_x, _y - 1, width, height);
        break;
    case Right:
        setcell(_x + 1, _y, width, height);
        break;
    case Down:
        setcell(_x, _y + 1, width, height);
        break;
    case Left:
        setcell(_x - 1, _y, width, height);
        break;
    }
    return _x != oldx || _y != oldy;
}

// The bottom and right sides are the top and left edges of the next entry:
// for the last row and column those are the border row and column of the
// edge grid, which the map draws.
QPoint CellCursor::facededge(QChar *direction) const
{
    const bool vertical = _facing == Left || _facing == Right;
    if (direction)
        *direction = QLatin1Char(vertical ? 'v' : 'h');
    return QPoint(_x + (_facing == Right ? 1 : 0), _y + (_facing == Down ? 1 : 0));
}
