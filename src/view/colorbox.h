#pragma once

#include <QColor>
#include <QFrame>

// A colour swatch: the whole widget in `color`, outlined by a one-pixel
// rectangle in `bordercolor`. It takes no input; its owner sets the colour,
// the minimum size and the size policy.
class ColorBox : public QFrame
{
    Q_OBJECT

public:
    explicit ColorBox(QWidget *parent = nullptr);

    QColor color = QColor(Qt::white);
    QColor bordercolor = QColor(Qt::black);

protected:
    void paintEvent(QPaintEvent *event) override;
};
