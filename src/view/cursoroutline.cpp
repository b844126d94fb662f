#include "cursoroutline.h"

#include <QPainter>

#include <algorithm>

CursorOutline::CursorOutline(const QRect &box, CellCursor::Side facing, int thickness)
    : _box(box), _facing(facing), _t(std::max(1, thickness))
{
}

QRect CursorOutline::bounds() const
{
    return _box.adjusted(-2 * _t, -2 * _t, 2 * _t, 2 * _t);
}

QVector<QRect> CursorOutline::ring(const QRect &r, int t)
{
    return {QRect(r.left(), r.top(), r.width(), t),
            QRect(r.left(), r.bottom() - t + 1, r.width(), t),
            QRect(r.left(), r.top() + t, t, r.height() - 2 * t),
            QRect(r.right() - t + 1, r.top() + t, t, r.height() - 2 * t)};
}

// The faced side's dark band goes one ring further out, over the faced edge's
// outer half. Its second light band goes inside on the top and the left,
// where a mark leaves two pixels free, and outside on the bottom and the
// right, where it leaves only one.
QVector<QRect> CursorOutline::darkbands() const
{
    QVector<QRect> bands = ring(_box, _t);
    const QRect &b = _box;
    switch (_facing) {
    case CellCursor::Up:
        bands << QRect(b.left(), b.top() - _t, b.width(), _t);
        break;
    case CellCursor::Left:
        bands << QRect(b.left() - _t, b.top(), _t, b.height());
        break;
    case CellCursor::Down:
        bands << QRect(b.left(), b.bottom() + 1, b.width(), _t);
        break;
    case CellCursor::Right:
        bands << QRect(b.right() + 1, b.top(), _t, b.height());
        break;
    }
    return bands;
}

QVector<QRect> CursorOutline::lightbands() const
{
    const QRect inner = _box.adjusted(_t, _t, -_t, -_t);
    QVector<QRect> bands = ring(inner, _t);
    const QRect &b = _box;
    const int t = _t;
    switch (_facing) {
    case CellCursor::Up:
        bands << QRect(inner.left() + t, inner.top() + t, inner.width() - 2 * t, t);
        break;
    case CellCursor::Left:
        bands << QRect(inner.left() + t, inner.top() + t, t, inner.height() - 2 * t);
        break;
    case CellCursor::Down:
        bands << QRect(b.left(), b.bottom() + t + 1, b.width(), t);
        break;
    case CellCursor::Right:
        bands << QRect(b.right() + t + 1, b.top(), t, b.height());
        break;
    }
    return bands;
}

void CursorOutline::paint(QPainter &painter) const
{
    for (const QRect &band : darkbands())
        painter.fillRect(band, dark());
    for (const QRect &band : lightbands())
        painter.fillRect(band, light());
}
