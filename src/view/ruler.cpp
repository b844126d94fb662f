/*
 * Paints view coordinates along one edge of the map canvas. No positions are stored: paintEvent()
 * asks the canvas for its map, zoom and cell positions, so a change to these shows only once the
 * ruler is repainted. cellstart() gives canvas pixels and canvasorigin() shifts them into the
 * ruler's own; labelstep() thins out the labels when cells are small. Without a map count() is 0,
 * which the callers of viewcoordinate() check first.
 */
#include "ruler.h"

#include "mapengine.h"
#include "mapframe.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace {

// Label spacings, in cells, for zooms below 100 %: the first whose labels
// do not run into each other.
const int spacings[] = {5, 10, 50, 100, 500, 1000, 5000, 10000, 50000};

// Gap in pixels kept between two labels and around a label.
constexpr int gap = 4;

} // namespace

Ruler::Ruler(Qt::Orientation orientation, MapFrame *canvas, QWidget *parent)
    : QWidget(parent), _orientation(orientation), _canvas(canvas)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("topruler")
                                                : QStringLiteral("leftruler"));
    // The window's own colours, not the canvas's white.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

int Ruler::count() const
{
    const MapEngine *map = _canvas->map();
    if (!map)
        return 0;
    return _orientation == Qt::Horizontal ? map->width() : map->height();
}

int Ruler::viewcoordinate(int i) const
{
    const MapEngine &map = *_canvas->map();
    return _orientation == Qt::Horizontal ? map.viewx(i) : map.viewy(i);
}

// Compares just the two ends, by number of characters, the minus sign included: -10 to 9 gives
// "-10". That is enough while the coordinates run in one direction.
QString Ruler::widestlabel() const
{
    const int n = count();
    if (n <= 0)
        return QStringLiteral("0");
    const QString first = QString::number(viewcoordinate(0));
    const QString last = QString::number(viewcoordinate(n - 1));
    return first.size() >= last.size() ? first : last;
}

int Ruler::thickness() const
{
    const QFontMetrics metrics(font());
    if (_orientation == Qt::Horizontal)
        return metrics.height() + gap;
    return metrics.horizontalAdvance(widestlabel()) + 2 * gap;
}

// paintEvent() also asks for the cell after the last one, to get the last cell's far edge, so i
// may equal count().
int Ruler::cellstart(int i) const
{
    const QRect cell = _canvas->cellrect(_orientation == Qt::Horizontal ? i : 0,
                                         _orientation == Qt::Horizontal ? 0 : i);
    const QPoint start = _canvas->tocanvas(cell.topLeft());
    return _orientation == Qt::Horizontal ? start.x() : start.y();
}

// Goes through global coordinates, so the two widgets need not share a parent. Negative when the
// canvas begins left of or above the ruler: -300 puts canvas pixel 300 at the ruler's pixel 0.
int Ruler::canvasorigin() const
{
    const QPoint origin = mapFromGlobal(_canvas->mapToGlobal(QPoint(0, 0)));
    return _orientation == Qt::Horizontal ? origin.x() : origin.y();
}

// With cells of 5 pixels and 24 pixels needed, 5 cells give 25 and are enough; with 26 needed the
// step is 10. When no spacing is wide enough, the largest is used.
int Ruler::labelstep() const
{
    if (_canvas->zoom() >= 100)
        return 1;
    const QFontMetrics metrics(font());
    const int needed = _orientation == Qt::Horizontal
                           ? metrics.horizontalAdvance(widestlabel()) + gap
                           : metrics.height() + gap;
    const double cell = _orientation == Qt::Horizontal ? _canvas->pitchx() : _canvas->pitchy();
    const double pixels = cell * _canvas->zoom() / 100.0;
    for (const int step : spacings)
        if (step * pixels >= needed)
            return step;
    return spacings[std::size(spacings) - 1];
}

void Ruler::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const bool horizontal = _orientation == Qt::Horizontal;
    // A line between the ruler and the map.
    painter.setPen(palette().color(QPalette::Mid));
    if (horizontal)
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    const int n = count();
    if (n <= 0)
        return;

    // The cells under the ruler: those whose pixels reach its length.
    const int origin = canvasorigin();
    const int length = horizontal ? width() : height();
    const QPoint firstcell = _canvas->cellat(horizontal ? QPoint(-origin, 0) : QPoint(0, -origin));
    const QPoint lastcell =
        _canvas->cellat(horizontal ? QPoint(length - origin, 0) : QPoint(0, length - origin));
    // Kept within the map, since the ruler may reach past its cells.
    const int first = std::max(0, horizontal ? firstcell.x() : firstcell.y());
    const int last = std::min(n - 1, horizontal ? lastcell.x() : lastcell.y());

    const int step = labelstep();
    QFont labelfont = font();
    if (horizontal && step == 1) {
        // Every cell has its label: a long number is set smaller to fit.
        const int room = cellstart(1) - cellstart(0) - 2;
        // A label 30 pixels wide with room for 20 turns 9 points into 6. The size stops at 5
        // points, even if the text is then still too wide.
        const int wide = QFontMetrics(labelfont).horizontalAdvance(widestlabel());
        if (wide > room && room > 0)
            labelfont.setPointSizeF(std::max(5.0, labelfont.pointSizeF() * room / wide));
    }
    painter.setFont(labelfont);
    const int across = horizontal ? height() : width();
    for (int i = first; i <= last; ++i) {
        const int a = origin + cellstart(i);
        const int b = origin + cellstart(i + 1);
        // Set again for each cell, as drawing a label changes the pen.
        painter.setPen(palette().color(QPalette::Mid));
        // Goes by the view coordinate, not the index, so labels fall on round numbers wherever the
        // origin is: with step 5 and a first column of -3, the first label is 0, at index 3.
        if (step == 1 || viewcoordinate(i) % step == 0) {
            if (horizontal)
                painter.drawLine(a, height() - 4, a, height() - 1);
            else
                painter.drawLine(width() - 4, a, width() - 1, a);
        }
        if (viewcoordinate(i) % step != 0)
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        const int centre = (a + b) / 2;
        // Wide enough for any label: the neighbours of a spaced label have none.
        const QRect box = horizontal ? QRect(centre - 200, 0, 400, across - 2)
                                     : QRect(0, centre - 100, across - gap, 200);
        painter.drawText(box, (horizontal ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter,
                         QString::number(viewcoordinate(i)));
    }
}
