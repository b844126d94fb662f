#include "mapframe.h"

#include "colortext.h"
#include "mapengine.h"
#include "mapimages.h"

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

int ceildiv(int n, int d)
{
    return -floordiv(-n, d);
}

// An inclusive range of grid indices; empty when first > last.
struct Span
{
    int first;
    int last;
};

// The indices k whose pixels start + k * pitch .. start + k * pitch + extent - 1
// meet the pixels lo .. hi.
Span hits(int start, int pitch, int extent, int lo, int hi)
{
    if (extent <= 0)
        return {1, 0};
    return {ceildiv(lo - start - extent + 1, pitch), floordiv(hi - start, pitch)};
}

bool isempty(Span s)
{
    return s.first > s.last;
}

// The smallest range holding both; what lies between is drawn and clipped.
Span unite(Span a, Span b)
{
    if (isempty(a))
        return b;
    if (isempty(b))
        return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

Span widen(Span s, int by)
{
    return isempty(s) ? s : Span{s.first - by, s.last + by};
}

Span clamp(Span s, int lo, int hi)
{
    return {std::max(s.first, lo), std::min(s.last, hi)};
}

// The largest tile of one direction: every tile is drawn at its own size at
// the anchor of the code-0 tile, so the largest one bounds what an edge covers.
QSize tileextent(const MapImages &images, QChar direction)
{
    QSize extent(0, 0);
    for (int code = 0; code <= 9; ++code)
        extent = extent.expandedTo(images.wall(code, direction).size());
    return extent;
}

} // namespace

MapFrame::MapFrame(QWidget *parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updatesize();
}

// A tile set always has tiles at least 2 pixels long (it falls back to the
// built-in ones), so the pitch is at least 1; the guard only keeps the
// divisions of hit testing safe before a tile set exists.
int MapFrame::pitchx() const
{
    return mapimages() ? std::max(1, mapimages()->width() - 1) : 1;
}

int MapFrame::pitchy() const
{
    return mapimages() ? std::max(1, mapimages()->height() - 1) : 1;
}

int MapFrame::marginx() const
{
    return mapimages() ? mapimages()->widthoffset() : 0;
}

int MapFrame::marginy() const
{
    return mapimages() ? mapimages()->heightoffset() : 0;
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
    return QSize(pitchx() * map->width() + 2 * marginx(), pitchy() * map->height() + 2 * marginy());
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

// Only the grid points whose tiles, backgrounds or marks can reach the area
// being repainted are drawn: the result inside the area is the same as
// painting everything, but the cost follows the visible part of the map
// rather than the whole map, and the panel repaints at every pointer move.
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
        painter.fillRect(area, Qt::white);
        if (currentmap() && mapimages()) {
            paintbackgrounds(painter, area);
            paintgrid(painter, area);
            paintwallsandmarks(painter, area);
        }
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

void MapFrame::paintbackgrounds(QPainter &painter, const QRect &area)
{
    const MapEngine &map = *currentmap();
    const int px = pitchx(), py = pitchy(), ox = marginx(), oy = marginy();
    const Span xs = clamp(hits(ox, px, px, area.left(), area.right()), 0, map.width() - 1);
    const Span ys = clamp(hits(oy, py, py, area.top(), area.bottom()), 0, map.height() - 1);
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            const QString back = map.getbackcolor(x, y);
            if (!back.isEmpty())
                painter.fillRect(ox + x * px, oy + y * py, px, py, getcolorfromstring(back));
        }
    }
}

void MapFrame::paintgrid(QPainter &painter, const QRect &area)
{
    const MapEngine &map = *currentmap();
    const MapImages &images = *mapimages();
    const int px = pitchx(), py = pitchy(), ox = marginx(), oy = marginy();
    const int m = map.width(), n = map.height();
    const QImage &htile = images.wall(0, QLatin1Char('h'));
    const QImage &vtile = images.wall(0, QLatin1Char('v'));
    const Span xs = clamp(unite(hits(ox, px, htile.width(), area.left(), area.right()),
                                hits(0, px, vtile.width(), area.left(), area.right())),
                          0, m);
    const Span ys = clamp(unite(hits(0, py, htile.height(), area.top(), area.bottom()),
                                hits(oy, py, vtile.height(), area.top(), area.bottom())),
                          0, n);
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            if (x < m)
                painter.drawImage(ox + x * px, y * py, htile);
            if (y < n)
                painter.drawImage(x * px, oy + y * py, vtile);
        }
    }
}

void MapFrame::paintwallsandmarks(QPainter &painter, const QRect &area)
{
    const MapEngine &map = *currentmap();
    const MapImages &images = *mapimages();
    const int px = pitchx(), py = pitchy(), ox = marginx(), oy = marginy();
    const int m = map.width(), n = map.height();
    const QSize hsize = tileextent(images, QLatin1Char('h'));
    const QSize vsize = tileextent(images, QLatin1Char('v'));
    // A mark is drawn inside its cell, but a glyph may reach a little past
    // its layout box: one cell of slack on each side covers that.
    const Span markxs = widen(hits(ox, px, px, area.left(), area.right()), 1);
    const Span markys = widen(hits(oy, py, py, area.top(), area.bottom()), 1);
    const Span xs = clamp(unite(unite(hits(ox, px, hsize.width(), area.left(), area.right()),
                                      hits(0, px, vsize.width(), area.left(), area.right())),
                                markxs),
                          0, m);
    const Span ys = clamp(unite(unite(hits(0, py, hsize.height(), area.top(), area.bottom()),
                                      hits(oy, py, vsize.height(), area.top(), area.bottom())),
                                markys),
                          0, n);
    // A pitch of 1 or 2 pixels leaves no room for a mark.
    const bool marks = px > 2 && py > 2;
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            // The h codes of the extra column and the v codes of the extra
            // row lie on no edge of the map and are never drawn.
            const int h = x < m ? map.getdata(x, y, QLatin1Char('h')) : 0;
            if (h != 0)
                painter.drawImage(ox + x * px, y * py, images.wall(h, QLatin1Char('h')));
            const int v = y < n ? map.getdata(x, y, QLatin1Char('v')) : 0;
            if (v != 0)
                painter.drawImage(x * px, oy + y * py, images.wall(v, QLatin1Char('v')));
            const QString mark = marks ? map.getmark(x, y) : QString();
            if (!mark.isEmpty()) {
                painter.setPen(QPen(getcolorfromstring(map.getforecolor(x, y)), 1));
                painter.drawText(QRect(ox + x * px + 2, oy + y * py + 2, px - 2, py - 2),
                                 Qt::AlignHCenter | Qt::AlignVCenter, mark);
            }
        }
    }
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
