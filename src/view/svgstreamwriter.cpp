/*
 * Joins QPainter to the SVG engine it owns: paintEngine() hands out the engine, and metric()
 * answers QPainter's questions about size and resolution.
 */
#include "svgstreamwriter.h"

#include "svgstreamengine.h"

SvgStreamWriter::SvgStreamWriter(QIODevice *device, const QSize &size, const QString &title,
                                 int resolution)
    : _engine(std::make_unique<SvgStreamEngine>(device, size, title, resolution)), _size(size),
      _resolution(resolution > 0 ? resolution : 96)
{
}

// Defined here, where SvgStreamEngine is a complete type, as unique_ptr needs that to delete it.
SvgStreamWriter::~SvgStreamWriter() = default;

QPaintEngine *SvgStreamWriter::paintEngine() const
{
    return _engine.get();
}

int SvgStreamWriter::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return _size.width();
    case PdmHeight:
        return _size.height();
    case PdmWidthMM:
        // Pixels to inches to millimetres: 960 pixels at 96 dpi are 254 mm.
        return qRound(_size.width() * 25.4 / _resolution);
    case PdmHeightMM:
        return qRound(_size.height() * 25.4 / _resolution);
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return _resolution;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(1 * devicePixelRatioFScale());
    }
    return QPaintDevice::metric(metric);
}
