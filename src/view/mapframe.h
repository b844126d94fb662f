#pragma once

#include "cellcursor.h"

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;

// The canvas: shows the current map, painted by the renderer, with the drag
// rectangle and the keyboard cursor over it; reports pointer gestures in world
// cells and the keys that edit at the cursor. Vertical grid line i lies on
// column marginx() + i * pitchx(), horizontal grid line j on row marginy() + j * pitchy().
class MapFrame : public QFrame
{
    Q_OBJECT

public:
    // The tile set and the current map must exist.
    explicit MapFrame(QWidget *parent = nullptr);

    // Origin mode: every release is reported as a click and no drag
    // rectangle is drawn. Switched by the origin procedure.
    bool setoriginemode = false;

    // Geometry in canvas pixels, from the tile set's metrics.
    int pitchx() const;
    int pitchy() const;
    int marginx() const;
    int marginy() const;
    // The cell under a canvas position, rounded towards minus infinity and
    // not clamped: left of grid line 0 is column -1, right of line M column M.
    QPoint cellat(const QPoint &pos) const;
    // The pixels of cell (x, y), without the grid line on its right and bottom.
    QRect cellrect(int x, int y) const;

    // The size that holds the current map with its margins.
    QSize mapsize() const;
    // Resizes the canvas to mapsize() when it differs. Painting does this as
    // well; calling it before a repaint spares the paint after the resize.
    void updatesize();

    QSize sizeHint() const override;

    // What a repaint must cover for the drag rectangle to show as it now
    // is: wherever one may still show, and the outline of the gesture in
    // progress. Empty when no rectangle shows and none is to be drawn, so a
    // pointer move without a button held repaints nothing.
    QRegion dragdamage() const;

    // What a click at canvas position pos hits: the direction letter "v"
    // (the left edge of the returned cell), "h" (its top edge) or "c" (the
    // cell itself). A position in the right or bottom band of a cell names
    // the neighbouring cell's edge. The cell is not clamped.
    QString hitat(const QPoint &pos, QPoint *cell) const;

    // The keyboard cursor, on a cell of the current map. It is shown while
    // the canvas has the keyboard focus.
    CellCursor cursor() const;
    // The pixels the cursor is drawn in: the part of its cell that the wall
    // tiles leave free, so that the edges stay visible under it.
    QRect cursorrect() const;
    // The pointer is over the canvas (since its last enter or move there,
    // until it leaves).
    bool pointerinside() const { return _pointerinside; }

    // Installed on the application: handles the press, move and release
    // events of this canvas (consumed) and lets everything else pass.
    bool eventFilter(QObject *obj, QEvent *event) override;

signals:
    void mouse_moved(int x, int y, int buttons);
    void mouse_released(int x, int y, QString direction);
    void mouse_drag_released(int x1, int y1, int x2, int y2, int eraseonly);
    void mouse_left();
    // Keyboard reports, in world cells of the map. A cursor move by a key
    // (not by a click); a step with Shift from (x1, y1) to the next cell
    // (x2, y2); a digit typed for the faced edge; Enter, Space and Delete at
    // the cursor cell.
    void cursor_moved(int x, int y);
    void cursor_walked(int x1, int y1, int x2, int y2);
    void cursor_edge_typed(int x, int y, QString direction, int wall);
    void cursor_entered(int x, int y);
    void cursor_filled(int x, int y);
    void cursor_cleared(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintdragrect(QPainter &painter, const QRegion &area);
    // The outline the drag rectangle of the gesture in progress is drawn
    // with, or nothing when none is drawn.
    QRegion dragoutline() const;

    void paintcursor(QPainter &painter, const QRegion &area);
    // The map's size in cells; 1 x 1 while there is no map.
    QSize cellcount() const;
    bool handlekey(const QKeyEvent &event);
    void movecursor(CellCursor::Side side, bool walk);
    // Puts the cursor on a cell of the map and repaints where it was and is.
    void placecursor(int x, int y);
    // A click on a side of the cursor cell turns the cursor to it.
    void faceclicked(const QPoint &cell, const QString &direction);

    void mousepress(const QMouseEvent &event);
    void mousemove(const QMouseEvent &event);
    void mouserelease();

    // The gesture in progress; NoButton while there is none.
    Qt::MouseButtons _pressedbutton = Qt::NoButton;
    // Cell, canvas pixel and position of the press.
    int _x1 = 0;
    int _y1 = 0;
    int _px1 = 0;
    int _py1 = 0;
    QPoint _pos1;
    // Cell and canvas pixel of the last press or move.
    int _x2 = 0;
    int _y2 = 0;
    int _px2 = 0;
    int _py2 = 0;
    // The gesture has moved the drag distance; stays set until the release.
    bool _dragging = false;
    // Pixels that may still show a drag rectangle painted earlier.
    QRegion _shown;
    CellCursor _cursor;
    bool _pointerinside = false;
};
