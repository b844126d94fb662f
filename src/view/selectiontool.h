#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <optional>

class MapFrame;
class QPainter;

// The selection of the canvas: a rectangle of world cells, drawn over the
// map as a dashed outline with a light translucent fill, and the gestures of
// the selection mode that make and move it. It keeps to the map's cells as
// the canvas reports its size.
//
// A drag selects the rectangle of cells it covers and a click one cell; a
// drag that starts inside the selection moves it, its outline following the
// pointer until the release reports the move. Shift with an arrow key
// extends the selection from where it started to the cursor.
class SelectionTool : public QObject
{
    Q_OBJECT
public:
    explicit SelectionTool(MapFrame *frame);

    // The selected cells, clipped to the map; none while nothing is selected.
    std::optional<QRect> rect() const;
    // Selects rect (world cells, clipped to the map); an empty one clears.
    void select(const QRect &rect);
    void clear();

    // The pointer gestures of the selection mode, in world cells as the
    // canvas reports them (not clamped).
    void press(const QPoint &cell);
    void drag(const QPoint &cell);
    // dragged: the gesture went past the drag distance.
    void release(bool dragged);
    // A Shift + arrow step of the cursor from cell from to cell to.
    void extend(const QPoint &from, const QPoint &to);

    // Draws the selection and the outline of a move in progress over what
    // is painted in area.
    void paint(QPainter &painter, const QRegion &area) const;

signals:
    // The selection changed; rect() tells what it is now.
    void changed();
    // A drag moved the selected cells so that their top-left cell is to.
    void moved(QRect from, QPoint to);

private:
    // The canvas pixels of a rectangle of cells.
    QRect canvasrect(const QRect &cells) const;
    // The pixels the dashed outline of cells covers, with some to spare.
    QRegion outline(const QRect &cells) const;
    // The cells of the map, and a cell brought into them.
    QRect mapcells() const;
    QPoint clamped(const QPoint &cell) const;
    // Makes the selection span from anchor to active and repaints what changed.
    void span(const QPoint &anchor, const QPoint &active);
    void setrect(const std::optional<QRect> &rect);
    void setghost(const std::optional<QRect> &ghost);

    MapFrame *_frame;
    std::optional<QRect> _rect;
    // Where the selection started and the corner that follows the cursor or
    // the pointer: Shift + arrow goes on from the corner it left.
    QPoint _anchor;
    QPoint _active;
    // The gesture in progress: none, selecting, or moving the selection from
    // the cell pressed, its outline at _ghost.
    enum class Gesture
    {
        None,
        Selecting,
        Moving
    };
    Gesture _gesture = Gesture::None;
    QPoint _pressed;
    std::optional<QRect> _ghost;
};
