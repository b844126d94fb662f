#pragma once

#include <QBrush>
#include <QByteArray>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTransform>

class QIODevice;

// The engine of SvgStreamWriter. Output is buffered in small chunks and
// handed to the device as it fills. Elements carry their own fill and
// stroke; the world transform and the clip are set on groups that stay
// open while they do not change, so coordinates are written as given (whole
// map pixels stay whole numbers). Numbers have at most three decimals.
// Consecutive text runs that continue each other on one baseline in one
// style become one text element, so a line stays searchable.
class SvgStreamEngine : public QPaintEngine
{
public:
    SvgStreamEngine(QIODevice *device, const QSize &size, const QString &title, int resolution);

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &state) override;

    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawLines(const QLineF *lines, int count) override;
    void drawTextItem(const QPointF &p, const QTextItem &item) override;
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr) override;
    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                   Qt::ImageConversionFlags flags = Qt::AutoColor) override;

    Type type() const override { return QPaintEngine::User; }

private:
    // Text waiting for a run that continues it.
    struct PendingText
    {
        QByteArray style;
        QPointF start;
        qreal end = 0;
        QString text;
    };

    void put(const char *text);
    void put(const QByteArray &text);
    void putescaped(const QString &text);
    void flushbuffer();
    // Before an element: the pending text out, the groups brought up to date.
    void startelement();
    void flushtext();
    void closegroups();
    void opengroups();
    // fill: the brush fills the shape; stroke: the pen outlines it.
    void putstyle(bool fill, bool stroke, Qt::FillRule rule);
    QByteArray textstyle(const QFont &font) const;

    QIODevice *_device;
    QSize _size;
    QString _title;
    int _resolution;
    QByteArray _buffer;
    bool _started = false;
    bool _failed = false;

    QPen _pen;
    QBrush _brush;
    QTransform _transform;
    qreal _opacity = 1.0;
    // The clip in device coordinates; none when _clipped is false.
    bool _clipped = false;
    QPainterPath _clip;

    // What the open groups say.
    bool _groupsopen = false;
    bool _grouptransform = false;
    QTransform _opentransform;
    bool _groupclip = false;
    QPainterPath _openclip;
    int _clipcount = 0;

    PendingText _pending;
};
