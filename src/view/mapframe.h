#pragma once

#include "cellcursor.h"
#include "floor.h"

#include <QFrame>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>

class MapEngine;
class CursorOutline;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class SelectionTool;

// The canvas: shows the map of the floor it is handed, painted by the renderer at the zoom in
// use, with the highlight of what a click would hit and the drag rectangle
// over it, and reports pointer gestures in world cells.
//
// Map pixels are the canvas pixels at 100 %: vertical grid line i lies on
// map column marginx() + i * pitchx(), horizontal grid line j on map row
// marginy() + j * pitchy(). At zoom z everything is scaled by z / 100 about
// the canvas origin; hit testing maps a canvas position to map pixels
// first (tomap), so one geometry serves painting and gestures at every zoom.
class MapFrame : public QFrame
{
    Q_OBJECT

public:
    // The tile set must exist; the canvas shows nothing until handed a floor.
    explicit MapFrame(QWidget *parent = nullptr);

    // Shows floor (null: none), following its changes from now on. The
    // cursor keeps its view coordinates: the cell of the new floor with the
    // coordinates the cursor had, or the nearest one.
    void setfloor(Floor *floor);
    Floor *floor() const { return _floor; }
    // The floor's map; null without a floor or before it is read.
    MapEngine *map() const;

    // Origin mode: every release is reported as a click and no drag
    // rectangle is drawn. Switched by the origin procedure.
    bool setoriginemode = false;
    // Selection mode: the left button selects and moves cells through the
    // selection (no drag rectangle, no reports), and Shift + arrow extends
    // the selection instead of drawing. Switched by the editing panel.
    bool selectmode = false;
    SelectionTool *selection() const { return _selection; }

    // Zoom range and the steps of zooming in and out, in percent.
    static constexpr int minimumzoom = 10;
    static constexpr int maximumzoom = 400;
    static const QVector<int> &zoomsteps();
    // The first step above zoom (direction > 0) or below it (direction < 0);
    // zoom itself past the last step.
    static int nextzoom(int zoom, int direction);
    int zoom() const { return _zoom; }
    // Held to minimumzoom..maximumzoom; the canvas takes its new size at once.
    void setzoom(int percent);

    // Geometry in map pixels, from the tile set's metrics.
    int pitchx() const;
    int pitchy() const;
    int marginx() const;
    int marginy() const;
    // The map pixel painted at a canvas position.
    QPoint tomap(const QPoint &pos) const;
    // The canvas pixel where a map pixel begins to be painted.
    QPoint tocanvas(const QPoint &mappixel) const;
    // The cell under a canvas position, rounded towards minus infinity and
    // not clamped: left of grid line 0 is column -1, right of line M column M.
    QPoint cellat(const QPoint &pos) const;
    // The map pixels of cell (x, y), without the grid line on its right and bottom.
    QRect cellrect(int x, int y) const;
    // The canvas pixels of cell (x, y) at the zoom in use.
    QRect canvasrect(int x, int y) const;
    // The canvas pixels that cover a rectangle of map pixels.
    QRect tocanvas(const QRect &maprect) const;

    // The size that holds the current map with its margins, in map pixels.
    QSize mapsize() const;
    // The same at the zoom in use: the canvas's size.
    QSize canvassize() const;
    // Resizes the canvas to canvassize() when it differs.
    void updatesize();

    QSize sizeHint() const override;

    // What a repaint must cover for the drag rectangle and the highlight to
    // show as they now are: wherever either may still show, and where they
    // are to be drawn. Empty when nothing changed, so a pointer move within
    // one edge band or cell centre repaints nothing.
    QRegion dragdamage() const;

    // What a click at canvas position pos hits: the direction letter "v"
    // (the left edge of the returned cell), "h" (its top edge) or "c" (the
    // cell itself). A position in the right or bottom band of a cell names
    // the neighbouring cell's edge. The cell is not clamped.
    QString hitat(const QPoint &pos, QPoint *cell) const;

    // The keyboard cursor, on a cell of the current map. It is shown while
    // the canvas has the keyboard focus.
    CellCursor cursor() const;
    // The canvas pixels the cursor is drawn in: its cell with the grid lines
    // around it and a little beyond (see CursorOutline).
    QRect cursorrect() const;
    // Puts the keyboard cursor on a cell (world cells, kept inside the map)
    // and reports it as a cursor move, so that the panel scrolls it into view.
    void setcursorcell(int x, int y);
    // The pointer is over the canvas (since its last enter or move there,
    // until it leaves).
    bool pointerinside() const { return _pointerinside; }
    // The edge or cell centre a click would hit, highlighted while the
    // pointer is over the canvas and no button is held.
    struct Hit
    {
        QPoint cell;
        QString direction;
        bool operator==(const Hit &o) const { return cell == o.cell && direction == o.direction; }
        bool operator!=(const Hit &o) const { return !(*this == o); }
    };
    std::optional<Hit> highlight() const { return _highlight; }
    // The buttons of the gesture in progress; NoButton while there is none.
    Qt::MouseButtons gesturebuttons() const { return _pressedbutton; }
    // The canvas position of the last press or move.
    QPoint pointerpos() const { return _pointerpos; }

    // Installed on the application: handles the press, move and release
    // events of this canvas (consumed), and notes the pointer leaving it.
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
    // The map's size or coordinates, or the zoom, changed what the rulers
    // beside the canvas show.
    void viewchanged();
    // Another floor is shown; the cursor is on the cell it lands on.
    void floorshown();
    void zoomchanged(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The floor's map changed: the canvas takes its size and repaints.
    void floorchanged();
    // The cell of a map pixel, and what a click there hits: the one
    // geometry of painting, the highlight and the gestures.
    QPoint cellofmap(const QPoint &mappixel) const;
    QString hitatmap(const QPoint &mappixel, QPoint *cell) const;
    void painthighlight(QPainter &painter, const QRegion &area);
    void paintdragrect(QPainter &painter, const QRegion &area);
    // The outline the drag rectangle of the gesture in progress is drawn
    // with, or nothing when none is drawn; canvas pixels.
    QRegion dragoutline() const;
    // The canvas pixels of a highlighted edge band or cell centre.
    QRect highlightrect(const Hit &hit) const;
    void sethighlight(const std::optional<Hit> &hit);
    // Tells the rulers when what they show has changed since the last call.
    void checkview();

    CursorOutline cursoroutline() const;
    void paintcursor(QPainter &painter, const QRegion &area);
    // The map's size in cells; 1 x 1 while there is no map.
    QSize cellcount() const;
    bool handlekey(const QKeyEvent &event);
    void movecursor(CellCursor::Side side, bool walk);
    // Puts the cursor on a cell of the map and repaints where it was and is.
    void placecursor(int x, int y);
    // A click on a side of the cursor cell turns the cursor to it.
    void faceclicked(const QPoint &cell, const QString &direction);

    // The gesture in progress is the selection mode's own.
    bool selectinggesture() const;
    void mousepress(const QMouseEvent &event);
    void mousemove(const QMouseEvent &event);
    void mouserelease();

    SelectionTool *_selection = nullptr;
    QPointer<Floor> _floor;
    int _zoom = 100;
    // The gesture in progress; NoButton while there is none.
    Qt::MouseButtons _pressedbutton = Qt::NoButton;
    // Cell, map pixel and position (map pixels) of the press.
    int _x1 = 0;
    int _y1 = 0;
    int _px1 = 0;
    int _py1 = 0;
    QPoint _pos1;
    // Screen position of the press.
    QPoint _pressscreen;
    // Cell and map pixel of the last press or move.
    int _x2 = 0;
    int _y2 = 0;
    int _px2 = 0;
    int _py2 = 0;
    QPoint _pointerpos;
    // The gesture has moved the drag distance; stays set until the release.
    bool _dragging = false;
    // Canvas pixels that may still show a drag rectangle painted earlier.
    QRegion _shown;
    CellCursor _cursor;
    bool _pointerinside = false;
    // What is highlighted now, and the canvas pixels that may still show a
    // highlight painted earlier.
    std::optional<Hit> _highlight;
    std::optional<Hit> _paintedhighlight;
    QRegion _highlightshown;
    // What the rulers were last told about: size, signs, offsets and zoom.
    QVector<int> _view;
};
