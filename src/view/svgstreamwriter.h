#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

class QIODevice;
class SvgStreamEngine;

// A paint device that writes an SVG drawing to a device while it is being
// painted: each element goes out as soon as it is drawn, so memory does not
// grow with the drawing (a whole 1000 x 1000 map is hundreds of megabytes of
// SVG). Paths, rectangles, lines and polygons with solid pens and brushes,
// text and the world transform are written as vector elements; images are
// embedded as PNG. QPainter::end() returns false when the device refused a
// write; what was written by then is incomplete.
class SvgStreamWriter : public QPaintDevice
{
public:
    // size is in pixels, which are also the drawing's user units;
    // resolution turns font point sizes into pixels.
    SvgStreamWriter(QIODevice *device, const QSize &size, const QString &title = QString(),
                    int resolution = 96);
    ~SvgStreamWriter() override;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<SvgStreamEngine> _engine;
    QSize _size;
    int _resolution;
};
