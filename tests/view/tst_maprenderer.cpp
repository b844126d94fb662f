#include "maprenderer.h"

#include "mapengine.h"
#include "mapimages.h"

#include <QPainter>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QRgb outside = qRgb(255, 0, 255);

// A map with every wall code on both kinds of edge, the borders and some
// backgrounds, but no marks: text is the one thing that does not scale by
// whole pixels.
std::unique_ptr<MapEngine> wallmap()
{
    auto map = std::make_unique<MapEngine>(6, 4, 1, -1, 0, 3);
    for (int code = 1; code <= 9; ++code) {
        map->setdata(code % 6, code % 4, 'h', code);
        map->setdata((code + 2) % 7, code % 4, 'v', code);
    }
    for (int i = 0; i <= 6; ++i)
        map->setdata(i % 6, 4, 'h', 1);
    map->setdata(6, 1, 'v', 7);
    map->setbackcolor(0, 0, QStringLiteral("#ffff00"));
    map->setbackcolor(5, 3, QStringLiteral("#00ffff"));
    return map;
}

// The renderer's output for the part `area` of an image of its size; the
// rest keeps the colour `outside`.
QImage render(const MapRenderer &renderer, const QRect &area = QRect())
{
    QImage image(renderer.size(), QImage::Format_RGB32);
    image.fill(outside);
    QPainter painter(&image);
    renderer.paint(painter, area.isNull() ? image.rect() : area);
    return image;
}

bool isred(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
}

int count(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test)
{
    const QRect inside = area.intersected(image.rect());
    int n = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

std::function<bool(QRgb)> is(QRgb colour)
{
    return [colour](QRgb c) { return c == colour; };
}

// The painter pixels of cell (x, y) at the renderer's scale.
QRect painted(const MapRenderer &renderer, int x, int y)
{
    const QRect cell = renderer.cellrect(x, y);
    const double s = renderer.scale();
    return QRect(
        QPoint(MapRenderer::painterpixel(cell.left(), s), MapRenderer::painterpixel(cell.top(), s)),
        QPoint(MapRenderer::painterpixel(cell.right() + 1, s) - 1,
               MapRenderer::painterpixel(cell.bottom() + 1, s) - 1));
}

} // namespace

class TestMapRenderer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void scaledsize_data();
    void scaledsize();
    void doublescale();
    void partialscaled_data();
    void partialscaled();
    void pathsdrawthetiles();
    void painterstateleftalone();
    void pixelinverse_data();
    void pixelinverse();
    void marksoverwalls_data();
    void marksoverwalls();
    void notesign_data();
    void notesign();
    void simplified();
    void notelookups_data();
    void notelookups();

private:
    std::unique_ptr<MapEngine> _map;
};

void TestMapRenderer::init()
{
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    _map = wallmap();
}

void TestMapRenderer::scaledsize_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    // The built-in tiles: pitch 24, margin 3; 6 x 4 cells are 150 x 102 pixels.
    QTest::newRow("100 %") << 1.0 << QSize(150, 102);
    QTest::newRow("200 %") << 2.0 << QSize(300, 204);
    QTest::newRow("25 %, rounded") << 0.25 << QSize(38, 26);
    QTest::newRow("no scale falls back to 100 %") << 0.0 << QSize(150, 102);
}

void TestMapRenderer::scaledsize()
{
    QFETCH(double, scale);
    QFETCH(QSize, size);
    MapRenderer renderer(*_map, *mapimages());
    renderer.setscale(scale);
    QCOMPARE(renderer.mapsize(), QSize(150, 102));
    QCOMPARE(renderer.size(), size);
}

// At 200 % every map pixel becomes two by two pixels of the same colour:
// the tiles are enlarged without smoothing and stay on their grid.
void TestMapRenderer::doublescale()
{
    MapRenderer renderer(*_map, *mapimages());
    const QImage single = render(renderer);
    renderer.setscale(2.0);
    const QImage twice = render(renderer);
    QCOMPARE(twice.size(), single.size() * 2);
    QCOMPARE(twice,
             single.scaled(single.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void TestMapRenderer::partialscaled_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("200 %") << 2.0;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("50 %") << 0.5;
}

// Painting a scaled map in parts gives the pixels of painting it whole, and
// nothing outside the part: a zoomed canvas repaints only what it must.
void TestMapRenderer::partialscaled()
{
    QFETCH(double, scale);
    MapRenderer renderer(*_map, *mapimages());
    renderer.setscale(scale);
    const QImage whole = render(renderer);
    for (int x = 0; x < whole.width(); x += 7) {
        for (int y = 0; y < whole.height(); y += 11) {
            const QRect part = QRect(x, y, 9, 5).intersected(whole.rect());
            const QImage image = render(renderer, part);
            for (int py = 0; py < whole.height(); ++py)
                for (int px = 0; px < whole.width(); ++px) {
                    const QRgb want = part.contains(px, py) ? whole.pixel(px, py) : outside;
                    if (image.pixel(px, py) != want)
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 painting %3,%4")
                                             .arg(px)
                                             .arg(py)
                                             .arg(x)
                                             .arg(y)));
                }
        }
    }
}

// The built-in tiles hold only opaque and fully transparent pixels, so the
// traced paths must cover exactly the pixels the images do.
void TestMapRenderer::pathsdrawthetiles()
{
    MapRenderer renderer(*_map, *mapimages());
    const QImage images = render(renderer);
    renderer.settiles(MapRenderer::Tiles::Paths);
    QCOMPARE(render(renderer), images);
    renderer.setscale(2.0);
    renderer.settiles(MapRenderer::Tiles::Images);
    const QImage doubled = render(renderer);
    renderer.settiles(MapRenderer::Tiles::Paths);
    QCOMPARE(render(renderer), doubled);
}

void TestMapRenderer::painterstateleftalone()
{
    _map->setmark(1, 1, QStringLiteral("A"));
    _map->setforecolor(1, 1, QStringLiteral("#ff0000"));
    MapRenderer renderer(*_map, *mapimages());
    renderer.setscale(1.5);
    QImage image(renderer.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    const QPen pen(Qt::darkGreen, 3);
    painter.setPen(pen);
    painter.translate(5, 7);
    renderer.paint(painter, QRect(0, 0, 40, 40));
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.transform(), QTransform::fromTranslate(5, 7));
    QVERIFY(!painter.hasClipping());
}

void TestMapRenderer::pixelinverse_data()
{
    QTest::addColumn<double>("scale");
    for (const double scale : {0.1, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0})
        QTest::addRow("%d %%", int(scale * 100)) << scale;
}

// Every painter pixel shows the map pixel that begins at or before it and
// whose successor begins after it: hit testing on a zoomed canvas names
// what is painted under the pointer, also left of the map's origin.
void TestMapRenderer::pixelinverse()
{
    QFETCH(double, scale);
    for (int q = -300; q <= 3000; ++q) {
        const int p = MapRenderer::mappixel(q, scale);
        if (MapRenderer::painterpixel(p, scale) > q || MapRenderer::painterpixel(p + 1, scale) <= q)
            QFAIL(qPrintable(QStringLiteral("painter pixel %1 gives map pixel %2").arg(q).arg(p)));
    }
    // Map pixels begin in order, so that cells keep their order at every scale.
    for (int p = -300; p <= 3000; ++p)
        QVERIFY(MapRenderer::painterpixel(p, scale) <= MapRenderer::painterpixel(p + 1, scale));
}

void TestMapRenderer::marksoverwalls_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("200 %") << 2.0;
    QTest::newRow("150 %") << 1.5;
}

// Marks are drawn after every wall, and a two-character mark is fitted into
// its cell: the walls around it take none of its pixels, and it reaches no
// other cell.
void TestMapRenderer::marksoverwalls()
{
    QFETCH(double, scale);
    MapEngine map(8, 8, 1, -1, 0, 7);
    map.setmark(3, 3, QStringLiteral("ボス"));
    map.setforecolor(3, 3, QStringLiteral("#ff0000"));
    MapRenderer renderer(map, *mapimages());
    renderer.setscale(scale);
    const QImage open = render(renderer);
    const QRect cell = painted(renderer, 3, 3);
    const int red = count(open, cell, isred);
    QVERIFY(red > 0);
    QCOMPARE(count(open, open.rect(), isred), red);
    // Walled in on every side, the walls of the neighbours too, with the
    // widest tiles: every pixel of the mark stays red (darker where it is
    // blended over a wall).
    for (int x = 2; x <= 4; ++x) {
        for (int y = 2; y <= 4; ++y) {
            map.setdata(x, y, 'h', 9);
            map.setdata(x, y, 'v', 9);
            map.setdata(x + 1, y, 'v', 9);
            map.setdata(x, y + 1, 'h', 9);
        }
    }
    const QImage walled = render(renderer);
    QVERIFY(walled != open);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (isred(open.pixel(x, y)) &&
                qRed(walled.pixel(x, y)) - qGreen(walled.pixel(x, y)) <= 100)
                QFAIL(qPrintable(QStringLiteral("mark pixel %1,%2 covered").arg(x).arg(y)));
}

void TestMapRenderer::notesign_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("300 %") << 3.0;
}

// A note with a detail but no mark shows a folded corner in the mark
// colour, in the top right of the cell clear of the walls; a mark, or a
// colour without a detail, shows none.
void TestMapRenderer::notesign()
{
    QFETCH(double, scale);
    const QRgb green = qRgb(0, 160, 0);
    MapEngine map(6, 3, 1, -1, 0, 2);
    map.setdetail(1, 1, QStringLiteral("宝箱"));
    map.setforecolor(1, 1, QStringLiteral("#00a000"));
    map.setforecolor(2, 1, QStringLiteral("#00a000"));
    map.setbackcolor(2, 1, QStringLiteral("#ffff00"));
    map.setdetail(3, 1, QStringLiteral("宝箱"));
    map.setmark(3, 1, QStringLiteral("T"));
    map.setforecolor(3, 1, QStringLiteral("#00a000"));
    // Walls all round do not hide it.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 3; ++y) {
            map.setdata(x, y, 'h', 1);
            map.setdata(x, y, 'v', 1);
        }
    MapRenderer renderer(map, *mapimages());
    renderer.setscale(scale);
    const QImage image = render(renderer);
    const QRect first = painted(renderer, 1, 1);
    const int sign = count(image, first, is(green));
    QVERIFY2(sign >= 6 * scale * scale, qPrintable(QString::number(sign)));
    QCOMPARE(count(image,
                   QRect(first.center().x(), first.top(), first.width() / 2, first.height() / 2),
                   is(green)),
             sign);
    QCOMPARE(count(image, painted(renderer, 2, 1), is(green)), 0);
    // The mark of a cell is its sign: no corner beside it.
    const QRect third = painted(renderer, 3, 1);
    QCOMPARE(count(image,
                   QRect(third.right() - third.width() / 5, third.top(), third.width() / 5,
                         third.height() / 5),
                   is(green)),
             0);
    QCOMPARE(count(image, image.rect(), is(green)), sign + count(image, third, is(green)));
}

// Below 50 % walls are lines and doors coloured stretches of them, without
// tiles or text; a mark is a dot of its colour inside its cell.
void TestMapRenderer::simplified()
{
    MapEngine map(12, 12, 1, -1, 0, 11);
    map.setdata(2, 2, 'h', 1);
    map.setdata(5, 2, 'h', 2);
    map.setdata(7, 4, 'v', 5);
    map.setmark(8, 8, QStringLiteral("ボス"));
    map.setforecolor(8, 8, QStringLiteral("#ff0000"));
    MapRenderer renderer(map, *mapimages());
    renderer.setscale(0.25);
    const QImage image = render(renderer);
    const auto along = [&](const QRect &cell) {
        return QRect(cell.left() + 1, cell.top() - 1, cell.width() - 2, 3);
    };
    const QRect wall = painted(renderer, 2, 2);
    const QRect door = painted(renderer, 5, 2);
    QVERIFY(count(image, along(wall), is(qRgb(0, 0, 0))) >= wall.width() - 2);
    QCOMPARE(count(image, along(door), is(qRgb(0, 0, 0))), 0);
    QVERIFY(count(image, along(door), is(qRgb(230, 120, 0))) >= door.width() - 2);
    const QRect oneway = painted(renderer, 7, 4);
    QVERIFY(count(image, QRect(oneway.left() - 1, oneway.top() + 1, 3, oneway.height() - 2),
                  is(qRgb(0, 150, 60))) >= oneway.height() - 2);
    // Only the colours of the simplified drawing: no tile shrunk into grey.
    QCOMPARE(count(image, image.rect(),
                   [](QRgb c) {
                       return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) > 0 &&
                              qRed(c) < 215;
                   }),
             0);
    const QRect marked = painted(renderer, 8, 8);
    QVERIFY(count(image, marked, isred) > 0);
    QCOMPARE(count(image, image.rect(), isred), count(image, marked, isred));
}

void TestMapRenderer::notelookups_data()
{
    QTest::addColumn<double>("scale");
    QTest::newRow("50 %") << 0.5;
    QTest::newRow("line drawing") << 0.25;
}

// A small area looks its notes up cell by cell; a large one goes through the
// index of all notes. Painted in small parts before the index is made, and
// then whole through it, the map must look the same.
void TestMapRenderer::notelookups()
{
    QFETCH(double, scale);
    // More cells than a repaint looks up one by one.
    MapEngine map(130, 130, 1, -1, 0, 129);
    QRandomGenerator rng(5);
    for (int i = 0; i < 900; ++i) {
        const int x = int(rng.bounded(-1, 132));
        const int y = int(rng.bounded(-1, 132));
        switch (rng.bounded(4)) {
        case 0:
            map.setmark(x, y, i % 2 ? QStringLiteral("宝") : QStringLiteral("a\\b"));
            break;
        case 1:
            map.setdetail(x, y, QStringLiteral("line\nline"));
            break;
        case 2:
            map.setbackcolor(x, y, QStringLiteral("#40a0ff"));
            break;
        default:
            map.setforecolor(x, y, QStringLiteral("#ff0000"));
            break;
        }
        map.setdata(x, y, 'h', i % 10);
    }
    MapRenderer renderer(map, *mapimages());
    renderer.setscale(scale);
    QImage parts(renderer.size(), QImage::Format_RGB32);
    parts.fill(outside);
    {
        QPainter painter(&parts);
        for (int x = 0; x < parts.width(); x += 300)
            for (int y = 0; y < parts.height(); y += 200)
                renderer.paint(painter, QRect(x, y, 300, 200).intersected(parts.rect()));
    }
    QCOMPARE(render(renderer), parts);
}

QTEST_MAIN(TestMapRenderer)
#include "tst_maprenderer.moc"
