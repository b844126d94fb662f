#include "maprenderer.h"

#include "colortext.h"
#include "mapengine.h"
#include "mapimages.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVector>

#include <algorithm>
#include <array>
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

// The grid points whose h tile of hsize or v tile of vsize can reach the
// area, not yet bounded by the map (inclusive ranges of edge-grid columns
// and rows).
std::pair<Span, Span> tilehits(const MapImages &images, QSize hsize, QSize vsize, const QRect &area)
{
    const int px = MapRenderer::pitchx(images), py = MapRenderer::pitchy(images);
    const int ox = MapRenderer::marginx(images), oy = MapRenderer::marginy(images);
    return {unite(hits(ox, px, hsize.width(), area.left(), area.right()),
                  hits(0, px, vsize.width(), area.left(), area.right())),
            unite(hits(0, py, hsize.height(), area.top(), area.bottom()),
                  hits(oy, py, vsize.height(), area.top(), area.bottom()))};
}

// The grid points whose walls or marks can reach the area (inclusive ranges
// of edge-grid columns and rows).
std::pair<Span, Span> wallspans(const MapImages &images, int m, int n, const QRect &area)
{
    const int px = MapRenderer::pitchx(images), py = MapRenderer::pitchy(images);
    const int ox = MapRenderer::marginx(images), oy = MapRenderer::marginy(images);
    const auto [tilexs, tileys] = tilehits(images, tileextent(images, QLatin1Char('h')),
                                           tileextent(images, QLatin1Char('v')), area);
    // A mark is drawn inside its cell, but a glyph may reach a little past
    // its layout box: one cell of slack on each side covers that.
    const Span markxs = widen(hits(ox, px, px, area.left(), area.right()), 1);
    const Span markys = widen(hits(oy, py, py, area.top(), area.bottom()), 1);
    return {clamp(unite(tilexs, markxs), 0, m), clamp(unite(tileys, markys), 0, n)};
}

// The grid points whose code-0 tiles can reach the area.
std::pair<Span, Span> gridspans(const MapImages &images, int m, int n, const QRect &area)
{
    const auto [xs, ys] = tilehits(images, images.wall(0, QLatin1Char('h')).size(),
                                   images.wall(0, QLatin1Char('v')).size(), area);
    return {clamp(xs, 0, m), clamp(ys, 0, n)};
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

// Filled shapes of several colours, gathered so that a column of the map is
// filled with one call per colour rather than one per pixel run. Opaque
// colours go out as plain rectangles, which vector output writes natively
// (a PDF "re" is a third of the same rectangle as a path); a translucent
// colour is one path, so that where its rectangles overlap it is laid once.
class PathBatch
{
public:
    void add(const Trace &rects, int dx, int dy)
    {
        for (const auto &r : rects)
            add(r.first, r.second.translated(dx, dy));
    }
    void add(QRgb color, const QRect &rect)
    {
        Shapes &shapes = of(color);
        if (qAlpha(color) == 255)
            shapes.rects.append(rect);
        else
            shapes.path.addRect(rect);
    }

    void fill(QPainter &painter)
    {
        painter.save();
        painter.setPen(Qt::NoPen);
        for (auto &shapes : _shapes) {
            const QColor color = QColor::fromRgba(shapes.color);
            if (!shapes.rects.isEmpty()) {
                painter.setBrush(color);
                painter.drawRects(shapes.rects);
            }
            if (!shapes.path.isEmpty())
                painter.fillPath(shapes.path, color);
        }
        painter.restore();
        _shapes.clear();
    }

private:
    struct Shapes
    {
        QRgb color;
        QVector<QRect> rects;
        QPainterPath path;
    };

    Shapes &of(QRgb color)
    {
        for (auto &shapes : _shapes)
            if (shapes.color == color)
                return shapes;
        Shapes shapes{color, {}, {}};
        // Overlapping rectangles of one colour join instead of cancelling.
        shapes.path.setFillRule(Qt::WindingFill);
        _shapes.append(shapes);
        return _shapes.last();
    }

    QVector<Shapes> _shapes;
};

// The notes of a map by cell, in row order, with what painting needs of
// them ready: looked up by the rows and columns in view instead of a
// lookup per cell, which at a small zoom means hundreds of thousands.
struct CellNote
{
    int y;
    int x;
    QString mark;
    QColor fore;
    QColor back;
    bool hasback;
    bool hasdetail;
};

bool before(const CellNote &a, const CellNote &b)
{
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

CellNote cellnote(int x, int y, const Note &note)
{
    return {y,
            x,
            MapEngine::unescape(note.mark),
            getcolorfromstring(note.forecolor),
            note.backcolor.isEmpty() ? QColor() : getcolorfromstring(note.backcolor),
            !note.backcolor.isEmpty(),
            !note.detail.isEmpty()};
}

struct NoteIndex
{
    const MapEngine *map = nullptr;
    QVector<CellNote> notes;
    quint64 version = 0;
    quint64 used = 0;
};

// The indices of the maps painted last, one per map: the floors of a
// dungeon are painted in turn, and one shared index would be made again at
// every switch. A map's index is found by its address and is current while
// its version is the map's (versions are never reused).
constexpr int maxindices = 4;

std::array<NoteIndex, maxindices> &noteindices()
{
    static std::array<NoteIndex, maxindices> indices;
    return indices;
}

NoteIndex *findnoteindex(const MapEngine &map)
{
    for (NoteIndex &index : noteindices())
        if (index.map == &map)
            return &index;
    return nullptr;
}

bool noteindexcurrent(const MapEngine &map)
{
    const NoteIndex *index = findnoteindex(map);
    return index && index->version == map.noteversion();
}

// Made again whenever the map's note table changes (its version is new
// then); the notes of one map are read on every repaint.
const QVector<CellNote> &noteindex(const MapEngine &map)
{
    static quint64 uses = 0;
    NoteIndex *index = findnoteindex(map);
    if (!index) {
        // The slot used longest ago goes.
        auto &indices = noteindices();
        index = &*std::min_element(
            indices.begin(), indices.end(),
            [](const NoteIndex &a, const NoteIndex &b) { return a.used < b.used; });
        index->map = &map;
        index->version = 0;
    }
    index->used = ++uses;
    if (index->version == map.noteversion())
        return index->notes;
    QVector<CellNote> &notes = index->notes;
    notes.clear();
    notes.reserve(map.notes().size());
    for (auto it = map.notes().cbegin(); it != map.notes().cend(); ++it) {
        const auto cell = map.notecell(it.key());
        if (cell && it.value().written())
            notes.append(cellnote(cell->x(), cell->y(), it.value()));
    }
    std::sort(notes.begin(), notes.end(), before);
    index->version = map.noteversion();
    return notes;
}

// Up to this many cells, the notes are looked up cell by cell: a repaint at
// a usual zoom then does not make the index of every note after each note
// edit (tens of milliseconds with 50,000 notes), nor when the map opens.
constexpr qint64 maxlookups = 16384;

// Calls f for every note of the index in the rows ys and the columns xs,
// row by row, each row from left to right.
template <typename F> void eachindexednote(const QVector<CellNote> &notes, Span xs, Span ys, F f)
{
    for (int y = ys.first; y <= ys.last; ++y) {
        CellNote key{y, xs.first, {}, {}, {}, false, false};
        auto it = std::lower_bound(notes.begin(), notes.end(), key, before);
        // Rows without notes are skipped in one step.
        if (it == notes.end())
            return;
        if (it->y != y) {
            y = it->y - 1;
            continue;
        }
        for (; it != notes.end() && it->y == y && it->x <= xs.last; ++it)
            f(*it);
    }
}

// Calls f for every note in the rows ys and the columns xs, in the same
// order; through the index when indexed.
template <typename F> void eachnote(const MapEngine &map, bool indexed, Span xs, Span ys, F f)
{
    if (isempty(xs) || isempty(ys))
        return;
    const qint64 cells = qint64(xs.last - xs.first + 1) * (ys.last - ys.first + 1);
    if (indexed || cells > maxlookups || noteindexcurrent(map)) {
        eachindexednote(noteindex(map), xs, ys, f);
        return;
    }
    if (map.notes().isEmpty())
        return;
    for (int y = ys.first; y <= ys.last; ++y) {
        for (int x = xs.first; x <= xs.last; ++x) {
            const Note *note = map.findnote(x, y);
            if (note && note->written())
                f(cellnote(x, y, *note));
        }
    }
}

// The tiles of one tile set scaled to one zoom, smoothly, once: drawn
// thousands of times a repaint, they are blitted rather than transformed.
using ScaledTiles = std::array<std::array<QImage, 2>, 10>;

const ScaledTiles &scaledtiles(const MapImages &images, double scale)
{
    static QHash<QPair<qint64, int>, ScaledTiles> cache;
    const QPair<qint64, int> key(images.wall(0, QLatin1Char('h')).cacheKey(),
                                 int(std::lround(scale * 10000)));
    auto it = cache.find(key);
    if (it != cache.end())
        return it.value();
    // A few zooms of a tile set or two are ever in use.
    if (cache.size() >= 16)
        cache.clear();
    ScaledTiles tiles;
    const QChar directions[2] = {QLatin1Char('v'), QLatin1Char('h')};
    for (int code = 0; code <= 9; ++code) {
        for (int d = 0; d < 2; ++d) {
            const QImage &tile = images.wall(code, directions[d]);
            if (tile.isNull())
                continue;
            const QSize size(std::max(1, int(std::lround(tile.width() * scale))),
                             std::max(1, int(std::lround(tile.height() * scale))));
            // Whole enlargements repeat each pixel, so pixel art stays sharp
            // and a tile still covers exactly its pixels' places.
            const bool whole = scale >= 1.0 && scale == std::floor(scale);
            tiles[code][d] = tile.scaled(size, Qt::IgnoreAspectRatio,
                                         whole ? Qt::FastTransformation : Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    return cache.insert(key, tiles).value();
}

// The colour of an edge in the simplified drawing, opaque; 0 for none.
QRgb simplecolor(int code)
{
    switch (code) {
    case 1:
        return qRgb(0, 0, 0);
    case 2:
    case 3:
    case 4:
        return qRgb(230, 120, 0); // doors
    case 5:
    case 6:
        return qRgb(0, 150, 60); // one-way passages
    case 7:
    case 8:
    case 9:
        return qRgb(130, 0, 170); // hidden doors
    default:
        return 0;
    }
}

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

int MapRenderer::painterpixel(int mappixel, double scale)
{
    return scale == 1.0 ? mappixel : int(std::floor(mappixel * scale + 0.5));
}

int MapRenderer::mappixel(int painterpixel, double scale)
{
    if (scale == 1.0)
        return painterpixel;
    // A first guess, then the exact inverse of painterpixel(): the last map
    // pixel that begins at or before the painter pixel.
    int p = int(std::floor(painterpixel / scale));
    while (MapRenderer::painterpixel(p, scale) > painterpixel)
        --p;
    while (MapRenderer::painterpixel(p + 1, scale) <= painterpixel)
        ++p;
    return p;
}

int MapRenderer::at(int p) const
{
    return painterpixel(p, _scale);
}

QRect MapRenderer::topainter(const QRect &maprect) const
{
    return QRect(QPoint(at(maprect.left()), at(maprect.top())),
                 QPoint(at(maprect.right() + 1) - 1, at(maprect.bottom() + 1) - 1));
}

QRect MapRenderer::maparea(const QRect &area) const
{
    if (_scale == 1.0)
        return area;
    return QRectF(area.x() / _scale, area.y() / _scale, area.width() / _scale,
                  area.height() / _scale)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

const QImage &MapRenderer::tile(int code, QChar direction) const
{
    if (_scale == 1.0)
        return _images.wall(code, direction);
    return scaledtiles(_images, _scale)[code][direction == QLatin1Char('v') ? 0 : 1];
}

namespace {

// Runs f with the painter scaled to map pixels.
template <typename F> void inmappixels(QPainter &painter, double scale, F f)
{
    painter.save();
    if (scale != 1.0)
        painter.scale(scale, scale);
    f();
    painter.restore();
}

} // namespace

// Only the grid points whose tiles, backgrounds or marks can reach the area
// are drawn: the result inside the area is the same as painting everything,
// but the cost follows the area rather than the whole map.
void MapRenderer::paint(QPainter &painter, const QRect &area) const
{
    painter.save();
    painter.fillRect(area, Qt::white);
    // What lies past the area is clipped: a scaled tile or a glyph may reach
    // further than its unscaled pixels suggest.
    if (_scale != 1.0)
        painter.setClipRect(area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    const QRect inmap = maparea(area);
    if (_tiles == Tiles::Images && _scale < simplifiedscale) {
        paintsimplified(painter, area, inmap);
    } else {
        if (_tiles == Tiles::Paths) {
            inmappixels(painter, _scale, [&] {
                paintbackgrounds(painter, inmap);
                paintgridpaths(painter, inmap);
                paintwallpaths(painter, inmap);
            });
        } else {
            // The scaled tiles are drawn at painter pixels, not transformed,
            // and the backgrounds fill the same pixels the canvas's hit
            // testing gives their cells.
            paintbackgrounds(painter, inmap);
            paintgrid(painter, inmap);
            paintwalls(painter, inmap);
        }
        inmappixels(painter, _scale, [&] { paintmarks(painter, inmap); });
    }
    painter.restore();
}

void MapRenderer::paintbackgrounds(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const Span xs = clamp(hits(ox, px, px, area.left(), area.right()), 0, _map.width() - 1);
    const Span ys = clamp(hits(oy, py, py, area.top(), area.bottom()), 0, _map.height() - 1);
    // Vector output keeps its exact map pixels in a scaled painter; images
    // are painted in whole painter pixels.
    const bool transformed = _tiles == Tiles::Paths;
    eachnote(_map, _indexednotes, xs, ys, [&](const CellNote &note) {
        if (!note.hasback)
            return;
        const QRect cell(ox + note.x * px, oy + note.y * py, px, py);
        painter.fillRect(transformed ? cell : topainter(cell), note.back);
    });
}

void MapRenderer::paintgrid(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const int m = _map.width(), n = _map.height();
    // The spans are measured with the tiles at 100 %, the area being in map pixels.
    const QImage &htile = _images.wall(0, QLatin1Char('h'));
    const QImage &vtile = _images.wall(0, QLatin1Char('v'));
    const auto [xs, ys] = gridspans(_images, m, n, area);
    const QImage &hshown = tile(0, QLatin1Char('h'));
    const QImage &vshown = tile(0, QLatin1Char('v'));
    for (int x = xs.first; x <= xs.last; ++x) {
        for (int y = ys.first; y <= ys.last; ++y) {
            if (x < m)
                painter.drawImage(at(ox + x * px), at(y * py), hshown);
            if (y < n)
                painter.drawImage(at(x * px), at(oy + y * py), vshown);
        }
    }
}

namespace {

// A folded corner in the top right of a cell's inside, clear of the walls
// around it: the cell has a note to read although it shows no mark.
void paintnotesign(QPainter &painter, const QRect &inside, const QColor &colour)
{
    const int size = std::max(3, std::min(inside.width(), inside.height()) / 3);
    for (int row = 0; row < size; ++row)
        painter.fillRect(inside.right() - size + 1 + row, inside.top() + row, size - row, 1,
                         colour);
}

} // namespace

// After every wall, so that no wall covers a mark.
void MapRenderer::paintmarks(QPainter &painter, const QRect &area) const
{
    const int px = pitchx(_images), py = pitchy(_images);
    // A pitch of 1 or 2 pixels leaves no room for a mark.
    if (px <= 2 || py <= 2)
        return;
    const int ox = marginx(_images), oy = marginy(_images);
    // Notes of the column and row beyond the map are drawn too, cut off by
    // the canvas edge. A glyph may reach a little past its box: one cell of
    // slack on each side.
    const Span xs = clamp(widen(hits(ox, px, px, area.left(), area.right()), 1), 0, _map.width());
    const Span ys = clamp(widen(hits(oy, py, py, area.top(), area.bottom()), 1), 0, _map.height());
    const QFont font = painter.font();
    const QFontMetricsF metrics(font, painter.device());
    // The room a mark has: its box is the cell less two pixels on the left
    // and top, and it keeps a pixel clear on either side.
    const double room = px - 4;
    eachnote(_map, _indexednotes, xs, ys, [&](const CellNote &note) {
        const QRect cell(ox + note.x * px, oy + note.y * py, px, py);
        if (note.mark.isEmpty()) {
            if (note.hasdetail)
                paintnotesign(painter, cell.adjusted(ox + 1, oy + 1, -ox, -oy), note.fore);
            return;
        }
        const double wide = metrics.horizontalAdvance(note.mark);
        QFont fitted = font;
        if (wide > room && room > 0) {
            if (font.pointSizeF() > 0)
                fitted.setPointSizeF(font.pointSizeF() * room / wide);
            else if (font.pixelSize() > 0)
                fitted.setPixelSize(std::max(1, int(font.pixelSize() * room / wide)));
        }
        painter.setFont(fitted);
        painter.setPen(QPen(note.fore, 1));
        painter.drawText(QRect(cell.x() + 2, cell.y() + 2, px - 2, py - 2),
                         Qt::AlignHCenter | Qt::AlignVCenter, note.mark);
    });
    painter.setFont(font);
}

void MapRenderer::paintwalls(QPainter &painter, const QRect &area) const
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
                painter.drawImage(at(ox + x * px), at(y * py), tile(h, QLatin1Char('h')));
            const int v = y < n ? _map.getdata(x, y, QLatin1Char('v')) : 0;
            if (v != 0)
                painter.drawImage(at(x * px), at(oy + y * py), tile(v, QLatin1Char('v')));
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
    const auto [xs, ys] = gridspans(_images, m, n, area);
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

// Walls as paths, one column of grid points at a time.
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
    }
}

// Lines instead of tiles, set pixel by pixel into an image of the painted
// area and drawn in one go: at 10 % a viewport shows a hundred thousand
// edges, too many to fill one by one. The walls along a grid line are
// merged into runs of one colour.
void MapRenderer::paintsimplified(QPainter &painter, const QRect &target, const QRect &area) const
{
    paintbackgrounds(painter, area);
    const int px = pitchx(_images), py = pitchy(_images);
    const int ox = marginx(_images), oy = marginy(_images);
    const int m = _map.width(), n = _map.height();
    const auto [xs, ys] = wallspans(_images, m, n, area);
    if (isempty(xs) || isempty(ys) || target.isEmpty())
        return;
    QImage lines(target.size(), QImage::Format_ARGB32_Premultiplied);
    lines.fill(Qt::transparent);
    // Opaque colours only, so premultiplied values are the plain ones.
    uchar *const bits = lines.bits();
    const qsizetype stride = lines.bytesPerLine();
    const auto fill = [&](const QRect &r, QRgb colour) {
        const QRect inside = r.intersected(target).translated(-target.topLeft());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
            std::fill(row + inside.left(), row + inside.right() + 1, colour);
        }
    };
    // Columns and rows of the grid lines in painter pixels, worked out once:
    // every run and dot looks them up.
    QVector<int> cols(xs.last - xs.first + 2), rows(ys.last - ys.first + 2);
    for (int i = 0; i < cols.size(); ++i)
        cols[i] = at(ox + (xs.first + i) * px);
    for (int j = 0; j < rows.size(); ++j)
        rows[j] = at(oy + (ys.first + j) * py);
    const auto colx = [&](int i) { return cols.at(i - xs.first); };
    const auto rowy = [&](int j) { return rows.at(j - ys.first); };
    const int lastx = std::min(xs.last, m - 1), lasty = std::min(ys.last, n - 1);

    // The empty grid, light, where the cells are large enough to tell apart.
    if (px * _scale >= 4 && py * _scale >= 4) {
        const QRgb grid = qRgb(215, 215, 215);
        const int top = rowy(ys.first), bottom = rowy(std::min(ys.last, n));
        const int left = colx(xs.first), right = colx(std::min(xs.last, m));
        for (int x = xs.first; x <= xs.last; ++x)
            fill(QRect(colx(x), top, 1, bottom - top + 1), grid);
        for (int y = ys.first; y <= ys.last; ++y)
            fill(QRect(left, rowy(y), right - left + 1, 1), grid);
    }

    const int thick = std::max(1, int(std::lround((2 * ox + 1) * _scale / 2)));
    // Horizontal edges along each grid row, vertical ones along each column.
    for (int y = ys.first; y <= ys.last; ++y) {
        int start = xs.first;
        QRgb colour = 0;
        for (int x = xs.first; x <= lastx + 1; ++x) {
            const QRgb c = x <= lastx ? simplecolor(_map.getdata(x, y, QLatin1Char('h'))) : 0;
            if (c == colour)
                continue;
            if (colour != 0)
                fill(QRect(colx(start), rowy(y) - thick / 2, colx(x) - colx(start) + 1, thick),
                     colour);
            start = x;
            colour = c;
        }
    }
    for (int x = xs.first; x <= xs.last; ++x) {
        int start = ys.first;
        QRgb colour = 0;
        for (int y = ys.first; y <= lasty + 1; ++y) {
            const QRgb c = y <= lasty ? simplecolor(_map.getdata(x, y, QLatin1Char('v'))) : 0;
            if (c == colour)
                continue;
            if (colour != 0)
                fill(QRect(colx(x) - thick / 2, rowy(start), thick, rowy(y) - rowy(start) + 1),
                     colour);
            start = y;
            colour = c;
        }
    }

    // A mark or a note is a dot in its colour, when a cell has room for one.
    const double cell = std::min(px, py) * _scale;
    if (cell >= 4) {
        const int dot = std::max(2, int(cell / 4));
        const Span cxs = clamp(xs, 0, m), cys = clamp(ys, 0, n);
        eachnote(_map, _indexednotes, cxs, cys, [&](const CellNote &note) {
            if (note.mark.isEmpty() && !note.hasdetail)
                return;
            const int cx = (colx(note.x) + colx(note.x + 1)) / 2;
            const int cy = (rowy(note.y) + rowy(note.y + 1)) / 2;
            fill(QRect(cx - dot / 2, cy - dot / 2, dot, dot), note.fore.rgb());
        });
    }
    painter.drawImage(target.topLeft(), lines);
}
