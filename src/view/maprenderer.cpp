#include "maprenderer.h"

#include "colortext.h"
#include "mapengine.h"
#include "mapimages.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Quotients rounded towards minus infinity and plus infinity; d > 0.
int floordiv(int n, int d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

int ceildiv(int n, int d)
{
    return -floordiv(-n, d);
}

// An inclusive range of grid indices; empty when first > last.
struct Span
{
    int first;
    int last;
};

// The indices k whose pixels start + k * pitch .. start + k * pitch + extent - 1
// meet the pixels lo .. hi.
Span hits(int start, int pitch, int extent, int lo, int hi)
{
    if (extent <= 0)
        return {1, 0};
    return {ceildiv(lo - start - extent + 1, pitch), floordiv(hi - start, pitch)};
}

bool isempty(Span s)
{
    return s.first > s.last;
}

// The smallest range holding both; what lies between is drawn and clipped.
Span unite(Span a, Span b)
{
    if (isempty(a))
        return b;
    if (isempty(b))
        return a;
    return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

Span widen(Span s, int by)
{
    return isempty(s) ? s : Span{s.first - by, s.last + by};
}

Span clamp(Span s, int lo, int hi)
{
    return {std::max(s.first, lo), std::min(s.last, hi)};
}

// The largest tile of one direction: every tile is drawn at its own size at
// the anchor of the code-0 tile, so the largest one bounds what an edge covers.
QSize tileextent(const MapImages &images, QChar direction)
{
    QSize extent(0, 0);
    for (int code = 0; code <= 9; ++code)
        extent = extent.expandedTo(images.wall(code, direction).size());
    return extent;
}

// A tile traced into rectangles of one colour each: runs of equal pixels in
// a row, joined with the same run in the rows below. Fully transparent
// pixels are left out.
using Trace = QVector<std::pair<QRgb, QRect>>;

Trace tracetile(const QImage &tile)
{
    const QImage image = tile.convertToFormat(QImage::Format_ARGB32);
    Trace rects;
    // Rectangles that reached the previous row and may grow into this one.
    QVector<int> open, next;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        next.clear();
        for (int x = 0; x < image.width();) {
            const QRgb c = row[x];
            int end = x + 1;
            while (end < image.width() && row[end] == c)
                ++end;
            if (qAlpha(c) != 0) {
                const QRect run(x, y, end - x, 1);
                auto grows = std::find_if(open.begin(), open.end(), [&](int i) {
                    const auto &r = rects.at(i);
                    return r.first == c && r.second.left() == run.left() &&
                           r.second.right() == run.right();
                });
                if (grows != open.end()) {
                    rects[*grows].second.setBottom(y);
                    next.append(*grows);
                } else {
                    rects.append({c, run});
                    next.append(rects.size() - 1);
                }
            }
            x = end;
        }
        std::swap(open, next);
    }
    return rects;
}

// Traces are made once per tile image and kept while the image lives on.
const Trace &trace(const QImage &tile)
{
    static QHash<qint64, Trace> traces;
    auto it = traces.find(tile.cacheKey());
    if (it == traces.end()) {
        // Tile sets are few (one per run, a few in the tests): a full cache
        // means stale entries of sets long gone.
        if (traces.size() > 200)
            traces.clear();
        it = traces.insert(tile.cacheKey(), tracetile(tile));
    }
    return it.value();
}

// Filled paths of several colours, gathered so that a column of the map is
// filled with one path per colour rather than one per pixel run.
class PathBatch
{
public:
    void add(const Trace &rects, int dx, int dy)
    {
        for (const auto &r : rects)
            path(r.first).addRect(r.second.translated(dx, dy));
    }
    void add(QRgb color, const QRect &rect) { path(color).addRect(rect); }

    void fill(QPainter &painter)
    {
        for (auto &p : _paths)
            painter.fillPath(p.second, QColor::fromRgba(p.first));
        _paths.clear();
    }

private:
    QPainterPath &path(QRgb color)
    {
        for (auto &p : _paths)
            if (p.first == color)
                return p.second;
        QPainterPath path;
        // Overlapping rectangles of one colour join instead of cancelling.
        path.setFillRule(Qt::WindingFill);
        _paths.append({color, path});
        return _paths.last().second;
    }

    QVector<std::pair<QRgb, QPainterPath>> _paths;
};

} // namespace

MapRenderer::MapRenderer(const MapEngine &map, const MapImages &images) : _map(map), _images(images)
{
}

// A tile set always has tiles at least 2 pixels long (it falls back to the
// built-in ones), so the pitch is at least 1; the floor keeps divisions safe.
int MapRenderer::pitchx(const MapImages &images)
{
    return std::max(1, images.width() - 1);
}

int MapRenderer::pitchy(const MapImages &images)
{
    return std::max(1, images.height() - 1);
}

int MapRenderer::marginx(const MapImages &images)
{
    return images.widthoffset();
}

int MapRenderer::marginy(const MapImages &images)
{
    return images.heightoffset();
}

QRect MapRenderer::cellrect(int x, int y) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    return QRect(marginx(_images) + x * px, marginy(_images) + y * py, px, py);
}

QSize MapRenderer::mapsize() const
{
    return QSize(pitchx(_images) * _map.width() + 2 * marginx(_images),
                 pitchy(_images) * _map.height() + 2 * marginy(_images));
}

QSize MapRenderer::size() const
{
    const QSize s = mapsize();
    return QSize(std::max(1, int(std::lround(s.width() * _scale))),
                 std::max(1, int(std::lround(s.height() * _scale))));
}

// Only the grid points whose tiles, backgrounds or marks can reach the area
// are drawn: the result inside the area is the same as painting everything,
// but the cost follows the area rather than the whole map.
void MapRenderer::paint(QPainter &painter, const QRect &area) const
{
    painter.save();
    painter.fillRect(area, Qt::white);
    QRect maparea = area;
    if (_scale != 1.0) {
        // What lies past the area is clipped: a scaled tile may reach
        // further than its unscaled pixels suggest.
        painter.setClipRect(area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        painter.scale(_scale, _scale);
        // Downscaled pixel art keeps its one-pixel lines only when smoothed;
        // upscaled it stays sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, _scale < 1.0);
        maparea = QRectF(area.x() / _scale, area.y() / _scale, area.width() / _scale,
                         area.height() / _scale)
                      .toAlignedRect()
                      .adjusted(-1, -1, 1, 1);
    }
    paintbackgrounds(painter, maparea);
    if (_tiles == Tiles::Paths) {
        paintgridpaths(painter, maparea);
        paintwallpaths(painter, maparea);
    } else {
        paintgrid(painter, maparea);
        paintwallsandmarks(painter, maparea);
    }
    painter.restore();
}

void MapRenderer::paintbackgrounds(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const Span xs = clamp(hits(ox, px, px, area.left(), area.right()), 0, _map.width() - 1);
    const Span ys = clamp(hits(oy, py, py, area.top(), area.bottom()), 0, _map.height() - 1);
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            const QString back = _map.getbackcolor(x, y);
            if (!back.isEmpty())
                painter.fillRect(ox + x * px, oy + y * py, px, py, getcolorfromstring(back));
        }
    }
}

void MapRenderer::paintgrid(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const int m = _map.width(), n = _map.height();
    const QImage &htile = _images.wall(0, QLatin1Char('h'));
    const QImage &vtile = _images.wall(0, QLatin1Char('v'));
    const Span xs = clamp(unite(hits(ox, px, htile.width(), area.left(), area.right()),
                                hits(0, px, vtile.width(), area.left(), area.right())),
                          0, m);
    const Span ys = clamp(unite(hits(0, py, htile.height(), area.top(), area.bottom()),
                                hits(oy, py, vtile.height(), area.top(), area.bottom())),
                          0, n);
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            if (x < m)
                painter.drawImage(ox + x * px, y * py, htile);
            if (y < n)
                painter.drawImage(x * px, oy + y * py, vtile);
        }
    }
}

void MapRenderer::paintmark(QPainter &painter, int x, int y) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    // A pitch of 1 or 2 pixels leaves no room for a mark.
    if (px <= 2 || py <= 2)
        return;
    const QString mark = _map.getmark(x, y);
    if (mark.isEmpty())
        return;
    const int ox = marginx(_images), oy = marginy(_images);
    painter.setPen(QPen(getcolorfromstring(_map.getforecolor(x, y)), 1));
    painter.drawText(QRect(ox + x * px + 2, oy + y * py + 2, px - 2, py - 2),
                     Qt::AlignHCenter | Qt::AlignVCenter, mark);
}

namespace {

// The grid points whose walls or marks can reach the area (inclusive ranges
// of edge-grid columns and rows).
std::pair<Span, Span> wallspans(const MapImages &images, int m, int n, const QRect &area)
{
    const int px = MapRenderer::pitchx(images), py = MapRenderer::pitchy(images);
    const int ox = MapRenderer::marginx(images), oy = MapRenderer::marginy(images);
    const QSize hsize = tileextent(images, QLatin1Char('h'));
    const QSize vsize = tileextent(images, QLatin1Char('v'));
    // A mark is drawn inside its cell, but a glyph may reach a little past
    // its layout box: one cell of slack on each side covers that.
    const Span markxs = widen(hits(ox, px, px, area.left(), area.right()), 1);
    const Span markys = widen(hits(oy, py, py, area.top(), area.bottom()), 1);
    const Span xs = clamp(unite(unite(hits(ox, px, hsize.width(), area.left(), area.right()),
                                      hits(0, px, vsize.width(), area.left(), area.right())),
                                markxs),
                          0, m);
    const Span ys = clamp(unite(unite(hits(0, py, hsize.height(), area.top(), area.bottom()),
                                      hits(oy, py, vsize.height(), area.top(), area.bottom())),
                                markys),
                          0, n);
    return {xs, ys};
}

} // namespace

void MapRenderer::paintwallsandmarks(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const int m = _map.width(), n = _map.height();
    const auto [xs, ys] = wallspans(_images, m, n, area);
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            // The h codes of the extra column and the v codes of the extra
            // row lie on no edge of the map and are never drawn.
            const int h = x < m ? _map.getdata(x, y, QLatin1Char('h')) : 0;
            if (h != 0)
                painter.drawImage(ox + x * px, y * py, _images.wall(h, QLatin1Char('h')));
            const int v = y < n ? _map.getdata(x, y, QLatin1Char('v')) : 0;
            if (v != 0)
                painter.drawImage(x * px, oy + y * py, _images.wall(v, QLatin1Char('v')));
            paintmark(painter, x, y);
        }
    }
}

// The empty grid as paths. A run of the code-0 tile that spans the tile's
// whole length joins its neighbours on the same grid line, so a grid line is
// one rectangle rather than one per cell.
void MapRenderer::paintgridpaths(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const int m = _map.width(), n = _map.height();
    const QImage &htile = _images.wall(0, QLatin1Char('h'));
    const QImage &vtile = _images.wall(0, QLatin1Char('v'));
    const Span xs = clamp(unite(hits(ox, px, htile.width(), area.left(), area.right()),
                                hits(0, px, vtile.width(), area.left(), area.right())),
                          0, m);
    const Span ys = clamp(unite(hits(0, py, htile.height(), area.top(), area.bottom()),
                                hits(oy, py, vtile.height(), area.top(), area.bottom())),
                          0, n);
    PathBatch batch;
    const int hlast = std::min(xs.last, m - 1);
    for (const auto &r : trace(htile)) {
        const QRect &t = r.second;
        for (int y = ys.first; y <= ys.last && xs.first <= hlast; ++y) {
            if (t.left() == 0 && t.right() == htile.width() - 1) {
                batch.add(r.first, QRect(ox + xs.first * px, y * py + t.top(),
                                         (hlast - xs.first) * px + t.width(), t.height()));
            } else {
                for (int x = xs.first; x <= hlast; ++x)
                    batch.add(r.first, t.translated(ox + x * px, y * py));
            }
        }
    }
    const int vlast = std::min(ys.last, n - 1);
    for (const auto &r : trace(vtile)) {
        const QRect &t = r.second;
        for (int x = xs.first; x <= xs.last && ys.first <= vlast; ++x) {
            if (t.top() == 0 && t.bottom() == vtile.height() - 1) {
                batch.add(r.first, QRect(x * px + t.left(), oy + ys.first * py, t.width(),
                                         (vlast - ys.first) * py + t.height()));
            } else {
                for (int y = ys.first; y <= vlast; ++y)
                    batch.add(r.first, t.translated(x * px, oy + y * py));
            }
        }
    }
    batch.fill(painter);
}

// Walls as paths, one column of grid points at a time; the marks of a
// column follow its walls.
void MapRenderer::paintwallpaths(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const int m = _map.width(), n = _map.height();
    const auto [xs, ys] = wallspans(_images, m, n, area);
    PathBatch batch;
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            const int h = x < m ? _map.getdata(x, y, QLatin1Char('h')) : 0;
            if (h != 0)
                batch.add(trace(_images.wall(h, QLatin1Char('h'))), ox + x * px, y * py);
            const int v = y < n ? _map.getdata(x, y, QLatin1Char('v')) : 0;
            if (v != 0)
                batch.add(trace(_images.wall(v, QLatin1Char('v'))), x * px, oy + y * py);
        }
        batch.fill(painter);
        for (int y = ys.first; y <= ys.last; ++y)
            paintmark(painter, x, y);
    }
}
