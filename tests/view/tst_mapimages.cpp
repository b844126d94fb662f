/*
 * Checks how MapImages loads a set of wall tiles and what it hands out for codes 0 to 9 in the
 * directions 'v' and 'h': pictures, icons, menu texts and the metrics taken from the code-0 tiles.
 * Each test builds its own object, whose first argument turns the texts on and whose second names
 * the directory, so no state passes between tests. Tests of sets on disk write their tiles into a
 * temporary directory first and construct the object afterwards.
 */
#include "mapimages.h"

#include "basedir.h"
#include "tilefixture.h"

#include <QtTest>

#include <algorithm>

class TestMapImages : public QObject
{
    Q_OBJECT

private slots:
    void menutexts_data();
    void menutexts();
    void textsoff();
    void builtinmetrics();
    void tilesshareshape();
    void tilesdistinct();
    void arrows();
    void defaultdirectory();
    void loadsfromdirectory();
    void fallback_data();
    void fallback();
    void badindex();
};

// A vertical edge is crossed sideways and a horizontal one up or down, so the arrow in the text
// depends on the direction while the word stays the same.
void TestMapImages::menutexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("vtext");
    QTest::addColumn<QString>("htext");

    QTest::newRow("0") << 0 << "なし"
                       << "なし";
    QTest::newRow("1") << 1 << "壁"
                       << "壁";
    QTest::newRow("2") << 2 << "扉"
                       << "扉";
    QTest::newRow("3") << 3 << "扉(→)"
                       << "扉(↓)";
    QTest::newRow("4") << 4 << "扉(←)"
                       << "扉(↑)";
    QTest::newRow("5") << 5 << "一通(→)"
                       << "一通(↓)";
    QTest::newRow("6") << 6 << "一通(←)"
                       << "一通(↑)";
    QTest::newRow("7") << 7 << "隠"
                       << "隠";
    QTest::newRow("8") << 8 << "隠(→)"
                       << "隠(↓)";
    QTest::newRow("9") << 9 << "隠(←)"
                       << "隠(↑)";
}

void TestMapImages::menutexts()
{
    QFETCH(int, code);
    QFETCH(QString, vtext);
    QFETCH(QString, htext);
    const MapImages images(true, MapImages::builtindirectory());
    QCOMPARE(images.text(code, 'v'), vtext);
    QCOMPARE(images.text(code, 'h'), htext);
    // The second index of wall_texts is 0 for vertical and 1 for horizontal edges.
    QCOMPARE(images.wall_texts[code][0], vtext);
    QCOMPARE(images.wall_texts[code][1], htext);
}

// Switching the texts off must empty only the texts; pictures and icons stay available for all ten
// codes.
void TestMapImages::textsoff()
{
    const MapImages images(false, MapImages::builtindirectory());
    for (int code = 0; code <= 9; ++code) {
        for (const QChar d : {QChar('v'), QChar('h')}) {
            QVERIFY(images.text(code, d).isEmpty());
            QVERIFY(!images.wall(code, d).isNull());
            QVERIFY(!images.icon(code, d).isNull());
            QVERIFY(!images.icon(code, d).pixmap(QSize(25, 25)).isNull());
        }
    }
}

void TestMapImages::builtinmetrics()
{
    const MapImages images(false, MapImages::builtindirectory());
    // The width is the length of the horizontal tile and the height that of the vertical one; each
    // offset is half a tile's thickness, 7 / 2 = 3.
    QCOMPARE(images.width(), 25);
    QCOMPARE(images.height(), 25);
    QCOMPARE(images.widthoffset(), 3);
    QCOMPARE(images.heightoffset(), 3);
}

// Every tile is drawn at the anchor of the code-0 tile of its direction, so a
// tile of another size would sit off its edge.
void TestMapImages::tilesshareshape()
{
    const MapImages images(false, MapImages::builtindirectory());
    for (int code = 0; code <= 9; ++code) {
        QCOMPARE(images.wall(code, 'h').size(), QSize(25, 7));
        QCOMPARE(images.wall(code, 'v').size(), QSize(7, 25));
    }
}

void TestMapImages::tilesdistinct()
{
    const MapImages images(false, MapImages::builtindirectory());
    for (const QChar d : {QChar('v'), QChar('h')})
        for (int a = 0; a <= 9; ++a)
            for (int b = a + 1; b <= 9; ++b)
                QVERIFY2(images.wall(a, d) != images.wall(b, d),
                         qPrintable(QStringLiteral("%1: %2 and %3").arg(d).arg(a).arg(b)));
}

namespace {

// Rows (or, for a vertical tile, columns) of a tile by their number of
// opaque pixels: the row where an arrowhead is widest and where it ends.
QPair<int, int> widestandnarrowest(const QImage &tile, bool vertical)
{
    // For a vertical tile the scan runs over columns instead of rows, so one routine serves arrows
    // pointing down or right.
    const int lines = vertical ? tile.width() : tile.height();
    const int length = vertical ? tile.height() : tile.width();
    // Starting fewest at length + 1 lets even a completely filled line qualify. A tile without
    // visible pixels returns -1 for both results.
    int widest = -1, narrowest = -1, most = 0, fewest = length + 1;
    for (int i = 0; i < lines; ++i) {
        int count = 0;
        for (int j = 0; j < length; ++j) {
            const QPoint p = vertical ? QPoint(i, j) : QPoint(j, i);
            count += qAlpha(tile.pixel(p)) > 0 ? 1 : 0;
        }
        if (count > most)
            most = count, widest = i;
        // Blank lines around the arrow are skipped, or one of them would pass for the apex. Rows
        // holding 0, 5, 3 and 1 pixels give widest 1 and narrowest 3.
        if (count > 0 && count < fewest)
            fewest = count, narrowest = i;
    }
    return {widest, narrowest};
}

} // namespace

// Codes 3, 5 and 8 point right on a vertical edge and down on a horizontal
// one; 4, 6 and 9 the other way.
void TestMapImages::arrows()
{
    const MapImages images(false, MapImages::builtindirectory());
    // The one-way arrow stands alone: its apex shows the way.
    const auto down = widestandnarrowest(images.wall(5, 'h'), false);
    // An arrowhead pointing down narrows towards the bottom, so its widest row has a smaller index
    // than its apex; for up and left the order is reversed.
    QVERIFY(down.first < down.second);
    const auto right = widestandnarrowest(images.wall(5, 'v'), true);
    QVERIFY(right.first < right.second);
    const auto up = widestandnarrowest(images.wall(6, 'h'), false);
    QVERIFY(up.first > up.second);
    const auto left = widestandnarrowest(images.wall(6, 'v'), true);
    QVERIFY(left.first > left.second);
    // The door arrows follow the same picture turned with the edge.
    for (const int code : {3, 5, 8}) {
        const QImage h = images.wall(code, 'h');
        // This matrix swaps x and y, which turns a 25 x 7 tile into a 7 x 25 one and an arrow
        // pointing down into one pointing right.
        QCOMPARE(images.wall(code, 'v'), h.transformed(QTransform(0, 1, 1, 0, 0, 0)));
        // The flip is top to bottom only, so codes 4, 6 and 9 must be exact mirror images of 3, 5
        // and 8.
        QCOMPARE(images.wall(code + 1, 'h'), h.mirrored(false, true));
    }
}

void TestMapImages::defaultdirectory()
{
    const QString onDisk = basedir() + QStringLiteral("/images");
    const MapImages images(false);
    // Which branch runs depends on the machine: the directory on disk counts only if it holds the
    // horizontal code-0 tile.
    if (QFileInfo::exists(QDir(onDisk).filePath(MapImages::tilefilename(0, 'h'))))
        QCOMPARE(images.directory(), onDisk);
    else
        QCOMPARE(images.directory(), MapImages::builtindirectory());
    // Neighbouring tiles share a pixel, so a length of 1 would leave a pitch of 0.
    QVERIFY(images.width() >= 2);
    QVERIFY(images.height() >= 2);
}

// Tiles on disk take precedence, at their own sizes; a missing tile of a
// code other than 0 stays empty.
void TestMapImages::loadsfromdirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The two tiles differ in length and thickness, so a mix-up of the directions shows in the
    // metrics.
    QVERIFY(tilefixture::write(dir.path(), 0, 'h', tilefixture::solid(31, 9, Qt::gray)));
    QVERIFY(tilefixture::write(dir.path(), 0, 'v', tilefixture::solid(11, 41, Qt::gray)));
    QVERIFY(tilefixture::write(dir.path(), 1, 'h', tilefixture::solid(31, 9, Qt::black)));

    const MapImages images(true, dir.path());
    QCOMPARE(images.directory(), dir.path());
    QCOMPARE(images.width(), 31);
    QCOMPARE(images.height(), 41);
    // The horizontal offset comes from the thickness of the vertical tile, 11 / 2 = 5, and the
    // vertical offset from that of the horizontal one, 9 / 2 = 4, both rounded down.
    QCOMPARE(images.widthoffset(), 5);
    QCOMPARE(images.heightoffset(), 4);
    QCOMPARE(images.wall(1, 'h').pixelColor(0, 0), QColor(Qt::black));
    QVERIFY(images.wall(1, 'v').isNull());
    QVERIFY(images.icon(1, 'v').isNull());
    QVERIFY(!images.icon(1, 'h').isNull());
    // The text does not depend on the tile: it is there although this picture is missing.
    QCOMPARE(images.text(1, 'v'), QStringLiteral("壁"));
}

void TestMapImages::fallback_data()
{
    QTest::addColumn<QSize>("hsize");
    QTest::addColumn<QSize>("vsize");
    QTest::addColumn<bool>("builtin");

    // An empty size stands for a tile that is not written.
    const QSize none(0, 0);
    QTest::newRow("no directory") << none << none << true;
    QTest::newRow("h tile missing") << none << QSize(7, 25) << true;
    QTest::newRow("v tile missing") << QSize(25, 7) << none << true;
    // Only the length along the edge decides: 1 is too short in either direction, while a
    // thickness of 1 is accepted in the last row.
    QTest::newRow("h tile 1 wide") << QSize(1, 7) << QSize(7, 25) << true;
    QTest::newRow("v tile 1 high") << QSize(25, 7) << QSize(7, 1) << true;
    QTest::newRow("2 by 2 is enough") << QSize(2, 2) << QSize(2, 2) << false;
    QTest::newRow("thin tiles are enough") << QSize(2, 1) << QSize(1, 2) << false;
}

// A set without a usable grid is replaced whole by the built-in set; none of
// its other tiles are kept.
void TestMapImages::fallback()
{
    QFETCH(QSize, hsize);
    QFETCH(QSize, vsize);
    QFETCH(bool, builtin);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!hsize.isEmpty())
        QVERIFY(tilefixture::write(dir.path(), 0, 'h',
                                   tilefixture::solid(hsize.width(), hsize.height(), Qt::gray)));
    if (!vsize.isEmpty())
        QVERIFY(tilefixture::write(dir.path(), 0, 'v',
                                   tilefixture::solid(vsize.width(), vsize.height(), Qt::gray)));
    // This 3 x 3 tile tells the sets apart: after a fallback code 1 must measure 25 x 7, otherwise
    // 3 x 3.
    QVERIFY(tilefixture::write(dir.path(), 1, 'h', tilefixture::solid(3, 3, Qt::black)));
    // With neither grid tile the path names a directory that was never created, so that case
    // covers a missing directory as well.
    const QString path = hsize.isEmpty() && vsize.isEmpty() ? dir.filePath("absent") : dir.path();

    const MapImages images(false, path);
    if (builtin) {
        QCOMPARE(images.directory(), MapImages::builtindirectory());
        QCOMPARE(images.width(), 25);
        QCOMPARE(images.height(), 25);
        QCOMPARE(images.wall(1, 'h').size(), QSize(25, 7));
        for (int code = 0; code <= 9; ++code)
            QVERIFY(!images.icon(code, 'v').isNull());
    } else {
        QCOMPARE(images.directory(), path);
        QCOMPARE(images.width(), hsize.width());
        QCOMPARE(images.height(), vsize.height());
        QCOMPARE(images.wall(1, 'h').size(), QSize(3, 3));
        // A set that is kept gets no built-in tiles to fill its gaps, so code 2 stays null.
        QVERIFY(images.wall(2, 'h').isNull());
    }
}

// Codes on either side of 0 to 9 and a direction other than 'v' or 'h' must give null pictures and
// empty texts, not an access outside the tables.
void TestMapImages::badindex()
{
    const MapImages images(true, MapImages::builtindirectory());
    QVERIFY(images.wall(10, 'h').isNull());
    QVERIFY(images.wall(-1, 'v').isNull());
    QVERIFY(images.wall(1, 'c').isNull());
    QVERIFY(images.icon(10, 'h').isNull());
    QVERIFY(images.text(1, 'c').isEmpty());
}

QTEST_MAIN(TestMapImages)
#include "tst_mapimages.moc"
