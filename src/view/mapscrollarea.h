#pragma once

#include <QPoint>
#include <QScrollArea>
#include <QTimer>

class MapFrame;
class Ruler;

// The scroll area of the canvas, with the coordinate rulers in its margins
// along the top and the left. It zooms the canvas about a point that stays
// put (Ctrl + wheel, the View menu) and scrolls a cell or a dragging pointer
// into view.
class MapScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    MapScrollArea(MapFrame *canvas, QWidget *parent);

    Ruler *topruler() const { return _topruler; }
    Ruler *leftruler() const { return _leftruler; }

    // Sets the canvas's zoom (held to its range); the canvas point under
    // anchor, in viewport coordinates, stays under it. Without an anchor the
    // middle of the viewport stays.
    void zoomto(int percent, const QPoint &anchor);
    void zoomto(int percent);
    // The largest zoom, within the canvas's range, at which the whole map
    // fits the scroll area without scroll bars.
    int fitzoom() const;
    // Scrolls towards a canvas position that the pointer dragged to or
    // past the edge of the viewport. While the pointer stays there and the
    // gesture goes on, the view keeps scrolling, each step reported to the
    // canvas as a move of the pointer over the part of the map now under it.
    void autoscroll(const QPoint &canvaspos);
    bool autoscrolling() const { return _autoscroll.isActive(); }
    // Rulers follow the map: their width, position and labels.
    void updaterulers();
    // Room for the whole canvas at the zoom in use, with the rulers, without
    // scroll bars: what a window sized to the map gives the scroll area.
    QSize sizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void autoscrollstep();

    MapFrame *_canvas;
    QTimer _autoscroll;
    // Where the pointer of the drag is, in viewport coordinates.
    QPoint _dragpointer;
    Ruler *_topruler;
    Ruler *_leftruler;
    // Wheel rotation not yet turned into zoom steps, in eighths of a degree.
    int _wheelangle = 0;
};
