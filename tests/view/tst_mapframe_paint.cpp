/*
 * Renders a MapFrame into an in-memory image and compares the pixels with a picture built by hand
 * or with an earlier render, and checks the arithmetic between cells and canvas pixels. Before
 * each test, init() installs the built-in tiles and a 4 x 3 map through the shared mapimages() and
 * testfloor(), which tests may replace or edit through testmap(). Tiles on disk must be written
 * before the MapImages that loads them is made, and a reference picture must be rendered before
 * the map changes.
 */
#include "mapframe.h"

#include "colorbox.h"
#include "mapengine.h"
#include "mapimages.h"
#include "testfloor.h"
#include "tilefixture.h"

#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// No background, mark or written tile in these tests is magenta, so a pixel still holding it was
// left unpainted.
const QRgb outside = qRgb(255, 0, 255);

// The canvas rendered into an image of its own size; with a region, only
// that part is painted and the rest keeps the colour `outside`.
QImage render(MapFrame &frame, const QRegion &region = QRegion())
{
    // The image below takes its dimensions from the frame, so the frame must first fit the current
    // map and tiles.
    frame.updatesize();
    QImage image(frame.size(), QImage::Format_ARGB32);
    image.fill(outside);
    // QWidget::render() puts the top left of the source region at the target offset. Passing that
    // same corner keeps pixels in their canvas position: a region at (10, 10) lands at (10, 10)
    // and not at (0, 0).
    const QPoint at = region.isEmpty() ? QPoint() : region.boundingRect().topLeft();
    frame.render(&image, at, region);
    return image;
}

// The bounds admit glyph pixels slightly blended with the background; a paler one such as (255,
// 128, 128) is not counted.
bool isred(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

bool isdark(QRgb c)
{
    return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80;
}

// The area must lie within the image, because QImage::pixel() is only valid there. QRect's
// bottom() and right() are the last row and column inside, hence the <= in both loops.
int count(const QImage &image, const QRect &area, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Swaps the map under the shared floor, so it also affects a frame already bound to that floor,
// which followsmap() relies on.
void newmap(int width, int height)
{
    settestfloor(std::make_unique<MapEngine>(width, height, 1, -1, 0, height - 1));
}

} // namespace

// Qt Test calls init() before each test function and again for each data row; a slot ending in
// _data supplies the rows of the slot it is named after.
class TestMapFramePaint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void geometry();
    void cellat_data();
    void cellat();
    void size_data();
    void size();
    void followsmap();
    void background();
    void gridoverbackground();
    void wall_data();
    void wall();
    void emptygrid();
    void extraedgesnotdrawn();
    void marks();
    void partialpaint_data();
    void partialpaint();
    void colorbox();

private:
    // One directory serves the whole run. Tiles written by background() are still there when
    // partialpaint() runs, which writes the code-0 tiles again before loading the set.
    QTemporaryDir _dir;
};

void TestMapFramePaint::init()
{
    // Naming the built-in directory keeps a tile set on disk from changing the sizes the tests
    // expect.
    setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    newmap(4, 3);
}

// The code-0 tiles are 25 long and 7 thick. Neighbours share one pixel, so the pitch is 24, and
// the margin is half the thickness, 7 / 2 = 3. Cell (1, 2) then starts at 3 + 24 = 27 and 3 + 48 =
// 51, and column -1, off the map, at 3 - 24 = -21.
void TestMapFramePaint::geometry()
{
    MapFrame frame;
    frame.setfloor(testfloor());
    QCOMPARE(frame.pitchx(), 24);
    QCOMPARE(frame.pitchy(), 24);
    QCOMPARE(frame.marginx(), 3);
    QCOMPARE(frame.marginy(), 3);
    QCOMPARE(frame.cellrect(1, 2), QRect(27, 51, 24, 24));
    QCOMPARE(frame.cellrect(-1, 0), QRect(-21, 3, 24, 24));
    QCOMPARE(frame.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(frame.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

// The expected cell is (pos - 3) / 24 on each axis, rounded down. A cell owns the grid line at its
// left and top, so pixel 26 is still cell 0 and 27 is already cell 1.
void TestMapFramePaint::cellat_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QPoint>("cell");

    QTest::newRow("on grid line 0") << QPoint(3, 3) << QPoint(0, 0);
    QTest::newRow("just left of and above line 0") << QPoint(2, 2) << QPoint(-1, -1);
    QTest::newRow("outermost pixel") << QPoint(0, 0) << QPoint(-1, -1);
    QTest::newRow("last pixel of cell 0") << QPoint(26, 26) << QPoint(0, 0);
    QTest::newRow("grid line 1") << QPoint(27, 27) << QPoint(1, 1);
    QTest::newRow("right of the map") << QPoint(3 + 4 * 24, 3 + 3 * 24) << QPoint(4, 3);
    // For x, (-22 - 3) / 24 is about -1.04 and must become -2, where plain integer division would
    // give -1; for y, (-21 - 3) / 24 is exactly -1.
    QTest::newRow("far left, rounded down") << QPoint(-22, -21) << QPoint(-2, -1);
    QTest::newRow("far right, not clamped") << QPoint(500, 0) << QPoint(20, -1);
}

void TestMapFramePaint::cellat()
{
    QFETCH(QPoint, pos);
    QFETCH(QPoint, cell);
    MapFrame frame;
    frame.setfloor(testfloor());
    QCOMPARE(frame.cellat(pos), cell);
}

void TestMapFramePaint::size_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("1 x 1") << 1 << 1;
    QTest::newRow("4 x 3") << 4 << 3;
    QTest::newRow("20 x 20") << 20 << 20;
}

void TestMapFramePaint::size()
{
    QFETCH(int, width);
    QFETCH(int, height);
    newmap(width, height);
    MapFrame frame;
    frame.setfloor(testfloor());
    // The 6 is the margin of 3 on both sides, so a 4 x 3 map needs 102 x 78 pixels.
    const QSize expected(24 * width + 6, 24 * height + 6);
    QCOMPARE(frame.size(), expected);
    QCOMPARE(frame.sizeHint(), expected);
}

// Another floor shown, or the floor's map resized, after the canvas was
// made gives the canvas its size at once, not at a later paint.
void TestMapFramePaint::followsmap()
{
    MapFrame frame;
    bindtestfloor(&frame);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    newmap(7, 2);
    // The test runs no event loop after newmap(), so the size cannot come from a paint that was
    // still pending.
    QCOMPARE(frame.size(), QSize(24 * 7 + 6, 24 * 2 + 6));
    // One row is added and two columns are taken away, which turns 7 x 2 into 5 x 3.
    QVERIFY(testmap()->changesize(1, 0, 0, -2));
    testfloor()->record();
    QCOMPARE(frame.size(), QSize(24 * 5 + 6, 24 * 3 + 6));
    // The frame is a local object, so the binding is cleared before it is destroyed. The template
    // argument is spelled out because nullptr gives nothing to deduce it from.
    bindtestfloor<MapFrame>(nullptr);
}

// With a grid that draws nothing, the background shows exactly where it lies.
void TestMapFramePaint::background()
{
    QVERIFY(_dir.isValid());
    // The transparent tiles keep the built-in sizes, so pitch and margin stay 24 and 3 and the
    // numbers below hold.
    QVERIFY(tilefixture::write(_dir.path(), 0, 'h', tilefixture::solid(25, 7, Qt::transparent)));
    QVERIFY(tilefixture::write(_dir.path(), 0, 'v', tilefixture::solid(7, 25, Qt::transparent)));
    setmapimages(std::make_unique<MapImages>(false, _dir.path()));
    testmap()->setbackcolor(1, 2, QStringLiteral("#00ff00"));
    testmap()->setbackcolor(3, 0, QString());
    MapFrame frame;
    frame.setfloor(testfloor());
    const QImage image = render(frame);
    const QRgb green = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
    // Cell (1, 2) covers x 27 to 50 and y 51 to 74. It includes its own left and top grid lines
    // but stops one pixel short of the next ones.
    const int left = 3 + 24, top = 3 + 48, right = left + 23, bottom = top + 23;
    QCOMPARE(image.pixel(left, top), green);
    QCOMPARE(image.pixel(right, top), green);
    QCOMPARE(image.pixel(left, bottom), green);
    QCOMPARE(image.pixel(right, bottom), green);
    QCOMPARE(image.pixel(left - 1, top), white);
    QCOMPARE(image.pixel(left, top - 1), white);
    QCOMPARE(image.pixel(right + 1, bottom), white);
    QCOMPARE(image.pixel(right, bottom + 1), white);
    // The corner checks would miss green elsewhere; the total of 576 pixels rules it out.
    QCOMPARE(count(image, QRect(0, 0, image.width(), image.height()),
                   [](QRgb c) { return c == qRgb(0, 255, 0); }),
             24 * 24);
    // Cell (3, 0) was given a null colour string and must stay white.
    QCOMPARE(image.pixel(3 + 72 + 5, 3 + 5), white);
}

void TestMapFramePaint::gridoverbackground()
{
    testmap()->setbackcolor(1, 1, QStringLiteral("#00ff00"));
    MapFrame frame;
    frame.setfloor(testfloor());
    const QImage image = render(frame);
    const QRgb grid = mapimages()->wall(0, 'v').pixel(3, 10);
    QVERIFY(qAlpha(grid) == 255);
    // The vertical tile of edge (1, 1) is drawn at (24, 27), so its pixel (3, 10) lands on (27,
    // 37). An opaque grid pixel hides the green completely, while the next column shows it
    // unchanged.
    QCOMPARE(image.pixel(27, 27 + 10), grid);
    QCOMPARE(image.pixel(28, 27 + 10), qRgb(0, 255, 0));
}

void TestMapFramePaint::wall_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QChar>("direction");
    QTest::addColumn<QPoint>("edge");

    for (int code = 1; code <= 9; ++code) {
        QTest::addRow("h %d inside", code) << code << QChar('h') << QPoint(1, 1);
        QTest::addRow("v %d inside", code) << code << QChar('v') << QPoint(2, 1);
    }
    // Row 3 and column 4 are one past the last cell of the 4 x 3 map: the bottom and right borders
    // are stored as the top or left edge of a cell that does not exist.
    QTest::newRow("h bottom border") << 1 << QChar('h') << QPoint(3, 3);
    QTest::newRow("v right border") << 5 << QChar('v') << QPoint(4, 2);
    QTest::newRow("h top border") << 2 << QChar('h') << QPoint(0, 0);
}

// A wall looks like the empty canvas with the wall's tile laid over its edge,
// at the anchor of the code-0 tile, and nowhere else.
void TestMapFramePaint::wall()
{
    QFETCH(int, code);
    QFETCH(QChar, direction);
    QFETCH(QPoint, edge);
    MapFrame frame;
    frame.setfloor(testfloor());
    // Must be rendered while the edge is still empty, before setdata() below.
    QImage expected = render(frame);
    // Along the edge a tile starts at the margin; across it, its middle row or column 3 must fall
    // on the grid line. For h edge (1, 1) the anchor is (27, 24), which puts row 3 on y 27.
    const QPoint anchor = direction == 'h' ? QPoint(3 + edge.x() * 24, edge.y() * 24)
                                           : QPoint(edge.x() * 24, 3 + edge.y() * 24);
    {
        // The block ends the painter before the image is compared.
        QPainter painter(&expected);
        painter.drawImage(anchor, mapimages()->wall(code, direction));
    }
    QVERIFY(testmap()->setdata(edge.x(), edge.y(), direction, code));
    const QImage image = render(frame);
    QCOMPARE(image, expected);
}

// An M x N map shows M * (N + 1) horizontal and (M + 1) * N vertical grid
// tiles, each on its grid line; the right and bottom border tiles reach one
// pixel past the canvas edge.
void TestMapFramePaint::emptygrid()
{
    MapFrame frame;
    frame.setfloor(testfloor());
    QImage expected(frame.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        // For the 4 x 3 map these loops draw 4 * 4 = 16 horizontal and 5 * 3 = 15 vertical tiles.
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y <= 3; ++y)
                painter.drawImage(3 + x * 24, y * 24, mapimages()->wall(0, 'h'));
        for (int x = 0; x <= 4; ++x)
            for (int y = 0; y < 3; ++y)
                painter.drawImage(x * 24, 3 + y * 24, mapimages()->wall(0, 'v'));
    }
    QCOMPARE(render(frame), expected);
    const QRgb grid = mapimages()->wall(0, 'v').pixel(3, 0);
    // Confirms that the hand-made picture itself contains the right border at x 99 and the bottom
    // one at y 75, so the match above covers them.
    QCOMPARE(expected.pixel(3 + 4 * 24, 3 + 10), grid);
    QCOMPARE(expected.pixel(3 + 10, 3 + 3 * 24), grid);
}

// The map also accepts a horizontal edge in column 4 and a vertical one in row 3. They border no
// cell of a 4 x 3 map and must leave the picture unchanged.
void TestMapFramePaint::extraedgesnotdrawn()
{
    MapFrame frame;
    frame.setfloor(testfloor());
    const QImage empty = render(frame);
    for (int y = 0; y <= 3; ++y)
        QVERIFY(testmap()->setdata(4, y, 'h', 1));
    for (int x = 0; x <= 4; ++x)
        QVERIFY(testmap()->setdata(x, 3, 'v', 1));
    QCOMPARE(render(frame), empty);
}

void TestMapFramePaint::marks()
{
    testmap()->setmark(1, 1, QStringLiteral("A"));
    testmap()->setforecolor(1, 1, QStringLiteral("#ff0000"));
    testmap()->setmark(2, 1, QStringLiteral("B"));
    MapFrame frame;
    frame.setfloor(testfloor());
    const QImage image = render(frame);
    const QRect whole(0, 0, image.width(), image.height());
    const QRect red = frame.cellrect(1, 1);
    QVERIFY(count(image, red, isred) > 0);
    // Equal counts mean that no red pixel lies outside the mark's own cell.
    QCOMPARE(count(image, whole, isred), count(image, red, isred));
    // The default text colour is black; the grid tiles hold no dark pixels.
    const QRect black = frame.cellrect(2, 1).adjusted(1, 1, 0, 0);
    QVERIFY(count(image, black, isdark) > 0);
    QCOMPARE(count(image, whole, isdark), count(image, black, isdark));
}

void TestMapFramePaint::partialpaint_data()
{
    QTest::addColumn<bool>("oversized");
    QTest::newRow("built-in tiles") << false;
    QTest::newRow("opaque tiles, larger walls") << true;
}

// Painting part of the canvas gives, inside that part, the pixels of a full
// paint: every tile, background and mark that reaches the part is drawn, in
// the same order.
void TestMapFramePaint::partialpaint()
{
    QFETCH(bool, oversized);
    if (oversized) {
        // Opaque everywhere, so that every pixel of every tile counts, and
        // walls of code 1 reaching more than two cells past their edge.
        QVERIFY(_dir.isValid());
        QVERIFY(tilefixture::copybuiltin(_dir.path()));
        // The partial alpha of these tiles makes overlaps blend, so a tile left out or drawn in
        // another order changes the pixels.
        QVERIFY(tilefixture::write(_dir.path(), 0, 'h',
                                   tilefixture::solid(25, 7, QColor(200, 0, 0, 128))));
        QVERIFY(tilefixture::write(_dir.path(), 0, 'v',
                                   tilefixture::solid(7, 25, QColor(0, 0, 200, 128))));
        QVERIFY(tilefixture::write(_dir.path(), 1, 'h',
                                   tilefixture::solid(70, 30, QColor(0, 90, 0, 100))));
        QVERIFY(tilefixture::write(_dir.path(), 1, 'v',
                                   tilefixture::solid(30, 70, QColor(90, 90, 0, 100))));
        setmapimages(std::make_unique<MapImages>(false, _dir.path()));
    }
    newmap(5, 4);
    MapEngine &map = *testmap();
    for (int code = 1; code <= 9; ++code) {
        map.setdata(code % 5, code % 4, 'h', code);
        map.setdata((code + 2) % 6, code % 4, 'v', code);
    }
    // Puts code 1 along the whole bottom and right borders, replacing codes 3 and 9 that the loop
    // above left in column 5. With i = 5 the horizontal edge (5, 4) lies beyond the map.
    for (int i = 0; i <= 5; ++i) {
        map.setdata(i, 4, 'h', 1);
        map.setdata(5, i % 4, 'v', 1);
    }
    map.setbackcolor(0, 0, QStringLiteral("#ffff00"));
    map.setbackcolor(4, 3, QStringLiteral("#00ffff"));
    map.setbackcolor(2, 2, QStringLiteral("#ff8800"));
    map.setmark(1, 2, QStringLiteral("WW"));
    map.setmark(4, 0, QStringLiteral("あい"));
    map.setforecolor(4, 0, QStringLiteral("#0000ff"));
    // Columns end at 4 and rows at 3, so this mark and the next belong to cells just off the map.
    map.setmark(5, 1, QStringLiteral("M"));
    map.setmark(2, 4, QStringLiteral("N"));

    MapFrame frame;
    frame.setfloor(testfloor());
    const QImage full = render(frame);
    QVector<QRect> parts;
    // Strips one pixel wide expose a tile range that is off by one at any column or row. The
    // canvas is 126 x 102, giving 126 columns, 102 rows and 26 * 15 = 390 small parts.
    for (int x = 0; x < full.width(); ++x)
        parts << QRect(x, 0, 1, full.height());
    for (int y = 0; y < full.height(); ++y)
        parts << QRect(0, y, full.width(), 1);
    // The small parts at the right and bottom edges are cut to the canvas:
    // outside it neither image has pixels to compare.
    for (int x = 0; x < full.width(); x += 5)
        for (int y = 0; y < full.height(); y += 7)
            parts << QRect(x, y, 3, 2).intersected(full.rect());
    for (const QRect &part : qAsConst(parts)) {
        const QImage image = render(frame, QRegion(part));
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (image.pixel(x, y) != full.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs when painting %3,%4 %5x%6")
                                         .arg(x)
                                         .arg(y)
                                         .arg(part.x())
                                         .arg(part.y())
                                         .arg(part.width())
                                         .arg(part.height())));
    }
    // The comparison means something only if the rest was really left unpainted.
    QCOMPARE(render(frame, QRegion(10, 10, 3, 3)).pixel(0, 0), outside);
}

void TestMapFramePaint::colorbox()
{
    ColorBox box;
    box.resize(30, 20);
    box.color = QColor(10, 200, 30);
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(outside);
    box.render(&image);
    const QRgb border = qRgb(0, 0, 0);
    // In a 30 x 20 box the last pixel is (29, 19). QPainter::drawRect() with a thin pen reaches
    // one pixel beyond the given size, so a border drawn at full size would lose its right and
    // bottom sides.
    QCOMPARE(image.pixel(0, 0), border);
    QCOMPARE(image.pixel(29, 19), border);
    QCOMPARE(image.pixel(29, 10), border);
    QCOMPARE(image.pixel(15, 19), border);
    QCOMPARE(image.pixel(1, 1), qRgb(10, 200, 30));
    QCOMPARE(image.pixel(28, 18), qRgb(10, 200, 30));
}

QTEST_MAIN(TestMapFramePaint)
#include "tst_mapframe_paint.moc"
