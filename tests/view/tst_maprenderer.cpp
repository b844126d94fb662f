#include "maprenderer.h"

#include "mapengine.h"
#include "mapimages.h"

#include <QPainter>
#include <QtTest>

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

QTEST_MAIN(TestMapRenderer)
#include "tst_maprenderer.moc"
