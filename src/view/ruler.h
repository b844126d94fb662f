#pragma once

#include <QWidget>

class MapFrame;

// A coordinate ruler beside the canvas: the view coordinates of the columns
// (along the top) or rows (along the left), placed under the cells as the
// canvas shows them, so they follow scrolling, zoom, the map's size and its
// origin. Every cell is labelled at 100 % and above, every 5th, 10th or
// more when the cells are too small for a label each. Drawn in the window's
// palette, apart from the canvas.
class Ruler : public QWidget
{
    Q_OBJECT

public:
    Ruler(Qt::Orientation orientation, MapFrame *canvas, QWidget *parent);

    Qt::Orientation orientation() const { return _orientation; }
    // Thickness across the ruler: one line of text on the top ruler, the
    // widest label of the map on the left one.
    int thickness() const;
    // Cells between two labels at the canvas's zoom.
    int labelstep() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The view coordinate of world column or row i.
    int viewcoordinate(int i) const;
    // Canvas pixel where world column or row i begins.
    int cellstart(int i) const;
    // Distance along the ruler from its origin to the canvas's origin.
    int canvasorigin() const;
    QString widestlabel() const;
    // Columns or rows of the current map.
    int count() const;

    Qt::Orientation _orientation;
    MapFrame *_canvas;
};
