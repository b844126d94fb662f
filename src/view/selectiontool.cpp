#include "selectiontool.h"

#include "mapengine.h"
#include "mapframe.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

const QColor fillcolor(0, 120, 215, 48);
const QColor outlinecolor(0, 60, 160);

} // namespace

SelectionTool::SelectionTool(MapFrame *frame) : QObject(frame), _frame(frame) {}

QRect SelectionTool::mapcells() const
{
    const MapEngine *map = _frame->map();
    return map ? QRect(0, 0, map->width(), map->height()) : QRect();
}

QPoint SelectionTool::clamped(const QPoint &cell) const
{
    const QRect cells = mapcells();
    if (cells.isEmpty())
        return QPoint();
    return QPoint(std::clamp(cell.x(), cells.left(), cells.right()),
                  std::clamp(cell.y(), cells.top(), cells.bottom()));
}

// The map may have shrunk (Undo, a resize, another map) since the selection
// was made: it holds what is left of it.
std::optional<QRect> SelectionTool::rect() const
{
    if (!_rect)
        return std::nullopt;
    const QRect r = *_rect & mapcells();
    if (r.isEmpty())
        return std::nullopt;
    return r;
}

void SelectionTool::select(const QRect &rect)
{
    const QRect r = rect.normalized() & mapcells();
    if (r.isEmpty()) {
        clear();
        return;
    }
    _anchor = r.topLeft();
    _active = r.bottomRight();
    setrect(r);
}

void SelectionTool::clear()
{
    setrect(std::nullopt);
}

void SelectionTool::press(const QPoint &cell)
{
    _pressed = cell;
    const std::optional<QRect> current = rect();
    _gesture = current && current->contains(cell) ? Gesture::Moving : Gesture::Selecting;
}

void SelectionTool::drag(const QPoint &cell)
{
    if (_gesture == Gesture::Selecting) {
        span(clamped(_pressed), clamped(cell));
    } else if (_gesture == Gesture::Moving) {
        const std::optional<QRect> current = rect();
        if (current)
            setghost(current->translated(cell - _pressed));
    }
}

void SelectionTool::release(bool dragged)
{
    const Gesture gesture = _gesture;
    _gesture = Gesture::None;
    const std::optional<QRect> ghost = _ghost;
    setghost(std::nullopt);
    if (!dragged) {
        // A click selects the one cell; a click beside the map selects nothing.
        if (mapcells().contains(_pressed))
            span(_pressed, _pressed);
        else
            clear();
        return;
    }
    const std::optional<QRect> current = rect();
    if (gesture == Gesture::Moving && ghost && current && ghost->topLeft() != current->topLeft())
        emit moved(*current, ghost->topLeft());
}

void SelectionTool::extend(const QPoint &from, const QPoint &to)
{
    // A new span starts at the cursor unless the cursor is the corner that
    // the last span left it on.
    const QPoint anchor = rect() && _active == from ? _anchor : from;
    span(anchor, clamped(to));
}

void SelectionTool::span(const QPoint &anchor, const QPoint &active)
{
    _anchor = anchor;
    _active = active;
    // Corner to corner, in either order: QRect's own normalizing takes a
    // rectangle one row or column high for an empty one.
    setrect(QRect(QPoint(std::min(anchor.x(), active.x()), std::min(anchor.y(), active.y())),
                  QPoint(std::max(anchor.x(), active.x()), std::max(anchor.y(), active.y()))));
}

QRect SelectionTool::canvasrect(const QRect &cells) const
{
    // The outline lies on the grid lines around the cells.
    const QRect first = _frame->cellrect(cells.left(), cells.top());
    const QRect last = _frame->cellrect(cells.right(), cells.bottom());
    return _frame->tocanvas(QRect(first.topLeft(), last.bottomRight() + QPoint(1, 1)));
}

QRegion SelectionTool::outline(const QRect &cells) const
{
    const QRect r = canvasrect(cells);
    QRegion band(r.adjusted(-2, -2, 2, 2));
    const QRect inner = r.adjusted(2, 2, -2, -2);
    if (inner.isValid())
        band -= inner;
    return band;
}

// Only what changed is repainted: the cells that came into or left the
// selection and the outlines, so a drag over a large area stays cheap.
void SelectionTool::setrect(const std::optional<QRect> &rect)
{

    const std::optional<QRect> before = this->rect();
    _rect = rect;
    const std::optional<QRect> after = this->rect();
    if (before == after)
        return;
    QRegion damage;
    QRegion inside;
    if (before) {
        damage |= outline(*before);
        inside ^= QRegion(canvasrect(*before));
    }
    if (after) {
        damage |= outline(*after);
        inside ^= QRegion(canvasrect(*after));
    }
    _frame->update(damage | inside);
    emit changed();
}

void SelectionTool::setghost(const std::optional<QRect> &ghost)
{
    if (ghost == _ghost)
        return;
    QRegion damage;
    if (_ghost)
        damage |= outline(*_ghost);
    if (ghost)
        damage |= outline(*ghost);
    _ghost = ghost;
    _frame->update(damage);
}

void SelectionTool::paint(QPainter &painter, const QRegion &area) const
{
    const auto dashed = [&painter](const QRect &r) {
        // White under black dashes: the outline shows on any background.
        const QRect line = r.adjusted(0, 0, -1, -1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(line);
        painter.setPen(QPen(outlinecolor, 1, Qt::DashLine));
        painter.drawRect(line);
    };
    painter.save();
    if (const std::optional<QRect> current = rect()) {
        const QRect r = canvasrect(*current);
        if (area.intersects(r.adjusted(-2, -2, 2, 2))) {
            painter.fillRect(r, fillcolor);
            dashed(r);
        }
    }
    if (_ghost) {
        const QRect r = canvasrect(*_ghost);
        if (area.intersects(r.adjusted(-2, -2, 2, 2)))
            dashed(r);
    }
    painter.restore();
}
