/*
 * Turns QPainter's calls into SVG text and hands it to a QIODevice in pieces of about 64 KiB.
 * updateState() records pen, brush, opacity, transform and clip, and the draw calls read them when
 * they write. Shapes and images go through startelement(), which first writes waiting text and
 * then reopens the clip and transform groups if the recorded state differs from them. Text waits
 * in _pending until something ends the run. end() has to run, as it writes the last text, the
 * closing tags and the rest of _buffer; a failed write sticks in _failed.
 */
#include "svgstreamengine.h"

#include <QBuffer>
#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QPixmap>
#include <QTextItem>

#include <algorithm>
#include <cmath>

namespace {

// Written out once this much has gathered.
constexpr int chunk = 64 * 1024;

// Everything the engine does not do itself is left to QPainter, which
// draws it into an image: patterns, gradients, perspective and composition
// modes.
QPaintEngine::PaintEngineFeatures features()
{
    // PrimitiveTransform stays among the set bits, so QPainter hands shapes over untransformed and
    // the transform can go on a group instead.
    QPaintEngine::PaintEngineFeatures all(QPaintEngine::AllFeatures);
    for (const auto left : {QPaintEngine::PatternBrush, QPaintEngine::PatternTransform,
                            QPaintEngine::PerspectiveTransform, QPaintEngine::LinearGradientFill,
                            QPaintEngine::RadialGradientFill, QPaintEngine::ConicalGradientFill,
                            QPaintEngine::ObjectBoundingModeGradients, QPaintEngine::PorterDuff,
                            QPaintEngine::BlendModes, QPaintEngine::RasterOpModes})
        all &= ~QPaintEngine::PaintEngineFeatures(left);
    return all;
}

// Numbers go out in thousandths, so that relative steps in path data add up
// exactly to the absolute positions they were rounded from.
qint64 milli(qreal v)
{
    // llround() has no defined result for NaN or infinity, so these become 0. The clamp keeps the
    // product within 1e15, which both qint64 and double hold exactly.
    if (!std::isfinite(v))
        return 0;
    return qint64(std::llround(std::clamp<qreal>(v, -1e12, 1e12) * 1000));
}

// At most three decimals, no trailing zeros: 12, 0.5, -3.125.
void putmilli(QByteArray &out, qint64 m)
{
    // The digits are written from the back of the array towards the front. -3125 splits into 3 and
    // 125, giving 5, 2, 1, the point, 3 and the sign: "-3.125". The longest result is 22
    // characters.
    char text[32];
    char *end = text + sizeof text;
    char *p = end;
    const bool negative = m < 0;
    quint64 u = negative ? quint64(-m) : quint64(m);
    int fraction = int(u % 1000);
    u /= 1000;
    if (fraction != 0) {
        // digits remembers the places left once trailing zeros are cut, so zeros after the point
        // survive: 50 becomes fraction 5 with two digits, ".05", while 500 becomes 5 with one,
        // ".5".
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    // Runs at least once, so 0 gives "0" and 500 gives "0.5" with its leading zero.
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        *--p = '-';
    out.append(p, int(end - p));
}

void putnumber(QByteArray &out, qreal v)
{
    putmilli(out, milli(v));
}

// A number in path data: a separator is needed only before a number that
// follows another and does not start with its own sign.
void putcoordinate(QByteArray &out, qint64 m, bool follows)
{
    if (follows && m >= 0)
        out.append(' ');
    putmilli(out, m);
}

// Appends to out without a size check, since out may be textstyle()'s own array. When it is
// _buffer, the next put() does the check.
void putattribute(QByteArray &out, const char *name, qreal v)
{
    out.append(' ');
    out.append(name);
    out.append("=\"");
    putnumber(out, v);
    out.append('"');
}

// #rgb where it says the same as #rrggbb.
void putcolour(QByteArray &out, const QColor &colour)
{
    const int parts[3] = {colour.red(), colour.green(), colour.blue()};
    const char *hex = "0123456789abcdef";
    out.append('#');
    // A channel can be shortened when its two hex digits are equal: 0x11, 0x22, 0xff gives "#12f".
    // Alpha is not written here; callers add it as an opacity attribute.
    const bool doubled =
        std::all_of(std::begin(parts), std::end(parts), [](int c) { return c >> 4 == (c & 15); });
    for (const int c : parts) {
        if (!doubled)
            out.append(hex[c >> 4]);
        out.append(hex[c & 15]);
    }
}

// Text with what XML cannot hold left out: control characters, lone
// surrogates and the two non-characters at the end of the plane.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A proper pair is copied whole and the index moves past both halves. This has to come
        // before the next test, which drops any surrogate it meets.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate() || u == 0xfffe || u == 0xffff ||
            (u < 0x20 && u != '\t' && u != '\n' && u != '\r'))
            continue;
        // The quote is escaped too, because textstyle() puts the result inside a double-quoted
        // attribute.
        switch (u) {
        case '&':
            out.append(QLatin1String("&amp;"));
            break;
        case '<':
            out.append(QLatin1String("&lt;"));
            break;
        case '>':
            out.append(QLatin1String("&gt;"));
            break;
        case '"':
            out.append(QLatin1String("&quot;"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

// The CSS weight nearest to a QFont weight (0–99, 50 normal, 75 bold).
int cssweight(int weight)
{
    // Entry i stands for CSS weight (i + 1) * 100, so the order matters: Normal at index 3 gives
    // 400, Bold at index 6 gives 700. On a tie the lighter weight stays, as the comparison is
    // strict.
    static const int qt[] = {QFont::Thin,   QFont::ExtraLight, QFont::Light,
                             QFont::Normal, QFont::Medium,     QFont::DemiBold,
                             QFont::Bold,   QFont::ExtraBold,  QFont::Black};
    int best = 0;
    for (int i = 1; i < 9; ++i)
        if (std::abs(qt[i] - weight) < std::abs(qt[best] - weight))
            best = i;
    return (best + 1) * 100;
}

// Path data with relative steps, h and v for straight runs and z for a
// subpath that ends where it began: a rectangle is "M10 20h5v3h-5z".
void putpathdata(QByteArray &out, const QPainterPath &path)
{
    // cx, cy is the current point and sx, sy the start of the subpath, both already rounded. Steps
    // are differences of rounded positions: x values 0, 0.3334 and 0.6668 become 0, 333 and 667,
    // so the steps are .333 and .334 and end exactly on 0.667.
    qint64 cx = 0, cy = 0, sx = 0, sy = 0;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const qint64 x = milli(e.x), y = milli(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (i == 0) {
                out.append('M');
                putcoordinate(out, x, false);
                putcoordinate(out, y, true);
            } else {
                out.append('m');
                putcoordinate(out, x - cx, false);
                putcoordinate(out, y - cy, true);
            }
            cx = sx = x;
            cy = sy = y;
            break;
        case QPainterPath::LineToElement:
            // z may replace the line only when the subpath ends here; with more lines to come it
            // would close the figure early. A line of no length is left out of this and comes out
            // as "v0".
            if (x == sx && y == sy && (x != cx || y != cy) &&
                (i + 1 == n || path.elementAt(i + 1).type == QPainterPath::MoveToElement)) {
                out.append('z');
            } else if (x == cx) {
                out.append('v');
                putcoordinate(out, y - cy, false);
            } else if (y == cy) {
                out.append('h');
                putcoordinate(out, x - cx, false);
            } else {
                out.append('l');
                putcoordinate(out, x - cx, false);
                putcoordinate(out, y - cy, true);
            }
            // Holds after z as well: z takes the current point back to sx, sy, which equals x, y
            // here, so a following m is measured from the right place.
            cx = x;
            cy = y;
            break;
        case QPainterPath::CurveToElement: {
            // A curve takes up three elements: this one is the first control point, the next two
            // are the second control point and the end. A path cut off in the middle of a curve is
            // written up to the curve before it.
            if (i + 2 >= n)
                return;
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element to = path.elementAt(i + 2);
            const qint64 ex = milli(to.x), ey = milli(to.y);
            out.append('c');
            putcoordinate(out, x - cx, false);
            putcoordinate(out, y - cy, true);
            // In a relative c all three points are measured from the point where the curve starts,
            // not from one another, so cx, cy must not change until all are written.
            putcoordinate(out, milli(c2.x) - cx, true);
            putcoordinate(out, milli(c2.y) - cy, true);
            putcoordinate(out, ex - cx, true);
            putcoordinate(out, ey - cy, true);
            cx = ex;
            cy = ey;
            // Skips the two data elements just used, so the loop goes on with the next real
            // command.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

} // namespace

SvgStreamEngine::SvgStreamEngine(QIODevice *device, const QSize &size, const QString &title,
                                 int resolution)
    : QPaintEngine(features()), _device(device), _size(size), _title(title),
      _resolution(resolution > 0 ? resolution : 96)
{
}

bool SvgStreamEngine::begin(QPaintDevice *)
{
    // One drawing per device: a second would make the file two documents.
    if (_started || !_device)
        return false;
    // Set before the device is tried, so a begin() that fails on opening cannot be repeated on
    // this engine.
    _started = true;
    if (!_device->isOpen() && !_device->open(QIODevice::WriteOnly))
        return false;
    if (!_device->isWritable())
        return false;
    // The header normally just gathers in _buffer, so a device that refuses writes shows up at a
    // later flush, at the latest in end().
    put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"");
    putattribute(_buffer, "width", _size.width());
    putattribute(_buffer, "height", _size.height());
    put(" viewBox=\"0 0 ");
    putnumber(_buffer, _size.width());
    put(" ");
    putnumber(_buffer, _size.height());
    put("\">\n<title>");
    putescaped(_title);
    put("</title>\n");
    return !_failed;
}

bool SvgStreamEngine::end()
{
    // The order matters: flushtext() may open groups, so closegroups() must follow it, and the
    // root tag can be closed only after both.
    flushtext();
    closegroups();
    put("</svg>\n");
    flushbuffer();
    return !_failed;
}

void SvgStreamEngine::updateState(const QPaintEngineState &state)
{
    const QPaintEngine::DirtyFlags dirty = state.state();
    // Waiting text belongs to the groups of the state it was drawn in.
    if (dirty & (DirtyTransform | DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        flushtext();
    // Pen, brush and opacity need no flushtext(): waiting text carries its finished style string,
    // and drawTextItem() starts a new run when the style differs.
    if (dirty & DirtyPen)
        _pen = state.pen();
    if (dirty & DirtyBrush)
        _brush = state.brush();
    if (dirty & DirtyOpacity)
        _opacity = state.opacity();
    if (dirty & DirtyTransform)
        _transform = state.transform();
    if (dirty & (DirtyClipPath | DirtyClipRegion)) {
        // Clips arrive in the coordinates of the transform they were set in;
        // they are kept in the device's, as the clip group has no transform.
        QPainterPath clip;
        if (dirty & DirtyClipPath) {
            clip = state.clipPath();
        } else {
            clip.addRegion(state.clipRegion());
        }
        // A clip of 10 x 10 at 0,0 set under a translation by 5,5 is kept as 10 x 10 at 5,5, and a
        // later change of transform leaves it there.
        clip = state.transform().map(clip);
        switch (state.clipOperation()) {
        case Qt::NoClip:
            _clipped = false;
            _clip = QPainterPath();
            break;
        case Qt::ReplaceClip:
            _clipped = true;
            _clip = clip;
            break;
        case Qt::IntersectClip:
            // Without a clip in force there is nothing to intersect with, so the new one is taken
            // as it is. An intersection may be empty; _clipped stays true then, and nothing shows.
            _clip = _clipped ? _clip.intersected(clip) : clip;
            _clipped = true;
            break;
        }
    }
    if ((dirty & DirtyClipEnabled) && !state.isClipEnabled()) {
        _clipped = false;
        _clip = QPainterPath();
    }
}

void SvgStreamEngine::drawPath(const QPainterPath &path)
{
    if (path.isEmpty())
        return;
    // Must come before the tag is begun, as it may write a text element and group tags of its own.
    startelement();
    put("<path");
    putstyle(true, true, path.fillRule());
    put(" d=\"");
    putpathdata(_buffer, path);
    put("\"/>\n");
}

void SvgStreamEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    if (count <= 0)
        return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    // An open line has no inside, so it is written here with the fill off; drawPath() would fill
    // it with the brush.
    if (mode == PolylineMode) {
        startelement();
        put("<path");
        putstyle(false, true, Qt::WindingFill);
        put(" d=\"");
        putpathdata(_buffer, path);
        put("\"/>\n");
        return;
    }
    // Adds the line back to points[0] if the last point is elsewhere; putpathdata() then writes
    // that closing line as z.
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(path);
}

void SvgStreamEngine::drawRects(const QRectF *rects, int count)
{
    if (count <= 0)
        return;
    startelement();
    // Many opaque rectangles with nothing around them, as the map's walls
    // come, are one path: a rectangle there is "m0 1h3v25h-3z" rather than
    // a whole element. Translucent ones stay apart, each laid on its own as
    // QPainter lays them.
    const bool onepath = count > 1 && _brush.style() == Qt::SolidPattern &&
                         _brush.color().alpha() == 255 && _pen.style() == Qt::NoPen &&
                         _opacity >= 1;
    if (onepath) {
        put("<path");
        // The rectangles all run the same way round, so under the nonzero rule an overlap stays
        // filled; the even-odd rule would cut a hole there.
        putstyle(true, false, Qt::WindingFill);
        put(" d=\"");
        // After z the current point is the rectangle's own corner again, so the next m is measured
        // from corner to corner. Two 5 x 3 rectangles at 10,20 and 16,20 give "M10 20h5v3h-5zm6
        // 0h5v3h-5z".
        qint64 cx = 0, cy = 0;
        for (int i = 0; i < count; ++i) {
            const QRectF r = rects[i].normalized();
            const qint64 x = milli(r.x()), y = milli(r.y());
            // Width and height come from rounded edges so that neighbours meet. With x and width
            // both 0.3334, the edges are 333 and 667 and w is 334; rounding the width by itself
            // would give 333 and leave a gap before a neighbour at 0.6668.
            const qint64 w = milli(r.x() + r.width()) - x, h = milli(r.y() + r.height()) - y;
            _buffer.append(i == 0 ? 'M' : 'm');
            putcoordinate(_buffer, i == 0 ? x : x - cx, false);
            putcoordinate(_buffer, i == 0 ? y : y - cy, true);
            _buffer.append('h');
            putmilli(_buffer, w);
            _buffer.append('v');
            putmilli(_buffer, h);
            _buffer.append('h');
            putmilli(_buffer, -w);
            _buffer.append('z');
            cx = x;
            cy = y;
            // The loop appends to _buffer directly, past the check in put(), so it has to flush
            // for itself or a long list would gather in memory.
            if (_buffer.size() >= chunk)
                flushbuffer();
        }
        put("\"/>\n");
        return;
    }
    for (int i = 0; i < count; ++i) {
        // SVG does not allow a negative width or height, so a rectangle given from its far corner
        // is turned round first.
        const QRectF r = rects[i].normalized();
        put("<rect");
        putattribute(_buffer, "x", r.x());
        putattribute(_buffer, "y", r.y());
        putattribute(_buffer, "width", r.width());
        putattribute(_buffer, "height", r.height());
        putstyle(true, true, Qt::WindingFill);
        put("/>\n");
    }
}

void SvgStreamEngine::drawLines(const QLineF *lines, int count)
{
    if (count <= 0 || _pen.style() == Qt::NoPen)
        return;
    // The lines share one element, each as a subpath of its own, so that style and tag are written
    // once.
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        path.moveTo(lines[i].p1());
        path.lineTo(lines[i].p2());
    }
    startelement();
    put("<path");
    putstyle(false, true, Qt::WindingFill);
    put(" d=\"");
    putpathdata(_buffer, path);
    put("\"/>\n");
}

void SvgStreamEngine::drawTextItem(const QPointF &p, const QTextItem &item)
{
    const QString text = item.text();
    if (text.isEmpty())
        return;
    // The style is fixed now, from the current pen and opacity, because the text may be written
    // after these have changed.
    const QByteArray style = textstyle(item.font());
    // A run that a font fallback split off the previous one continues it.
    if (!_pending.text.isEmpty() && _pending.style == style &&
        std::abs(p.y() - _pending.start.y()) < 1e-3 && std::abs(p.x() - _pending.end) < 1e-2) {
        _pending.text += text;
        _pending.end += item.width();
        return;
    }
    // The old run must be out before its fields are overwritten.
    flushtext();
    _pending.style = style;
    _pending.start = p;
    _pending.end = p.x() + item.width();
    _pending.text = text;
}

void SvgStreamEngine::drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr)
{
    drawImage(r, pixmap.toImage(), sr);
}

void SvgStreamEngine::drawImage(const QRectF &r, const QImage &image, const QRectF &sr,
                                Qt::ImageConversionFlags)
{
    if (image.isNull() || r.isEmpty())
        return;
    // Rounds outwards to whole source pixels: a part from 0.5 to 10.5 becomes 0 to 11. Just this
    // part is embedded, not the whole image.
    const QRect part = sr.toAlignedRect();
    const QImage shown = part == image.rect() ? image : image.copy(part);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The image is encoded before startelement(), so a failure here leaves no half-written
        // element behind.
        if (!shown.save(&buffer, "PNG"))
            return;
    }
    startelement();
    put("<image");
    putattribute(_buffer, "x", r.x());
    putattribute(_buffer, "y", r.y());
    putattribute(_buffer, "width", r.width());
    putattribute(_buffer, "height", r.height());
    // Stretches the image to fill r as QPainter does; by default SVG would keep its proportions
    // and leave margins.
    put(" preserveAspectRatio=\"none\"");
    if (_opacity < 1)
        putattribute(_buffer, "opacity", _opacity);
    put(" xlink:href=\"data:image/png;base64,");
    put(png.toBase64());
    put("\"/>\n");
}

void SvgStreamEngine::put(const char *text)
{
    // The check follows the append, so a large piece such as an embedded image makes the buffer
    // exceed the chunk and then goes out in one write.
    _buffer.append(text);
    if (_buffer.size() >= chunk)
        flushbuffer();
}

void SvgStreamEngine::put(const QByteArray &text)
{
    _buffer.append(text);
    if (_buffer.size() >= chunk)
        flushbuffer();
}

void SvgStreamEngine::putescaped(const QString &text)
{
    put(escaped(text).toUtf8());
}

void SvgStreamEngine::flushbuffer()
{
    // A short write counts as a failure too. After a failure the buffer is still emptied, so the
    // remaining drawing is discarded instead of piling up in memory.
    if (!_failed && !_buffer.isEmpty() && _device->write(_buffer) != _buffer.size())
        _failed = true;
    // Kept allocated: the next chunk fills the same memory.
    _buffer.resize(0);
}

void SvgStreamEngine::startelement()
{
    flushtext();
    // Compares what the open groups say with the recorded state. The stored paths and transforms
    // count only while the matching flag is set, as closegroups() leaves old values in them.
    const bool clipchanged = _groupclip != _clipped || (_clipped && _openclip != _clip);
    const bool transformchanged = _grouptransform != !_transform.isIdentity() ||
                                  (_grouptransform && _opentransform != _transform);
    if (_groupsopen && !clipchanged && !transformchanged)
        return;
    closegroups();
    opengroups();
}

void SvgStreamEngine::flushtext()
{
    if (_pending.text.isEmpty())
        return;
    // The text is taken out before startelement(), which calls flushtext() again; that inner call
    // finds nothing and returns, where otherwise the two would call each other without end.
    const QString text = std::exchange(_pending.text, QString());
    startelement();
    put("<text");
    putattribute(_buffer, "x", _pending.start.x());
    putattribute(_buffer, "y", _pending.start.y());
    put(_pending.style);
    // Keeps leading and repeated spaces, which SVG would otherwise collapse.
    put(" xml:space=\"preserve\">");
    putescaped(text);
    put("</text>\n");
}

void SvgStreamEngine::closegroups()
{
    if (_grouptransform)
        put("</g>\n");
    if (_groupclip)
        put("</g>\n");
    // _openclip is kept on purpose: opengroups() uses it to recognise the clip it defined last.
    _grouptransform = _groupclip = _groupsopen = false;
}

void SvgStreamEngine::opengroups()
{
    if (_clipped) {
        // A clip is defined again only if it differs from the last one: clip, no clip, same clip
        // gives one definition and two groups naming clip1. The count is tested too because a
        // first clip that is empty equals the initial _openclip and would refer to an id that does
        // not exist.
        if (_clipcount == 0 || _openclip != _clip) {
            ++_clipcount;
            put("<clipPath id=\"clip");
            put(QByteArray::number(_clipcount));
            put("\"><path");
            if (_clip.fillRule() == Qt::OddEvenFill)
                put(" clip-rule=\"evenodd\"");
            put(" d=\"");
            putpathdata(_buffer, _clip);
            put("\"/></clipPath>\n");
            _openclip = _clip;
        }
        put("<g clip-path=\"url(#clip");
        put(QByteArray::number(_clipcount));
        put(")\">\n");
        _groupclip = true;
    }
    // This group lies inside the clip group, so the transform does not move the clip, which is in
    // device coordinates.
    if (!_transform.isIdentity()) {
        const QTransform &t = _transform;
        put("<g transform=\"matrix(");
        // The order SVG's matrix() expects: a translation by 5,7 comes out as "matrix(1 0 0 1 5
        // 7)".
        const qreal m[6] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
        for (int i = 0; i < 6; ++i) {
            if (i > 0)
                _buffer.append(' ');
            // The scale keeps more digits: it multiplies every coordinate.
            if (i < 4)
                _buffer.append(QByteArray::number(m[i], 'g', 9));
            else
                putnumber(_buffer, m[i]);
        }
        put(")\">\n");
        _opentransform = _transform;
        _grouptransform = true;
    }
    // Set even when neither group was needed, so startelement() can return early for plain state
    // as well.
    _groupsopen = true;
}

void SvgStreamEngine::putstyle(bool fill, bool stroke, Qt::FillRule rule)
{
    if (fill && _brush.style() != Qt::NoBrush) {
        QColor colour = _brush.color();
        // A gradient brush that still arrives here is reduced to the colour of its first stop.
        if (const QGradient *gradient = _brush.gradient(); gradient && !gradient->stops().isEmpty())
            colour = gradient->stops().first().second;
        put(" fill=\"");
        putcolour(_buffer, colour);
        put("\"");
        if (colour.alpha() < 255)
            putattribute(_buffer, "fill-opacity", colour.alphaF());
        if (rule == Qt::OddEvenFill)
            put(" fill-rule=\"evenodd\"");
    } else {
        // Has to be said, since SVG fills with black by default. A missing stroke needs no
        // attribute, as the default there is none.
        put(" fill=\"none\"");
    }
    if (stroke && _pen.style() != Qt::NoPen) {
        const QColor colour = _pen.color();
        put(" stroke=\"");
        putcolour(_buffer, colour);
        put("\"");
        if (colour.alpha() < 255)
            putattribute(_buffer, "stroke-opacity", colour.alphaF());
        // Qt draws a pen of width 0 one pixel wide, whereas SVG draws nothing for a stroke width
        // of 0.
        const qreal width = _pen.widthF() > 0 ? _pen.widthF() : 1.0;
        if (width != 1)
            putattribute(_buffer, "stroke-width", width);
        // A cosmetic pen is as wide on the device whatever the transform.
        if (_pen.isCosmetic() || _pen.widthF() == 0)
            put(" vector-effect=\"non-scaling-stroke\"");
        // Butt caps, mitred joins and a miter limit of 4 are SVG's defaults, so just the
        // departures from them are written.
        switch (_pen.capStyle()) {
        case Qt::SquareCap:
            put(" stroke-linecap=\"square\"");
            break;
        case Qt::RoundCap:
            put(" stroke-linecap=\"round\"");
            break;
        default:
            break;
        }
        switch (_pen.joinStyle()) {
        case Qt::BevelJoin:
            put(" stroke-linejoin=\"bevel\"");
            break;
        case Qt::RoundJoin:
            put(" stroke-linejoin=\"round\"");
            break;
        default:
            if (_pen.miterLimit() != 4)
                putattribute(_buffer, "stroke-miterlimit", std::max<qreal>(1, _pen.miterLimit()));
            break;
        }
        if (_pen.style() != Qt::SolidLine) {
            // Qt's dashes are in pen widths.
            put(" stroke-dasharray=\"");
            const QVector<qreal> dashes = _pen.dashPattern();
            for (int i = 0; i < dashes.size(); ++i) {
                if (i > 0)
                    _buffer.append(' ');
                // A pen 2 wide with the pattern 4, 2 gives "8 4". The offset below is scaled in
                // the same way.
                putnumber(_buffer, dashes.at(i) * width);
            }
            put("\"");
            if (_pen.dashOffset() != 0)
                putattribute(_buffer, "stroke-dashoffset", _pen.dashOffset() * width);
        }
    }
    // Goes on the element because the groups carry just clip and transform.
    if (_opacity < 1)
        putattribute(_buffer, "opacity", _opacity);
}

// drawTextItem() compares the result byte by byte to decide whether two runs may be joined, so
// anything that changes how text looks must be in it.
QByteArray SvgStreamEngine::textstyle(const QFont &font) const
{
    QByteArray out;
    out.append(" font-family=\"");
    out.append(escaped(font.family()).toUtf8());
    out.append('"');
    // pixelSize() is -1 for a font set in points; then 9 points at 96 dpi become 9 * 96 / 72 = 12
    // pixels.
    const qreal size =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * _resolution / 72.0;
    putattribute(out, "font-size", size);
    const int weight = cssweight(font.weight());
    if (weight != 400)
        putattribute(out, "font-weight", weight);
    if (font.style() != QFont::StyleNormal)
        out.append(" font-style=\"italic\"");
    // QPainter draws text in the pen's colour, while SVG paints glyphs with the fill, so the pen
    // becomes the fill here.
    const QColor colour = _pen.color();
    out.append(" fill=\"");
    putcolour(out, colour);
    out.append('"');
    if (colour.alpha() < 255)
        putattribute(out, "fill-opacity", colour.alphaF());
    if (_opacity < 1)
        putattribute(out, "opacity", _opacity);
    return out;
}
