#include "mapframe.h"

#include "mapengine.h"
#include "mapimages.h"
#include "maprenderer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

namespace {

// Quotients rounded towards minus infinity and plus infinity; d > 0.
int floordiv(int n, int d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

} // namespace

MapFrame::MapFrame(QWidget *parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updatesize();
}

// The renderer's geometry; the guard only keeps the divisions of hit
// testing safe before a tile set exists.
int MapFrame::pitchx() const
{
    return mapimages() ? MapRenderer::pitchx(*mapimages()) : 1;
}

int MapFrame::pitchy() const
{
    return mapimages() ? MapRenderer::pitchy(*mapimages()) : 1;
}

int MapFrame::marginx() const
{
    return mapimages() ? MapRenderer::marginx(*mapimages()) : 0;
}

int MapFrame::marginy() const
{
    return mapimages() ? MapRenderer::marginy(*mapimages()) : 0;
}

QPoint MapFrame::cellat(const QPoint &pos) const
{
    return QPoint(floordiv(pos.x() - marginx(), pitchx()), floordiv(pos.y() - marginy(), pitchy()));
}

QRect MapFrame::cellrect(int x, int y) const
{
    return QRect(marginx() + x * pitchx(), marginy() + y * pitchy(), pitchx(), pitchy());
}

QSize MapFrame::mapsize() const
{
    const MapEngine *map = currentmap();
    if (!map || !mapimages())
        return size();
    return MapRenderer(*map, *mapimages()).mapsize();
}

void MapFrame::updatesize()
{
    const QSize wanted = mapsize();
    if (size() != wanted)
        resize(wanted);
}

QSize MapFrame::sizeHint() const
{
    return mapsize();
}

// Only the part being repainted is painted (the renderer draws what reaches
// it), so the cost follows the visible part of the map rather than the whole
// map, and the panel repaints at every pointer move.
//
// A region of several rectangles (the thin outlines of a drag rectangle) is
// painted one rectangle at a time, each clipped to itself, so that its cells
// are drawn once and only those near the outline are drawn at all.
void MapFrame::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The canvas follows the map's size here, so a map that New, Open, Undo,
    // Redo or a resize has changed gets its size at the next paint.
    updatesize();
    const QRegion &region = event->region();
    for (const QRect &area : region) {
        if (region.rectCount() > 1)
            painter.setClipRect(area);
        if (currentmap() && mapimages())
            MapRenderer(*currentmap(), *mapimages()).paint(painter, area);
        else
            painter.fillRect(area, Qt::white);
    }
    painter.setClipping(false);
    paintdragrect(painter, region);
}

// The pixels a one-pixel pen covers drawing the rectangle between two
// canvas points, with a pixel to spare on each side.
static QRegion outlineof(const QPoint &a, const QPoint &b)
{
    const QRect r = QRect(a, b).normalized();
    QRegion outline(r.adjusted(-1, -1, 2, 2));
    const QRect inner = r.adjusted(2, 2, -2, -2);
    if (inner.isValid())
        outline -= inner;
    return outline;
}

QRegion MapFrame::dragoutline() const
{
    if (setoriginemode || (_pressedbutton != Qt::LeftButton && _pressedbutton != Qt::RightButton))
        return QRegion();
    return outlineof(QPoint(_px1, _py1), QPoint(_px2, _py2));
}

QRegion MapFrame::dragdamage() const
{
    return _shown | dragoutline();
}

QString MapFrame::hitat(const QPoint &pos, QPoint *cell) const
{
    const int px = pitchx(), py = pitchy(), ox = marginx(), oy = marginy();
    const QPoint c = cellat(pos);
    const int rx = pos.x() - c.x() * px - ox;
    const int ry = pos.y() - c.y() * py - oy;
    const int dx = std::abs(rx - px / 2);
    const int dy = std::abs(ry - py / 2);
    // The far bands are measured with the tile length (pitch + 1), so they
    // are one pixel narrower than the near ones; on a diagonal the
    // horizontal edge wins.
    QPoint hit = c;
    QString direction = QStringLiteral("c");
    if (rx <= ox && dx > dy) {
        direction = QStringLiteral("v");
    } else if (rx >= px + 1 - ox && dx > dy) {
        hit.rx() += 1;
        direction = QStringLiteral("v");
    } else if (ry <= oy && dx <= dy) {
        direction = QStringLiteral("h");
    } else if (ry >= py + 1 - oy && dx <= dy) {
        hit.ry() += 1;
        direction = QStringLiteral("h");
    }
    if (cell)
        *cell = hit;
    return direction;
}

bool MapFrame::eventFilter(QObject *obj, QEvent *event)
{
    if (obj != this)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousepress(*static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        mousemove(*static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouserelease();
        return true;
    default:
        // Double clicks included: the release that follows one is reported
        // as a click at the last recorded point.
        return false;
    }
}

// A press of a further button during a gesture starts it over, with every
// button now held. Nothing is repainted: the rectangle shows from the first move.
void MapFrame::mousepress(const QMouseEvent &event)
{
    const QPoint pos = event.pos();
    const QPoint cell = cellat(pos);
    _x1 = _x2 = cell.x();
    _y1 = _y2 = cell.y();
    _px1 = _px2 = pos.x();
    _py1 = _py2 = pos.y();
    _pos1 = pos;
    _pressedbutton = event.buttons();
    _dragging = false;
}

void MapFrame::mousemove(const QMouseEvent &event)
{
    const QPoint pos = event.pos();
    const QPoint cell = cellat(pos);
    _x2 = cell.x();
    _y2 = cell.y();
    _px2 = pos.x();
    _py2 = pos.y();
    if (_pressedbutton != Qt::NoButton &&
        (pos - _pos1).manhattanLength() >= QApplication::startDragDistance())
        _dragging = true;
    emit mouse_moved(_x2, _y2, int(event.buttons()));
}

// The release's own position is not used: the reports name the point of
// the last press or move.
void MapFrame::mouserelease()
{
    const Qt::MouseButtons buttons = _pressedbutton;
    // A drag with the middle button or with two buttons has no meaning:
    // it ends without any report.
    const bool dragreport = _dragging && (buttons == Qt::LeftButton || buttons == Qt::RightButton);
    const bool clickreport = !_dragging || (setoriginemode && dragreport);
    const int eraseonly = buttons == Qt::RightButton ? 1 : 0;
    // Idle before anything is emitted: the receivers run modal dialogs and
    // menus, and pointer events reaching the canvas meanwhile find no gesture.
    _pressedbutton = Qt::NoButton;
    _dragging = false;
    if (dragreport)
        emit mouse_drag_released(_x1, _y1, _x2, _y2, eraseonly);
    if (clickreport) {
        QPoint cell;
        const QString direction = hitat(QPoint(_px2, _py2), &cell);
        emit mouse_released(cell.x(), cell.y(), direction);
    }
}

// The rectangle of the gesture in progress, over everything else: red for a
// gesture within one cell or across rows and columns, green along one row or
// column (a corridor in footprint mode), blue for erasing.
void MapFrame::paintdragrect(QPainter &painter, const QRegion &area)
{
    // What was just painted shows no rectangle any more, until one is drawn below.
    _shown -= area;
    if (setoriginemode || _pressedbutton == Qt::NoButton)
        return;
    QColor color;
    if (_pressedbutton == Qt::LeftButton) {
        const bool samecell = _x1 == _x2 && _y1 == _y2;
        const bool line = _x1 == _x2 || _y1 == _y2;
        color = !samecell && line ? QColor(0, 255, 0) : QColor(255, 0, 0);
    } else if (_pressedbutton == Qt::RightButton) {
        color = QColor(0, 0, 255);
    } else {
        return;
    }
    painter.setPen(QPen(color, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(_px1, _py1, _px2 - _px1, _py2 - _py1);
    _shown |= dragoutline() & area;
}
