/*
 * Fills the widget with one colour and outlines it, reading both colours at each paint.
 */
#include "colorbox.h"

#include <QPainter>
#include <QPen>

ColorBox::ColorBox(QWidget *parent) : QFrame(parent) {}

void ColorBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color);
    painter.setPen(QPen(bordercolor, 1));
    // A one-pixel outline reaches one pixel past the given size, hence the minus one.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
