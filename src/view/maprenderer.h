#pragma once

#include <QChar>
#include <QImage>
#include <QRect>
#include <QSize>

class MapEngine;
class MapImages;
class QPainter;

// Paints a map from a tile set onto any painter: the white ground, cell
// backgrounds, the empty grid, walls and marks. It knows nothing of widgets;
// the canvas, image and vector export and printing all paint through it.
//
// Map pixels are the canvas pixels at 100 %: vertical grid line i lies on
// column marginx() + i * pitchx(), horizontal grid line j on row
// marginy() + j * pitchy(). At a scale z everything is scaled by z about the
// map's top-left corner, so map pixel p lands on painter coordinate p * z.
// At scale 1 with image tiles the result is pixel for pixel the canvas.
class MapRenderer
{
public:
    // How the wall tiles are drawn: as the tile images (the canvas, PNG), or
    // as filled paths traced from the tiles' pixels, so that vector output
    // (SVG, PDF, printing) stays sharp at every scale and holds no images.
    enum class Tiles
    {
        Images,
        Paths
    };

    // Both must outlive the renderer.
    MapRenderer(const MapEngine &map, const MapImages &images);

    void setscale(double scale) { _scale = scale > 0 ? scale : 1.0; }
    double scale() const { return _scale; }
    void settiles(Tiles tiles) { _tiles = tiles; }
    Tiles tiles() const { return _tiles; }
    // Reads the notes through the index of all notes whatever the area
    // painted: for output painted in many parts (an export, a print), for
    // which making the index costs less than looking every cell up. The
    // canvas looks the cells of a small area up one by one instead.
    void setindexednotes(bool indexed) { _indexednotes = indexed; }

    // Geometry in map pixels (scale 1), from the tile set's metrics; the
    // pitch is at least 1.
    static int pitchx(const MapImages &images);
    static int pitchy(const MapImages &images);
    static int marginx(const MapImages &images);
    static int marginy(const MapImages &images);
    // Where map pixel p begins at a scale, in painter pixels: the one
    // rounding that painting and the canvas's hit testing share. A map
    // pixel that shrinks to nothing begins where the next one does.
    static int painterpixel(int p, double scale);
    // The map pixel painted at a painter pixel: the last one that begins at
    // or before it.
    static int mappixel(int painterpixel, double scale);
    // The pixels of cell (x, y) in map pixels, without the grid line on its
    // right and bottom.
    QRect cellrect(int x, int y) const;
    // The whole map with its margins, in map pixels.
    QSize mapsize() const;
    // The map at the current scale, in painter pixels (rounded, at least 1 x 1).
    QSize size() const;

    // Paints the part `area` of the map, given in painter coordinates (the
    // map's top-left corner at the origin, scaled). Every tile, background
    // and mark that reaches the area is drawn, so painting a map in parts
    // gives the same pixels as painting it whole. The painter's state is
    // left as it was found.
    //
    // Marks are drawn after every wall, in the painter's font scaled with
    // the map and made smaller where a mark would not fit its cell; a cell
    // whose note has a detail but no mark shows a folded corner in the mark
    // colour. Image tiles are scaled once per scale and kept, smoothly
    // unless the scale is a whole number. Below simplifiedscale, where tiles
    // would shrink into grey noise, image tiles give way to lines: walls
    // black, doors, one-way passages and hidden doors coloured stretches,
    // marks and notes dots, and no text.
    void paint(QPainter &painter, const QRect &area) const;

    static constexpr double simplifiedscale = 0.5;

private:
    void paintbackgrounds(QPainter &painter, const QRect &area) const;
    void paintgrid(QPainter &painter, const QRect &area) const;
    void paintwalls(QPainter &painter, const QRect &area) const;
    void paintgridpaths(QPainter &painter, const QRect &area) const;
    void paintwallpaths(QPainter &painter, const QRect &area) const;
    void paintmarks(QPainter &painter, const QRect &area) const;
    // target: the painter's area; area: the map pixels that reach it.
    void paintsimplified(QPainter &painter, const QRect &target, const QRect &area) const;
    // The painter pixel where map pixel p begins at the scale.
    int at(int p) const;
    // The painter pixels of a rectangle of map pixels at the scale: from
    // where its first pixel begins to where the pixel after it begins.
    QRect topainter(const QRect &maprect) const;
    // The map pixels that reach the painter's area at the scale.
    QRect maparea(const QRect &area) const;
    // Tile of a code and direction as drawn at the scale.
    const QImage &tile(int code, QChar direction) const;

    const MapEngine &_map;
    const MapImages &_images;
    double _scale = 1.0;
    Tiles _tiles = Tiles::Images;
    bool _indexednotes = false;
};
