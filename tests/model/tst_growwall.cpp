/*
 * Checks how a drag from one cell to another builds or opens walls on a grid map, and how a
 * dragged rectangle takes a background colour. Expected walls are written as short edge lists:
 * edges() parses them, setedges() puts them on a second map, and COMPAREMAPS compares the two maps
 * edge by edge. The table of drags goes through draw(), which turns a Mode into the two flags of
 * growwall(). In the lists, h is the top edge of cell (x, y) and v its left edge, so a cell's
 * bottom and right edges are stored under the next cell down or across.
 */
#include "mapengine.h"

#include <QtTest>

#include <limits>

// An edge of the grid written as in "h1,2": direction, x, y.
struct EdgeRef
{
    QChar direction;
    int x;
    int y;
};

// The first character of a word is the direction and the rest is split at the comma, so "h1,2"
// becomes h, 1, 2. Each word needs both numbers, because they are taken by index without a check.
// An empty list gives no edges, which the rows that set no wall rely on.
static QVector<EdgeRef> edges(const QString &list)
{
    QVector<EdgeRef> result;
    const QStringList words = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QStringList xy = word.mid(1).split(QLatin1Char(','));
        result.append({word.at(0), xy.at(0).toInt(), xy.at(1).toInt()});
    }
    return result;
}

static void setall(MapEngine &map, int value)
{
    // The loops run one past the last cell because the bottom and right borders are stored at y =
    // height and x = width. The result of setdata() is ignored here, since h at x = width and v at
    // y = height belong to no cell.
    for (int y = 0; y <= map.height(); ++y)
        for (int x = 0; x <= map.width(); ++x) {
            map.setdata(x, y, QLatin1Char('h'), value);
            map.setdata(x, y, QLatin1Char('v'), value);
        }
}

static void setedges(MapEngine &map, const QString &list, int value)
{
    // An edge that setdata() refuses marks the test as failed, which catches a mistyped list.
    // QVERIFY returns from this helper alone, so the calling test still runs on.
    for (const EdgeRef &e : edges(list))
        QVERIFY(map.setdata(e.x, e.y, e.direction, value));
}

// Lists every edge whose code differs, so a failure names the edges at fault.
static QString difference(const MapEngine &actual, const MapEngine &expected)
{
    QStringList out;
    // The bounds come from the first map, so both maps must have the same size.
    for (int y = 0; y <= actual.height(); ++y)
        for (int x = 0; x <= actual.width(); ++x)
            for (QChar d : {QLatin1Char('h'), QLatin1Char('v')}) {
                const int a = actual.getdata(x, y, d);
                const int e = expected.getdata(x, y, d);
                if (a != e)
                    out << QStringLiteral("%1(%2,%3)=%4 expected %5")
                               .arg(d)
                               .arg(x)
                               .arg(y)
                               .arg(a)
                               .arg(e);
            }
    return out.join(QStringLiteral("; "));
}

// This is a macro so that a failure is reported at the line of the test and returns from the test
// itself. Equal maps give an empty list of differences.
#define COMPAREMAPS(actual, expected) QCOMPARE(difference(actual, expected), QString())

// Box walls the outline of the whole rectangle. Footprint differs from it on a straight drag: the
// start cell gets no walls of its own, and the cells entered after it are walled along the sides
// and at the end. The two erase modes open the edges between the covered cells and set no wall.
enum Mode
{
    Box,
    Footprint,
    EraseBox,
    EraseFootprint
};
// QtTest needs the metatype to carry a Mode in a data column and fetch it again.
Q_DECLARE_METATYPE(Mode)

static void draw(MapEngine &map, int x1, int y1, int x2, int y2, Mode mode)
{
    const bool erase = mode == EraseBox || mode == EraseFootprint;
    const bool box = mode == Box || mode == EraseBox;
    map.growwall(x1, y1, x2, y2, erase, box);
}

class TestGrowWall : public QObject
{
    Q_OBJECT

private slots:
    void steps();
    void drag_data();
    void drag();
    void keepsexistingcodes();
    void erasesblock_data();
    void erasesblock();
    void footprintturn();
    void footprintstraight();
    void cornerOutsideMap_data();
    void cornerOutsideMap();
    void fillbackcolor();
};

// A step is the direction of the drag on each axis, with no movement counted as +1; the offset is
// 1 where the step is -1 and 0 elsewhere. From (3,1) to (1,4) x falls and y rises, so the step is
// (-1,1) and the offset (1,0).
void TestGrowWall::steps()
{
    QCOMPARE(MapEngine::getstep(1, 1, 1, 1), QPoint(1, 1));
    QCOMPARE(MapEngine::getstep(3, 1, 1, 4), QPoint(-1, 1));
    QCOMPARE(MapEngine::getstep(1, 4, 3, 1), QPoint(1, -1));
    QCOMPARE(MapEngine::getoffset(1, 1, 1, 1), QPoint(0, 0));
    QCOMPARE(MapEngine::getoffset(3, 1, 1, 4), QPoint(1, 0));
    QCOMPARE(MapEngine::getoffset(1, 4, 3, 1), QPoint(0, 1));
}

// "ones" are the edges a drag must set to code 1, "zeros" the edges between covered cells that it
// must clear. An edge in neither list has to keep its code.
void TestGrowWall::drag_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("ones");
    QTest::addColumn<QString>("zeros");

    // For cells (1,1) to (2,2) the outline has its bottom at h row 3 and its right side at v
    // column 3, one past the last cell. The four edges between the cells must end up open.
    const QString square = QStringLiteral("h1,1 h2,1 h1,3 h2,3 v1,1 v1,2 v3,1 v3,2");
    const QString squareinside = QStringLiteral("h1,2 h2,2 v2,1 v2,2");
    QTest::newRow("box down-right") << 1 << 1 << 2 << 2 << Box << square << squareinside;
    QTest::newRow("box up-left") << 2 << 2 << 1 << 1 << Box << square << squareinside;
    QTest::newRow("box down-left") << 2 << 1 << 1 << 2 << Box << square << squareinside;
    QTest::newRow("footprint down-right")
        << 1 << 1 << 2 << 2 << Footprint << square << squareinside;
    QTest::newRow("footprint up-right") << 1 << 2 << 2 << 1 << Footprint << square << squareinside;
    QTest::newRow("box one row") << 1 << 1 << 3 << 1 << Box
                                 << QStringLiteral("h1,1 h2,1 h3,1 h1,2 h2,2 h3,2 v1,1 v4,1")
                                 << QStringLiteral("v2,1 v3,1");
    QTest::newRow("box one column")
        << 1 << 3 << 1 << 1 << Box << QStringLiteral("v1,1 v1,2 v1,3 v2,1 v2,2 v2,3 h1,1 h1,4")
        << QStringLiteral("h1,2 h1,3");
    // The start cell (1,1) gets neither h1,1 nor h1,2 nor v1,1. Cells 2 and 3 are walled above and
    // below, v4,1 closes the end, and v2,1 and v3,1 are opened to join the three.
    QTest::newRow("footprint right")
        << 1 << 1 << 3 << 1 << Footprint << QStringLiteral("h2,1 h3,1 h2,2 h3,2 v4,1")
        << QStringLiteral("v2,1 v3,1");
    QTest::newRow("footprint left")
        << 3 << 1 << 1 << 1 << Footprint << QStringLiteral("h1,1 h2,1 h1,2 h2,2 v1,1")
        << QStringLiteral("v2,1 v3,1");
    QTest::newRow("footprint down")
        << 1 << 1 << 1 << 3 << Footprint << QStringLiteral("v1,2 v2,2 v1,3 v2,3 h1,4")
        << QStringLiteral("h1,2 h1,3");
    QTest::newRow("footprint up") << 1 << 3 << 1 << 1 << Footprint
                                  << QStringLiteral("v1,1 v2,1 v1,2 v2,2 h1,1")
                                  << QStringLiteral("h1,2 h1,3");
    const QString cell = QStringLiteral("h2,2 h2,3 v2,2 v3,2");
    QTest::newRow("box single cell") << 2 << 2 << 2 << 2 << Box << cell << QString();
    QTest::newRow("footprint single cell") << 2 << 2 << 2 << 2 << Footprint << cell << QString();
    // A single cell has no edge inside it, so erasing there changes nothing.
    QTest::newRow("erase single cell box")
        << 2 << 2 << 2 << 2 << EraseBox << QString() << QString();
    QTest::newRow("erase single cell footprint")
        << 2 << 2 << 2 << 2 << EraseFootprint << QString() << QString();
    QTest::newRow("erase square box") << 2 << 2 << 1 << 1 << EraseBox << QString() << squareinside;
    QTest::newRow("erase row footprint")
        << 3 << 1 << 1 << 1 << EraseFootprint << QString() << QStringLiteral("v2,1 v3,1");
    // The drag covers the full top row, so the outline must reach the border edges v0,0 and v5,0
    // of the 5-wide map.
    QTest::newRow("box whole map border")
        << 0 << 0 << 4 << 0 << Box
        << QStringLiteral("h0,0 h1,0 h2,0 h3,0 h4,0 h0,1 h1,1 h2,1 h3,1 h4,1 v0,0 v5,0")
        << QStringLiteral("v1,0 v2,0 v3,0 v4,0");
    QTest::newRow("footprint up to bottom-right corner")
        << 4 << 2 << 4 << 4 << Footprint << QStringLiteral("v4,3 v5,3 v4,4 v5,4 h4,5")
        << QStringLiteral("h4,3 h4,4");
}

// Each drag runs twice on a 5 x 5 map: from an empty map, where any wall it
// sets beyond the listed ones shows, and from a map where every other edge
// holds code 3, where any edge it clears beyond the listed ones shows.
void TestGrowWall::drag()
{
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);
    QFETCH(Mode, mode);
    QFETCH(QString, ones);
    QFETCH(QString, zeros);

    MapEngine empty(5, 5, 1, -1, 0, 4);
    MapEngine expected = empty;
    setedges(expected, ones, 1);
    draw(empty, x1, y1, x2, y2, mode);
    COMPAREMAPS(empty, expected);

    MapEngine full(5, 5, 1, -1, 0, 4);
    setall(full, 3);
    // The edges to be walled start empty, because growwall() leaves a wall that is already there
    // and a 3 would stay a 3.
    setedges(full, ones, 0);
    expected = full;
    setedges(expected, ones, 1);
    setedges(expected, zeros, 0);
    draw(full, x1, y1, x2, y2, mode);
    COMPAREMAPS(full, expected);
}

void TestGrowWall::keepsexistingcodes()
{
    MapEngine map(5, 5, 1, -1, 0, 4);
    map.setdata(1, 1, QLatin1Char('h'), 5);
    map.setdata(1, 2, QLatin1Char('h'), 1);
    map.setdata(2, 1, QLatin1Char('v'), 1);
    map.setdata(3, 2, QLatin1Char('v'), 2);
    // The outline edges h1,1 and v3,2 already hold codes 5 and 2 and must keep them; the empty
    // outline edges become 1. The codes at h1,2 and v2,1 lie inside the box and are cleared.
    map.growwall(1, 1, 2, 2, false, true);

    MapEngine expected(5, 5, 1, -1, 0, 4);
    setedges(expected, QStringLiteral("h2,1 h1,3 h2,3 v1,1 v1,2 v3,1"), 1);
    expected.setdata(1, 1, QLatin1Char('h'), 5);
    expected.setdata(3, 2, QLatin1Char('v'), 2);
    COMPAREMAPS(map, expected);
}

void TestGrowWall::erasesblock_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    QTest::addColumn<bool>("alwaysbox");
    QTest::newRow("forward box") << 0 << 0 << 2 << 2 << true;
    QTest::newRow("forward footprint") << 0 << 0 << 2 << 2 << false;
    QTest::newRow("backward box") << 2 << 2 << 0 << 0 << true;
    QTest::newRow("backward footprint") << 2 << 2 << 0 << 0 << false;
}

void TestGrowWall::erasesblock()
{
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);
    QFETCH(bool, alwaysbox);

    MapEngine map(5, 5, 1, -1, 0, 4);
    // Every edge of the 3 x 3 block at the top-left.
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 3; ++x) {
            if (x < 3)
                map.setdata(x, y, QLatin1Char('h'), 1);
            if (y < 3)
                map.setdata(x, y, QLatin1Char('v'), 1);
        }
    MapEngine expected = map;
    // These are the twelve edges between the nine cells. The outline of the block stays, whichever
    // way the drag runs and with either flag.
    setedges(expected,
             QStringLiteral("h0,1 h1,1 h2,1 h0,2 h1,2 h2,2 v1,0 v2,0 v1,1 v2,1 v1,2 v2,2"), 0);
    map.growwall(x1, y1, x2, y2, true, alwaysbox);
    COMPAREMAPS(map, expected);
}

void TestGrowWall::footprintturn()
{
    MapEngine map(5, 5, 1, -1, 0, 4);
    map.growwall(1, 1, 3, 1, false, false);
    // The first leg puts h3,2 under cell (3,1). The second leg starts in that cell and goes down,
    // so it must open h3,2 again and leave the corridor joined at the turn.
    map.growwall(3, 1, 3, 3, false, false);
    MapEngine expected(5, 5, 1, -1, 0, 4);
    setedges(expected, QStringLiteral("h2,1 h2,2 h3,1 v4,1 v3,2 v4,2 v3,3 v4,3 h3,4"), 1);
    COMPAREMAPS(map, expected);
}

void TestGrowWall::footprintstraight()
{
    MapEngine map(5, 5, 1, -1, 0, 4);
    map.growwall(1, 1, 3, 1, false, false);
    // The wall v4,1 that ended the first leg is opened when the second goes on to cell (4,1), and
    // the end moves to v5,1.
    map.growwall(3, 1, 4, 1, false, false);
    MapEngine expected(5, 5, 1, -1, 0, 4);
    setedges(expected, QStringLiteral("h2,1 h3,1 h4,1 h2,2 h3,2 h4,2 v5,1"), 1);
    COMPAREMAPS(map, expected);
}

void TestGrowWall::cornerOutsideMap_data()
{
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    constexpr int big = std::numeric_limits<int>::max();
    constexpr int small = std::numeric_limits<int>::min();
    // Cells run from 0 to 4 on each axis, so one corner at -1 or 5 is enough to rule out the whole
    // drag; the part inside the map is not drawn either.
    QTest::newRow("left margin") << -1 << 2 << 3 << 2;
    QTest::newRow("right border column") << 1 << 1 << 5 << 1;
    QTest::newRow("bottom border row") << 1 << 5 << 1 << 1;
    QTest::newRow("above") << 2 << -3 << 2 << 2;
    QTest::newRow("int limits") << small << small << big << big;
    QTest::newRow("both at int max") << big << big << big << big;
}

void TestGrowWall::cornerOutsideMap()
{
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, x2);
    QFETCH(int, y2);
    for (Mode mode : {Box, Footprint, EraseBox, EraseFootprint}) {
        MapEngine map(5, 5, 1, -1, 0, 4);
        // With every edge walled, opening an inner edge would show as a change.
        setall(map, 1);
        const MapEngine::Grid before = map.data();
        draw(map, x1, y1, x2, y2, mode);
        QCOMPARE(map.data(), before);
    }
}

void TestGrowWall::fillbackcolor()
{
    MapEngine map(5, 5, 1, -1, 0, 4);
    map.setmark(2, 3, QStringLiteral("S"));
    map.setdata(2, 3, QLatin1Char('h'), 4);
    const MapEngine::Grid walls = map.data();

    // The corners are given in reverse and still cover x 1 to 3 and y 2 to 4. That is nine cells,
    // the marked one among them, so a count of nine notes shows that the colour joined the
    // existing note.
    map.fillbackcolor(3, 4, 1, 2, QStringLiteral("#ff0000"));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x <= 3 && y >= 2 && y <= 4;
            QCOMPARE(map.getbackcolor(x, y), inside ? QStringLiteral("#ff0000") : QString());
        }
    QCOMPARE(map.notes().size(), 9);
    QCOMPARE(map.getmark(2, 3), QStringLiteral("S"));
    QCOMPARE(map.data(), walls);

    // An empty colour clears the backgrounds but keeps the nine entries in memory; written() tells
    // which of them still hold something to save.
    map.fillbackcolor(3, 4, 1, 2, QString());
    QCOMPARE(map.notes().size(), 9);
    int written = 0;
    for (const Note &note : map.notes()) {
        QCOMPARE(note.backcolor, QString());
        written += note.written();
    }
    // Only the cell with a mark still has anything the document would carry.
    QCOMPARE(written, 1);
    QCOMPARE(map.getmark(2, 3), QStringLiteral("S"));
}

QTEST_GUILESS_MAIN(TestGrowWall)
#include "tst_growwall.moc"
