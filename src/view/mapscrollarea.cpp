#include "mapscrollarea.h"

#include "mapframe.h"
#include "ruler.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

MapScrollArea::MapScrollArea(MapFrame *canvas, QWidget *parent)
    : QScrollArea(parent), _canvas(canvas)
{
    // The canvas sizes itself to the map; the scroll area must not stretch it.
    setWidgetResizable(false);
    setWidget(canvas);
    _topruler = new Ruler(Qt::Horizontal, canvas, this);
    _leftruler = new Ruler(Qt::Vertical, canvas, this);
    connect(canvas, &MapFrame::viewchanged, this, &MapScrollArea::updaterulers);
    // About 30 steps a second, a cell or so each.
    _autoscroll.setInterval(30);
    connect(&_autoscroll, &QTimer::timeout, this, &MapScrollArea::autoscrollstep);
    updaterulers();
}

void MapScrollArea::updaterulers()
{
    const int top = _topruler->thickness();
    const int left = _leftruler->thickness();
    if (viewportMargins() != QMargins(left, top, 0, 0))
        setViewportMargins(left, top, 0, 0);
    const QRect port = viewport()->geometry();
    _topruler->setGeometry(port.left(), port.top() - top, port.width(), top);
    _leftruler->setGeometry(port.left() - left, port.top(), left, port.height());
    _topruler->update();
    _leftruler->update();
}

QSize MapScrollArea::sizeHint() const
{
    const QMargins margins = viewportMargins();
    const int frame = 2 * frameWidth();
    return _canvas->canvassize() + QSize(margins.left() + margins.right() + frame,
                                         margins.top() + margins.bottom() + frame);
}

void MapScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updaterulers();
}

void MapScrollArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (dx != 0)
        _topruler->update();
    if (dy != 0)
        _leftruler->update();
}

void MapScrollArea::zoomto(int percent, const QPoint &anchor)
{
    const int before = _canvas->zoom();
    // The map point under the anchor, in map pixels.
    const QPointF mappoint = QPointF(anchor - _canvas->pos()) * 100.0 / before;
    _canvas->setzoom(percent);
    const int after = _canvas->zoom();
    if (after == before)
        return;
    const QPointF now = mappoint * after / 100.0;
    horizontalScrollBar()->setValue(int(std::lround(now.x() - anchor.x())));
    verticalScrollBar()->setValue(int(std::lround(now.y() - anchor.y())));
    updaterulers();
}

void MapScrollArea::zoomto(int percent)
{
    zoomto(percent, viewport()->rect().center());
}

int MapScrollArea::fitzoom() const
{
    const QSize map = _canvas->mapsize();
    // The view without scroll bars, less the frame and the rulers.
    const QMargins rulers = viewportMargins();
    const QSize room = contentsRect().size() -
                       QSize(rulers.left() + rulers.right(), rulers.top() + rulers.bottom());
    if (map.isEmpty() || room.isEmpty())
        return MapFrame::minimumzoom;
    const int percent =
        std::min(room.width() * 100 / map.width(), room.height() * 100 / map.height());
    return std::clamp(percent, int(MapFrame::minimumzoom), int(MapFrame::maximumzoom));
}

void MapScrollArea::autoscroll(const QPoint &canvaspos)
{
    _dragpointer = canvaspos + _canvas->pos();
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    // A margin of about a cell: the drag reaches past the last visible cell
    // before the pointer leaves the view.
    const QRect cell = _canvas->canvasrect(0, 0);
    ensureVisible(canvaspos.x(), canvaspos.y(), cell.width(), cell.height());
    if (x != horizontalScrollBar()->value() || y != verticalScrollBar()->value())
        _autoscroll.start();
    else
        _autoscroll.stop();
}

// The pointer has not moved on the screen, but the map under it has.
void MapScrollArea::autoscrollstep()
{
    const Qt::MouseButtons held = _canvas->gesturebuttons();
    if (held == Qt::NoButton) {
        _autoscroll.stop();
        return;
    }
    const QPoint pos = _dragpointer - _canvas->pos();
    QMouseEvent move(QEvent::MouseMove, pos, _canvas->mapToGlobal(pos), Qt::NoButton, held,
                     QGuiApplication::keyboardModifiers());
    _canvas->eventFilter(_canvas, &move);
}

void MapScrollArea::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // One zoom step per notch (120 eighths of a degree); finer wheels add up.
    _wheelangle += event->angleDelta().y();
    const QPoint anchor = event->position().toPoint();
    while (std::abs(_wheelangle) >= 120) {
        const int direction = _wheelangle > 0 ? 1 : -1;
        _wheelangle -= direction * 120;
        zoomto(MapFrame::nextzoom(_canvas->zoom(), direction), anchor);
    }
    event->accept();
}
