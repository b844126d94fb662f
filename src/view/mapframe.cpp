#include "mapframe.h"

#include "floor.h"
#include "cursoroutline.h"
#include "mapengine.h"
#include "mapimages.h"
#include "maprenderer.h"
#include "selectiontool.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

namespace {

// Quotients rounded towards minus infinity; d > 0.
int floordiv(int n, int d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The light tint over the edge band or cell centre a click would hit.
const QColor highlightcolor(0, 120, 215, 64);

} // namespace

MapFrame::MapFrame(QWidget *parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Keys chart at the cursor: the canvas takes the focus by Tab and by a click.
    setFocusPolicy(Qt::StrongFocus);
    _selection = new SelectionTool(this);
    updatesize();
}

MapEngine *MapFrame::map() const
{
    return _floor ? _floor->map() : nullptr;
}

void MapFrame::setfloor(Floor *floor)
{
    if (floor == _floor)
        return;
    // The cursor's view coordinates on the floor left, to land on the same
    // ones: the stairs at (12, 3) lead to (12, 3) of the next floor.
    const MapEngine *before = map();
    const CellCursor shown = cursor();
    if (_floor)
        disconnect(_floor, nullptr, this, nullptr);
    _floor = floor;
    if (_floor)
        connect(_floor, &Floor::contentchanged, this, &MapFrame::floorchanged);
    const MapEngine *after = map();
    if (before && after) {
        const qint64 viewx = qint64(shown.x()) * before->signx() + before->offsetx();
        const qint64 viewy = qint64(shown.y()) * before->signy() + before->offsety();
        // In 64 bits: offsets of hostile files may be near the integer limits.
        const qint64 worldx = (viewx - after->offsetx()) * after->signx();
        const qint64 worldy = (viewy - after->offsety()) * after->signy();
        _cursor.setcell(int(std::clamp<qint64>(worldx, -1, after->width())),
                        int(std::clamp<qint64>(worldy, -1, after->height())), after->width(),
                        after->height());
    }
    // A gesture begun on one floor does not end on another.
    _pressedbutton = Qt::NoButton;
    _dragging = false;
    floorchanged();
    emit floorshown();
}

void MapFrame::floorchanged()
{
    updatesize();
    checkview();
    repaint();
}

const QVector<int> &MapFrame::zoomsteps()
{
    static const QVector<int> steps{10, 25, 50, 75, 100, 150, 200, 300, 400};
    return steps;
}

int MapFrame::nextzoom(int zoom, int direction)
{
    const QVector<int> &steps = zoomsteps();
    if (direction > 0) {
        const auto next = std::upper_bound(steps.begin(), steps.end(), zoom);
        return next == steps.end() ? zoom : *next;
    }
    if (direction < 0) {
        const auto next = std::lower_bound(steps.begin(), steps.end(), zoom);
        return next == steps.begin() ? zoom : *(next - 1);
    }
    return zoom;
}

void MapFrame::setzoom(int percent)
{
    percent = std::clamp(percent, int(minimumzoom), int(maximumzoom));
    if (percent == _zoom)
        return;
    _zoom = percent;
    // Every pixel moves: the whole canvas is painted anew, so nothing painted
    // before shows any more.
    _shown = QRegion();
    _highlightshown = QRegion();
    _highlight.reset();
    updatesize();
    update();
    checkview();
    emit zoomchanged(_zoom);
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

// The renderer's rounding, so that a click hits what is painted under it.
QPoint MapFrame::tomap(const QPoint &pos) const
{
    const double scale = _zoom / 100.0;
    return QPoint(MapRenderer::mappixel(pos.x(), scale), MapRenderer::mappixel(pos.y(), scale));
}

QPoint MapFrame::tocanvas(const QPoint &mappixel) const
{
    const double scale = _zoom / 100.0;
    return QPoint(MapRenderer::painterpixel(mappixel.x(), scale),
                  MapRenderer::painterpixel(mappixel.y(), scale));
}

QPoint MapFrame::cellat(const QPoint &pos) const
{
    return cellofmap(tomap(pos));
}

QPoint MapFrame::cellofmap(const QPoint &p) const
{
    return QPoint(floordiv(p.x() - marginx(), pitchx()), floordiv(p.y() - marginy(), pitchy()));
}

QRect MapFrame::cellrect(int x, int y) const
{
    return QRect(marginx() + x * pitchx(), marginy() + y * pitchy(), pitchx(), pitchy());
}

QRect MapFrame::canvasrect(int x, int y) const
{
    return tocanvas(cellrect(x, y));
}

QRect MapFrame::tocanvas(const QRect &maprect) const
{
    if (maprect.isEmpty())
        return QRect();
    return QRect(tocanvas(maprect.topLeft()),
                 tocanvas(maprect.bottomRight() + QPoint(1, 1)) - QPoint(1, 1));
}

QSize MapFrame::mapsize() const
{
    const MapEngine *map = this->map();
    if (!map || !mapimages())
        return size();
    return MapRenderer(*map, *mapimages()).mapsize();
}

QSize MapFrame::canvassize() const
{
    const MapEngine *map = this->map();
    if (!map || !mapimages())
        return size();
    MapRenderer renderer(*map, *mapimages());
    renderer.setscale(_zoom / 100.0);
    return renderer.size();
}

void MapFrame::updatesize()
{
    const QSize wanted = canvassize();
    if (size() != wanted)
        resize(wanted);
}

QSize MapFrame::sizeHint() const
{
    return canvassize();
}

void MapFrame::checkview()
{
    const MapEngine *map = this->map();
    if (!map)
        return;
    const QVector<int> view{map->width(),   map->height(),  map->signx(), map->signy(),
                            map->offsetx(), map->offsety(), _zoom};
    if (view == _view)
        return;
    _view = view;
    emit viewchanged();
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
    const QRegion &region = event->region();
    for (const QRect &area : region) {
        if (region.rectCount() > 1)
            painter.setClipRect(area);
        if (map() && mapimages()) {
            MapRenderer renderer(*map(), *mapimages());
            renderer.setscale(_zoom / 100.0);
            renderer.paint(painter, area);
        } else {
            painter.fillRect(area, Qt::white);
        }
    }
    painter.setClipRegion(region);
    painthighlight(painter, region);
    _selection->paint(painter, region);
    painter.setClipping(false);
    paintcursor(painter, region);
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
    if (setoriginemode || selectmode ||
        (_pressedbutton != Qt::LeftButton && _pressedbutton != Qt::RightButton))
        return QRegion();
    return outlineof(tocanvas(QPoint(_px1, _py1)), tocanvas(QPoint(_px2, _py2)));
}

QRegion MapFrame::dragdamage() const
{
    QRegion damage = _shown | dragoutline();
    if (_highlight != _paintedhighlight) {
        damage |= _highlightshown;
        if (_highlight)
            damage |= highlightrect(*_highlight);
    }
    return damage;
}

// The band of an edge reaches as far into the cells on either side as its
// tile does; a centre is what lies between the bands.
QRect MapFrame::highlightrect(const Hit &hit) const
{
    const int px = pitchx(), py = pitchy(), ox = marginx(), oy = marginy();
    const int x = hit.cell.x(), y = hit.cell.y();
    QRect r;
    if (hit.direction == QLatin1String("v"))
        r = QRect(x * px, oy + y * py + 1, 2 * ox + 1, py - 1);
    else if (hit.direction == QLatin1String("h"))
        r = QRect(ox + x * px + 1, y * py, px - 1, 2 * oy + 1);
    else
        r = QRect(2 * ox + x * px + 1, 2 * oy + y * py + 1, px - 2 * ox - 1, py - 2 * oy - 1);
    return tocanvas(r);
}

void MapFrame::sethighlight(const std::optional<Hit> &hit)
{
    _highlight = hit;
}

void MapFrame::painthighlight(QPainter &painter, const QRegion &area)
{
    _highlightshown -= area;
    _paintedhighlight = _highlight;
    if (!_highlight)
        return;
    const QRect r = highlightrect(*_highlight);
    painter.fillRect(r, highlightcolor);
    _highlightshown |= QRegion(r) & area;
}

QString MapFrame::hitat(const QPoint &pos, QPoint *cell) const
{
    return hitatmap(tomap(pos), cell);
}

QString MapFrame::hitatmap(const QPoint &pos, QPoint *cell) const
{
    const int px = pitchx(), py = pitchy(), ox = marginx(), oy = marginy();
    const QPoint c = cellofmap(pos);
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
// button now held. Nothing is repainted: the rectangle shows from the first
// move, and the highlight goes with it.
void MapFrame::mousepress(const QMouseEvent &event)
{
    _pointerpos = event.pos();
    const QPoint pos = tomap(event.pos());
    const QPoint cell = cellofmap(pos);
    _x1 = _x2 = cell.x();
    _y1 = _y2 = cell.y();
    _px1 = _px2 = pos.x();
    _py1 = _py2 = pos.y();
    _pos1 = pos;
    _pressscreen = event.globalPos();
    _pressedbutton = event.buttons();
    _dragging = false;
    // A click, an edge click or the start of a drag also puts the keyboard
    // cursor there; the margins hold no cell for it.
    const QSize cells = cellcount();
    if (cell.x() >= 0 && cell.x() < cells.width() && cell.y() >= 0 && cell.y() < cells.height())
        placecursor(cell.x(), cell.y());
    setFocus(Qt::MouseFocusReason);
    sethighlight(std::nullopt);
    if (selectinggesture())
        _selection->press(cell);
}

bool MapFrame::selectinggesture() const
{
    return selectmode && !setoriginemode && _pressedbutton == Qt::LeftButton;
}

// A press becomes a drag once the pointer has moved the drag distance both
// on the screen and on the map: at a low zoom a hand's jitter of a few
// screen pixels spans many map pixels and is no drag, and at a high zoom a
// drag covers as much of the map as at 100 %.
void MapFrame::mousemove(const QMouseEvent &event)
{
    _pointerpos = event.pos();
    const QPoint pos = tomap(event.pos());
    const QPoint cell = cellofmap(pos);
    _x2 = cell.x();
    _y2 = cell.y();
    _px2 = pos.x();
    _py2 = pos.y();
    if (rect().contains(event.pos()))
        _pointerinside = true;
    const int distance = QApplication::startDragDistance();
    if (_pressedbutton != Qt::NoButton &&
        (event.globalPos() - _pressscreen).manhattanLength() >= distance &&
        (pos - _pos1).manhattanLength() >= distance)
        _dragging = true;
    if (_dragging && selectinggesture())
        _selection->drag(cell);
    // In selection mode a click hits a cell, not an edge: nothing to highlight.
    if (_pressedbutton == Qt::NoButton && !selectmode) {
        Hit hit;
        hit.direction = hitatmap(pos, &hit.cell);
        sethighlight(hit);
    } else {
        sethighlight(std::nullopt);
    }
    emit mouse_moved(_x2, _y2, int(event.buttons()));
}

// The release's own position is not used: the reports name the point of
// the last press or move.
void MapFrame::mouserelease()
{
    const Qt::MouseButtons buttons = _pressedbutton;
    if (selectinggesture()) {
        const bool dragged = _dragging;
        _pressedbutton = Qt::NoButton;
        _dragging = false;
        _selection->release(dragged);
        return;
    }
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
        const QString direction = hitatmap(QPoint(_px2, _py2), &cell);
        if (!setoriginemode)
            faceclicked(cell, direction);
        emit mouse_released(cell.x(), cell.y(), direction);
    }
}

// The rectangle of the gesture in progress, over everything else: red for a
// gesture within one cell or across rows and columns, green along one row or
// column (a corridor in footprint mode), blue for erasing. Its corners
// follow the zoom; its line stays one pixel wide.
void MapFrame::paintdragrect(QPainter &painter, const QRegion &area)
{
    // What was just painted shows no rectangle any more, until one is drawn below.
    _shown -= area;
    if (setoriginemode || selectmode || _pressedbutton == Qt::NoButton)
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
    const QPoint a = tocanvas(QPoint(_px1, _py1));
    const QPoint b = tocanvas(QPoint(_px2, _py2));
    painter.setPen(QPen(color, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
    _shown |= dragoutline() & area;
}

QSize MapFrame::cellcount() const
{
    const MapEngine *map = this->map();
    return map ? QSize(map->width(), map->height()) : QSize(1, 1);
}

CellCursor MapFrame::cursor() const
{
    // The map may have shrunk (a resize, Undo, New, Open) since the cursor
    // last moved: it shows on the nearest cell.
    CellCursor shown = _cursor;
    const QSize cells = cellcount();
    shown.setcell(_cursor.x(), _cursor.y(), cells.width(), cells.height());
    return shown;
}

CursorOutline MapFrame::cursoroutline() const
{
    const CellCursor c = cursor();
    const QRect cell = cellrect(c.x(), c.y());
    // Both grid lines of the cell, the right and bottom one included.
    const QRect box = tocanvas(QRect(cell.topLeft(), cell.size() + QSize(1, 1)));
    // A map pixel per ring from 100 % up, a canvas pixel below.
    return CursorOutline(box, c.facing(), _zoom / 100);
}

QRect MapFrame::cursorrect() const
{
    return cursoroutline().bounds();
}

void MapFrame::paintcursor(QPainter &painter, const QRegion &area)
{
    const CursorOutline outline = cursoroutline();
    if (!hasFocus() || !area.intersects(outline.bounds()))
        return;
    outline.paint(painter);
}

void MapFrame::placecursor(int x, int y)
{
    const QRect before = cursorrect();
    const QSize cells = cellcount();
    _cursor.setcell(x, y, cells.width(), cells.height());
    if (hasFocus())
        repaint(QRegion(before) | cursorrect());
}

void MapFrame::setcursorcell(int x, int y)
{
    placecursor(x, y);
    emit cursor_moved(_cursor.x(), _cursor.y());
}

void MapFrame::faceclicked(const QPoint &cell, const QString &direction)
{
    const CellCursor c = cursor();
    const CellCursor::Side before = _cursor.facing();
    if (direction == QLatin1String("v") && cell.y() == c.y()) {
        if (cell.x() == c.x())
            _cursor.setfacing(CellCursor::Left);
        else if (cell.x() == c.x() + 1)
            _cursor.setfacing(CellCursor::Right);
    } else if (direction == QLatin1String("h") && cell.x() == c.x()) {
        if (cell.y() == c.y())
            _cursor.setfacing(CellCursor::Up);
        else if (cell.y() == c.y() + 1)
            _cursor.setfacing(CellCursor::Down);
    }
    if (_cursor.facing() != before && hasFocus())
        repaint(cursorrect());
}

void MapFrame::movecursor(CellCursor::Side side, bool walk)
{
    const QRect before = cursorrect();
    const CellCursor from = cursor();
    const QSize cells = cellcount();
    const bool moved = _cursor.step(side, cells.width(), cells.height());
    repaint(QRegion(before) | cursorrect());
    if (selectmode) {
        // A plain step leaves the selection: the cursor is where the next
        // paste goes.
        if (!walk)
            _selection->clear();
        else if (moved)
            _selection->extend(QPoint(from.x(), from.y()), QPoint(_cursor.x(), _cursor.y()));
        walk = false;
    }
    if (!moved)
        return;
    if (walk)
        emit cursor_walked(from.x(), from.y(), _cursor.x(), _cursor.y());
    emit cursor_moved(_cursor.x(), _cursor.y());
}

// Keys with Ctrl, Alt or Meta are left to the menus and the window; so are
// the keys the canvas has no use for, which the scroll area then gets.
bool MapFrame::handlekey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers & ~Qt::ShiftModifier)
        return false;
    const bool shift = modifiers == Qt::ShiftModifier;
    const CellCursor c = cursor();
    const int key = event.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        QChar direction;
        const QPoint edge = c.facededge(&direction);
        emit cursor_edge_typed(edge.x(), edge.y(), QString(direction), key - Qt::Key_0);
        return true;
    }
    switch (key) {
    case Qt::Key_Up:
        movecursor(CellCursor::Up, shift);
        return true;
    case Qt::Key_Right:
        movecursor(CellCursor::Right, shift);
        return true;
    case Qt::Key_Down:
        movecursor(CellCursor::Down, shift);
        return true;
    case Qt::Key_Left:
        movecursor(CellCursor::Left, shift);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (shift)
            return false;
        const int x = key == Qt::Key_Home ? 0 : cellcount().width() - 1;
        placecursor(x, c.y());
        if (x != c.x())
            emit cursor_moved(_cursor.x(), _cursor.y());
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit cursor_entered(c.x(), c.y());
        return true;
    case Qt::Key_Space:
        emit cursor_filled(c.x(), c.y());
        return true;
    case Qt::Key_Delete:
        emit cursor_cleared(c.x(), c.y());
        return true;
    case Qt::Key_Escape:
        if (shift || !_selection->rect())
            return false;
        _selection->clear();
        return true;
    default:
        return false;
    }
}

void MapFrame::keyPressEvent(QKeyEvent *event)
{
    if (handlekey(*event))
        event->accept();
    else
        QFrame::keyPressEvent(event);
}

// Only the cursor changes with the focus: the whole canvas is not repainted.
void MapFrame::focusInEvent(QFocusEvent *event)
{
    Q_UNUSED(event);
    repaint(cursorrect());
}

void MapFrame::focusOutEvent(QFocusEvent *event)
{
    Q_UNUSED(event);
    repaint(cursorrect());
}

void MapFrame::enterEvent(QEvent *event)
{
    Q_UNUSED(event);
    _pointerinside = true;
}

void MapFrame::leaveEvent(QEvent *event)
{
    Q_UNUSED(event);
    _pointerinside = false;
    // Nothing under the pointer to highlight.
    sethighlight(std::nullopt);
    repaint(dragdamage());
    emit mouse_left();
}
