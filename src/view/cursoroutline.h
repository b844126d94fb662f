#pragma once

#include "cellcursor.h"

#include <QColor>
#include <QRect>
#include <QVector>

class QPainter;

// The keyboard cursor as the canvas draws it: a dark ring on the grid lines
// around its cell and a light ring just inside, so that one of the two
// stands out on any background colour, and the faced side twice as thick.
// Nothing is drawn further into the cell, where its mark is: a mark keeps
// every pixel it has without the cursor.
class CursorOutline
{
public:
    // box: canvas pixels from the cell's left and top grid line to its right
    // and bottom grid line, both lines included. thickness: of each ring, in
    // canvas pixels (at least 1).
    CursorOutline(const QRect &box, CellCursor::Side facing, int thickness);

    // Every pixel the outline paints lies in here.
    QRect bounds() const;
    void paint(QPainter &painter) const;

    // Black and white: whatever the background, one of them has a contrast
    // ratio of at least 4.5 to it.
    static QColor dark() { return QColor(0, 0, 0); }
    static QColor light() { return QColor(255, 255, 255); }

private:
    // The sides of r, each band t pixels deep.
    static QVector<QRect> ring(const QRect &r, int t);
    QVector<QRect> darkbands() const;
    QVector<QRect> lightbands() const;

    QRect _box;
    CellCursor::Side _facing;
    int _t;
};
