// Draws the wall tiles wall_{v,h}_{00..09}.png pixel by pixel.
//
// Every tile is drawn once in "edge" coordinates: `along` runs the length of
// the edge (0..24) and `across` through it (0..6, the grid line on 3). A
// horizontal tile maps (along, across) to (x, y), a vertical tile to (y, x),
// so an arrow pointing to larger `across` points down on a horizontal edge
// and right on a vertical one, as codes 3, 5 and 8 require.
//
// The picture language: a thick black line is a wall; a white box across half
// of the wall is a door; a black box with a white S is a hidden door; an arrow
// filling the box gives the door its direction; a large black arrowhead
// between two short wall ends is a one-way passage; the empty edge is a
// light grey line.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTextStream>

namespace {

constexpr int length = 25;   // pitch 24 plus the shared pixel on the grid line
constexpr int thickness = 7; // offset 3 on each side of the grid line
constexpr int line = thickness / 2;

const QColor transparent(0, 0, 0, 0);
const QColor ink(0, 0, 0);
const QColor paper(255, 255, 255);
const QColor gridline(190, 190, 190);

// A tile in edge coordinates; `vertical` picks the orientation.
class Tile
{
public:
    explicit Tile(bool vertical)
        : _vertical(vertical),
          _image(vertical ? QSize(thickness, length) : QSize(length, thickness),
                 QImage::Format_ARGB32)
    {
        _image.fill(transparent);
    }

    void set(int along, int across, const QColor &color)
    {
        if (_vertical)
            _image.setPixelColor(across, along, color);
        else
            _image.setPixelColor(along, across, color);
    }

    void fill(int along1, int along2, int across1, int across2, const QColor &color)
    {
        for (int a = along1; a <= along2; ++a)
            for (int c = across1; c <= across2; ++c)
                set(a, c, color);
    }

    bool vertical() const { return _vertical; }
    const QImage &image() const { return _image; }

private:
    bool _vertical;
    QImage _image;
};

// The box that marks a door spans about half of the edge, the whole
// thickness of the tile, so that it reads at a glance beside a plain wall.
constexpr int boxfirst = 6;
constexpr int boxlast = 18;
constexpr int middle = length / 2;

void wall(Tile &t, int along1, int along2)
{
    t.fill(along1, along2, line - 1, line + 1, ink);
}

void wallwithbox(Tile &t, const QColor &border, const QColor &inside)
{
    wall(t, 0, boxfirst - 1);
    wall(t, boxlast + 1, length - 1);
    t.fill(boxfirst, boxlast, 0, thickness - 1, border);
    t.fill(boxfirst + 1, boxlast - 1, 1, thickness - 2, inside);
}

// A filled arrowhead across the edge, `rows` rows deep starting `halfwidth`
// pixels either side of the middle at row `base`; `step` is +1 to point to
// larger across (down / right) and -1 for the other way.
void arrowhead(Tile &t, int base, int halfwidth, int rows, int step, const QColor &color)
{
    for (int r = 0; r < rows && halfwidth - r >= 0; ++r)
        t.fill(middle - halfwidth + r, middle + halfwidth - r, base + r * step, base + r * step,
               color);
}

// The arrow inside a door box: 9 wide at its base and 5 long, filling the
// inside of the box from one side to the other.
void doorarrow(Tile &t, int step, const QColor &color)
{
    const int base = step > 0 ? 1 : thickness - 2;
    arrowhead(t, base, 4, 5, step, color);
}

// The one-way passage has no wall: a large arrowhead, 13 wide and the whole
// thickness of the tile long, with short ticks at both ends of the edge so
// that it still reads as an opening in a wall line.
void passagearrow(Tile &t, int step)
{
    const int base = step > 0 ? 0 : thickness - 1;
    arrowhead(t, base, 6, thickness, step, ink);
    t.fill(0, 1, line - 1, line + 1, ink);
    t.fill(length - 2, length - 1, line - 1, line + 1, ink);
}

// An upright S, 5 by 7, on the whole thickness of the box, in both
// orientations.
void letters(Tile &t, const QColor &color)
{
    static const char *glyph[7] = {".####", "#....", "#....", ".###.", "....#", "....#", "####."};
    const int x0 = t.vertical() ? line - 2 : middle - 2;
    const int y0 = t.vertical() ? middle - 3 : line - 3;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (glyph[row][col] == '#') {
                // Written in image coordinates so the letter stays upright.
                if (t.vertical())
                    t.set(y0 + row, x0 + col, color);
                else
                    t.set(x0 + col, y0 + row, color);
            }
}

QImage drawtile(int code, bool vertical)
{
    Tile t(vertical);
    switch (code) {
    case 0:
        t.fill(0, length - 1, line, line, gridline);
        break;
    case 1:
        wall(t, 0, length - 1);
        break;
    case 2:
        wallwithbox(t, ink, paper);
        break;
    case 3:
    case 4:
        wallwithbox(t, ink, paper);
        doorarrow(t, code == 3 ? 1 : -1, ink);
        break;
    case 5:
    case 6:
        passagearrow(t, code == 5 ? 1 : -1);
        break;
    case 7:
        wallwithbox(t, ink, ink);
        letters(t, paper);
        break;
    case 8:
    case 9:
        wallwithbox(t, ink, ink);
        doorarrow(t, code == 8 ? 1 : -1, paper);
        break;
    }
    return t.image();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: maketiles <output directory>\n";
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err << "cannot create " << dir.path() << "\n";
        return 1;
    }
    for (int code = 0; code <= 9; ++code) {
        for (const QChar d : {QChar('v'), QChar('h')}) {
            const QString name =
                QStringLiteral("wall_%1_%2.png").arg(d).arg(code, 2, 10, QChar('0'));
            const QString path = dir.filePath(name);
            if (!drawtile(code, d == 'v').save(path, "PNG")) {
                err << "cannot write " << path << "\n";
                return 1;
            }
        }
    }
    return 0;
}
