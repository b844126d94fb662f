#include "mapengine.h"
#include "mapreader.h"
#include "mapwriter.h"
#include "notesectioncache.h"
#include "notequery.h"
#include "notesearch.h"
#include "noteslist.h"

#include <QtTest>

#include <limits>

// The 4 x 3 map with view (0, 0) at the bottom-left cell, world (0, 2).
static MapEngine smallmap()
{
    // A view coordinate is the offset plus the sign times the world coordinate. With sign -1 and
    // offset 2, world row 2 is view 2 - 2 = 0 and world row 0 is view 2.
    return MapEngine(4, 3, 1, -1, 0, 2);
}

// Codes that tell the entries apart well enough to see where each one went.
static int hcode(int x, int y)
{
    // The result lies in 1..9 and is never 0, so a copied entry cannot pass for an empty one.
    // Codes do repeat, for example (3, 0) and (0, 1) both give 4.
    return (x + 3 * y) % 9 + 1;
}

// Weights x and y differently from hcode, so entries that share an h code usually differ here: (3,
// 0) gives 7 and (0, 1) gives 2. Swapped h and v codes show up for the same reason.
static int vcode(int x, int y)
{
    return (2 * x + y) % 9 + 1;
}

static void fillpattern(MapEngine &map)
{
    // Both bounds are inclusive because the last column and row of entries hold the right and
    // bottom boundaries of the map.
    for (int y = 0; y <= map.height(); ++y)
        for (int x = 0; x <= map.width(); ++x) {
            map.setdata(x, y, QLatin1Char('h'), hcode(x, y));
            map.setdata(x, y, QLatin1Char('v'), vcode(x, y));
        }
}

// A note on every cell of the edge grid and one cell around it, marked with
// its old world coordinates.
static void notepattern(MapEngine &map)
{
    // On the 4 x 3 map this sets 7 x 6 = 42 notes, of which 20 lie on the edge grid.
    for (int y = -1; y <= map.height() + 1; ++y)
        for (int x = -1; x <= map.width() + 1; ++x)
            map.setmark(x, y, MapEngine::coodtokey(x, y));
}

class TestChangeSize : public QObject
{
    Q_OBJECT

private slots:
    void workedexamples_data();
    void workedexamples();
    void unchangedsize();
    void notekeepsviewcoordinates_data();
    void notekeepsviewcoordinates();
    void roundtrip_data();
    void roundtrip();
    void shrinktoone();
    void refused_data();
    void refused();
    void agreeswiththereader_data();
    void agreeswiththereader();
    void shrinkrightthengrow();
    void notesfollowmovedcells();
    void removedrowwithoutnotes();
    void addedcellsareempty();
    void notesfollowtherule();
};

void TestChangeSize::workedexamples_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QSize>("size");
    // Old edge-grid columns first..last go to new first column onward; rows alike.
    QTest::addColumn<int>("colfirst");
    QTest::addColumn<int>("collast");
    QTest::addColumn<int>("newcol");
    QTest::addColumn<int>("rowfirst");
    QTest::addColumn<int>("rowlast");
    QTest::addColumn<int>("newrow");
    QTest::addColumn<QPoint>("offset");

    // Two new columns on the left move old column 0 to 2. The offset drops by sign times the
    // amount, 0 - 2 = -2, so the old cell in world column 2 still has view x 0.
    QTest::newRow("add two left") << 0 << 0 << 2 << 0 << QSize(6, 3) << 0 << 4 << 2 << 0 << 3 << 0
                                  << QPoint(-2, 2);
    QTest::newRow("remove one left")
        << 0 << 0 << -1 << 0 << QSize(3, 3) << 1 << 4 << 0 << 0 << 3 << 0 << QPoint(1, 2);
    // Two cells wide needs three edge columns, so old columns 0..2 stay and old column 2 becomes
    // the right boundary.
    QTest::newRow("remove two right")
        << 0 << 0 << 0 << -2 << QSize(2, 3) << 0 << 2 << 0 << 0 << 3 << 0 << QPoint(0, 2);
    // With the y sign at -1 the offset rises instead: 2 + 1 = 3, and old row 0, now row 1, keeps
    // view y 3 - 1 = 2.
    QTest::newRow("add one top") << 1 << 0 << 0 << 0 << QSize(4, 4) << 0 << 4 << 0 << 0 << 3 << 1
                                 << QPoint(0, 3);
    QTest::newRow("remove one top")
        << -1 << 0 << 0 << 0 << QSize(4, 2) << 0 << 4 << 0 << 1 << 3 << 0 << QPoint(0, 1);
    // A change at the bottom or right leaves world row and column 0 in place, so the offset stays
    // as it was.
    QTest::newRow("remove one bottom")
        << 0 << -1 << 0 << 0 << QSize(4, 2) << 0 << 4 << 0 << 0 << 2 << 0 << QPoint(0, 2);
    QTest::newRow("add two bottom")
        << 0 << 2 << 0 << 0 << QSize(4, 5) << 0 << 4 << 0 << 0 << 3 << 0 << QPoint(0, 2);
    QTest::newRow("add three right")
        << 0 << 0 << 0 << 3 << QSize(7, 3) << 0 << 4 << 0 << 0 << 3 << 0 << QPoint(0, 2);
}

// Every entry of the new grid either comes from the one old entry the mapping
// names, with both codes, or is empty; notes follow the same mapping and all
// others are gone.
void TestChangeSize::workedexamples()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QSize, size);
    QFETCH(int, colfirst);
    QFETCH(int, collast);
    QFETCH(int, newcol);
    QFETCH(int, rowfirst);
    QFETCH(int, rowlast);
    QFETCH(int, newrow);
    QFETCH(QPoint, offset);

    MapEngine map = smallmap();
    fillpattern(map);
    notepattern(map);
    map.filename = QStringLiteral("/tmp/keep.karvelo");
    QVERIFY(map.changesize(top, bottom, left, right));

    QCOMPARE(QSize(map.width(), map.height()), size);
    QCOMPARE(QPoint(map.offsetx(), map.offsety()), offset);
    QCOMPARE(map.signx(), 1);
    QCOMPARE(map.signy(), -1);
    QCOMPARE(map.filename, QStringLiteral("/tmp/keep.karvelo"));
    QCOMPARE(map.data().size(), (size.width() + 1) * (size.height() + 1));

    // The shift from old to new coordinates. Adding two on the left gives dx = 2, so new column 2
    // looks back to old column 0, while new column 0 looks back to -2 and must be empty.
    const int dx = newcol - colfirst;
    const int dy = newrow - rowfirst;
    for (int y = 0; y <= map.height(); ++y)
        for (int x = 0; x <= map.width(); ++x) {
            const int ox = x - dx;
            const int oy = y - dy;
            const bool copied = ox >= colfirst && ox <= collast && oy >= rowfirst && oy <= rowlast;
            QCOMPARE(map.getdata(x, y, QLatin1Char('h')), copied ? hcode(ox, oy) : 0);
            QCOMPARE(map.getdata(x, y, QLatin1Char('v')), copied ? vcode(ox, oy) : 0);
        }

    // The loops cover the same range as notepattern on the old 4 x 3 map. Comparing the total with
    // the number of kept notes proves that no other note survived; removing one column on the left
    // keeps 4 x 4 = 16.
    int kept = 0;
    for (int y = -1; y <= 4; ++y)
        for (int x = -1; x <= 5; ++x) {
            const bool copied = x >= colfirst && x <= collast && y >= rowfirst && y <= rowlast;
            if (!copied)
                continue;
            ++kept;
            QCOMPARE(map.getmark(x + dx, y + dy), MapEngine::coodtokey(x, y));
        }
    QCOMPARE(map.notes().size(), kept);
}

void TestChangeSize::unchangedsize()
{
    MapEngine map = smallmap();
    fillpattern(map);
    notepattern(map);
    const MapEngine::Grid data = map.data();
    // A resize by zero is accepted and still applies the note rule, so the 42 notes drop to 20
    // although the grid is unchanged.
    QVERIFY(map.changesize(0, 0, 0, 0));
    QCOMPARE(map.data(), data);
    QCOMPARE(QPoint(map.offsetx(), map.offsety()), QPoint(0, 2));
    // Only notes inside the edge grid (columns 0..4, rows 0..3) remain.
    QCOMPARE(map.notes().size(), 5 * 4);
    QCOMPARE(map.getmark(4, 3), MapEngine::coodtokey(4, 3));
    QCOMPARE(map.getmark(-1, 0), QString());
}

void TestChangeSize::notekeepsviewcoordinates_data()
{
    QTest::addColumn<int>("signx");
    QTest::addColumn<int>("signy");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    for (int signx : {1, -1})
        for (int signy : {1, -1}) {
            // Row names carry the sign pair so that a failure tells which orientation broke.
            const QByteArray signs = QByteArray::number(signx) + "," + QByteArray::number(signy);
            QTest::newRow(QByteArray(signs + " grow top-left").constData())
                << signx << signy << 3 << 0 << 2 << 0;
            QTest::newRow(QByteArray(signs + " shrink top-left").constData())
                << signx << signy << -2 << 0 << -3 << 0;
            QTest::newRow(QByteArray(signs + " grow bottom-right").constData())
                << signx << signy << 0 << 4 << 0 << 1;
            QTest::newRow(QByteArray(signs + " shrink bottom-right").constData())
                << signx << signy << 0 << -1 << 0 << -2;
        }
}

void TestChangeSize::notekeepsviewcoordinates()
{
    QFETCH(int, signx);
    QFETCH(int, signy);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);

    // Offsets that put view (5, 7) inside the map whatever the signs.
    MapEngine map(10, 12, signx, signy, signx > 0 ? 0 : 9, signy > 0 ? 0 : 11);
    QVERIFY(map.worldx(5) >= 3 && map.worldx(5) < 8);
    QVERIFY(map.worldy(7) >= 2 && map.worldy(7) < 11);
    map.setmark(map.worldx(5), map.worldy(7), QStringLiteral("N"));
    map.setdata(map.worldx(5), map.worldy(7), QLatin1Char('v'), 6);
    QVERIFY(map.changesize(top, bottom, left, right));
    QCOMPARE(map.getmark(map.worldx(5), map.worldy(7)), QStringLiteral("N"));
    QCOMPARE(map.getdata(map.worldx(5), map.worldy(7), QLatin1Char('v')), 6);
    const QString key = map.notes().keys().value(0);
    const auto world = map.notecell(key);
    QVERIFY(world);
    QCOMPARE(MapEngine::coodtokey(map.viewx(world->x()), map.viewy(world->y())),
             QStringLiteral("+0005_+0007"));
}

void TestChangeSize::roundtrip_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::newRow("top") << 2 << 0 << 0 << 0;
    QTest::newRow("bottom") << 0 << 2 << 0 << 0;
    QTest::newRow("left") << 0 << 0 << 3 << 0;
    QTest::newRow("right") << 0 << 0 << 0 << 3;
    QTest::newRow("top and left") << 1 << 0 << 2 << 0;
}

void TestChangeSize::roundtrip()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);

    // Growing first and then shrinking by the same amount loses nothing, because growth keeps
    // every old entry and the shrink removes only the added ones. The reverse order would drop
    // walls and notes.
    MapEngine map = smallmap();
    fillpattern(map);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            map.setmark(x, y, MapEngine::coodtokey(x, y));
    const MapEngine::Grid data = map.data();
    const QHash<QString, Note> notes = map.notes();

    QVERIFY(map.changesize(top, bottom, left, right));
    QVERIFY(map.changesize(-top, -bottom, -left, -right));
    QCOMPARE(QSize(map.width(), map.height()), QSize(4, 3));
    QCOMPARE(QPoint(map.offsetx(), map.offsety()), QPoint(0, 2));
    QCOMPARE(map.data(), data);
    QCOMPARE(map.notes(), notes);
}

void TestChangeSize::shrinktoone()
{
    MapEngine map = smallmap();
    fillpattern(map);
    QVERIFY(map.changesize(0, 0, 0, -3));
    // Rows 2 and 3 of the edge grid move to 0 and 1. The y offset goes from 2 to 0, which is why
    // the last cell has view (0, 0).
    QVERIFY(map.changesize(-2, 0, 0, 0));
    QCOMPARE(QSize(map.width(), map.height()), QSize(1, 1));
    QCOMPARE(map.data().size(), 4);
    // The remaining cell is old (0, 2); its right and bottom boundaries are the
    // left edge of old column 1 and the top edge of old row 3.
    QCOMPARE(map.getdata(0, 0, QLatin1Char('h')), hcode(0, 2));
    QCOMPARE(map.getdata(0, 0, QLatin1Char('v')), vcode(0, 2));
    QCOMPARE(map.getdata(1, 0, QLatin1Char('v')), vcode(1, 2));
    QCOMPARE(map.getdata(0, 1, QLatin1Char('h')), hcode(0, 3));
    QCOMPARE(QPoint(map.viewx(0), map.viewy(0)), QPoint(0, 0));
}

void TestChangeSize::refused_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    constexpr int big = std::numeric_limits<int>::max();
    constexpr int small = std::numeric_limits<int>::min();
    // Only one side of an axis may change in a call, even when the two amounts cancel out and the
    // size would stay the same.
    QTest::newRow("top and bottom") << 1 << 1 << 0 << 0;
    QTest::newRow("top and bottom opposite") << 1 << -1 << 0 << 0;
    QTest::newRow("left and right") << 0 << 0 << -1 << 2;
    // Width 4 - 4 = 0 is refused; at least one column and one row have to remain.
    QTest::newRow("no columns left") << 0 << 0 << -4 << 0;
    QTest::newRow("no rows left") << 0 << -3 << 0 << 0;
    QTest::newRow("negative width") << 0 << 0 << 0 << -10;
    // Amounts at the limits of int: 4 plus the maximum does not fit in an int, and the minimum has
    // no positive counterpart, so the check must not depend on plain int sums or negation.
    QTest::newRow("int min") << small << 0 << 0 << 0;
    QTest::newRow("int max") << 0 << 0 << 0 << big;
    QTest::newRow("int max left") << 0 << 0 << big << 0;
    QTest::newRow("grid too large") << 0 << 20000000 << 0 << 0;
    // The map is 4 x 3: a side one cell past the longest the canvas can show.
    QTest::newRow("columns past the side limit") << 0 << 0 << 0 << MapEngine::MAX_SIDE - 3;
    // 3 + MAX_SIDE - 2 = MAX_SIDE + 1 rows.
    QTest::newRow("rows past the side limit") << MapEngine::MAX_SIDE - 2 << 0 << 0 << 0;
}

void TestChangeSize::refused()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    MapEngine map = smallmap();
    fillpattern(map);
    notepattern(map);
    const MapEngine::Grid data = map.data();
    const QHash<QString, Note> notes = map.notes();
    // Size, offset, walls and notes are all compared afterwards, since a refusal has to come
    // before anything is modified.
    QVERIFY(!map.changesize(top, bottom, left, right));
    QCOMPARE(QSize(map.width(), map.height()), QSize(4, 3));
    QCOMPARE(QPoint(map.offsetx(), map.offsety()), QPoint(0, 2));
    QCOMPARE(map.data(), data);
    QCOMPARE(map.notes(), notes);
}

void TestChangeSize::agreeswiththereader_data()
{
    QTest::addColumn<int>("signx");
    QTest::addColumn<int>("offsetx");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("refused");
    const int far = int(MapReader::maxcoordinate);
    const int widest = int(MapReader::maxsize);
    // Adding a column on the left lowers the offset by the x sign: -far - 1 falls outside the
    // reader's range. With the sign at -1 it would become far + 1, equally outside.
    QTest::newRow("column left of the lowest offset") << 1 << -far << 4 << 1 << 0 << true;
    QTest::newRow("column left, mirrored") << -1 << far << 4 << 1 << 0 << true;
    // Removing a column moves the offset inwards to -far + 1, and a change on the right does not
    // touch it, so both are accepted at the bound.
    QTest::newRow("column removed at the lowest offset") << 1 << -far << 4 << -1 << 0 << false;
    QTest::newRow("column right at the lowest offset") << 1 << -far << 4 << 0 << 1 << false;
    // Lands exactly on -far, showing that the bound itself is allowed; the widest size is likewise
    // allowed below.
    QTest::newRow("to the offset bound") << 1 << -far + 1 << 4 << 1 << 0 << false;
    QTest::newRow("beyond the widest") << 1 << 0 << widest << 0 << 1 << true;
    QTest::newRow("to the widest") << 1 << 0 << widest - 1 << 0 << 1 << false;
}

// A resize the editor makes gives a document the reader reads, and one whose
// document the reader would refuse is itself refused, with a reason.
void TestChangeSize::agreeswiththereader()
{
    QFETCH(int, signx);
    QFETCH(int, offsetx);
    QFETCH(int, width);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, refused);
    MapEngine map(width, 1, signx, 1, offsetx, 0);
    map.setmark(0, 0, QStringLiteral("a"));
    const QString before = map.savestring();
    QString error;
    QCOMPARE(map.changesize(0, 0, left, right, &error), !refused);
    if (refused) {
        QVERIFY(!error.isEmpty());
        // The saved text stands in for the whole document, so equal text means the refusal left
        // nothing behind that would be saved.
        QCOMPARE(map.savestring(), before);
        return;
    }
    // Starts from a different size and offset, so the reader has to take these from the text.
    MapEngine reread(1, 1, 1, 1, 0, 0);
    QVERIFY2(reread.loadfromstring(map.savestring(), &error), qPrintable(error));
}

// The horizontal walls of the removed column ride along in the column beyond
// the map and come back; the old right boundary does not.
void TestChangeSize::shrinkrightthengrow()
{
    MapEngine map = smallmap();
    for (int y = 0; y <= 3; ++y)
        map.setdata(3, y, QLatin1Char('h'), 1);
    for (int y = 0; y < 3; ++y)
        map.setdata(4, y, QLatin1Char('v'), 2);
    map.setdata(3, 1, QLatin1Char('v'), 7);

    // Width 3 keeps edge columns 0..3. Column 3 is now the right boundary yet still holds its h
    // codes, while column 4 is dropped with its v codes.
    QVERIFY(map.changesize(0, 0, 0, -1));
    QCOMPARE(map.width(), 3);
    QCOMPARE(map.getdata(3, 1, QLatin1Char('v')), 7);
    QVERIFY(map.changesize(0, 0, 0, 1));
    QCOMPARE(map.width(), 4);
    for (int y = 0; y <= 3; ++y)
        QCOMPARE(map.getdata(3, y, QLatin1Char('h')), 1);
    for (int y = 0; y < 3; ++y)
        QCOMPARE(map.getdata(4, y, QLatin1Char('v')), 0);
    QCOMPARE(map.getdata(3, 1, QLatin1Char('v')), 7);
}

void TestChangeSize::addedcellsareempty()
{
    MapEngine map = smallmap();
    fillpattern(map);
    QVERIFY(map.changesize(0, 0, 2, 0));
    // The added columns carry no walls; the old left boundary now stands between
    // world columns 1 and 2.
    for (int y = 0; y <= 3; ++y) {
        QCOMPARE(map.getdata(0, y, QLatin1Char('h')), 0);
        QCOMPARE(map.getdata(1, y, QLatin1Char('v')), 0);
        // Old column 0 is now column 2, and its codes y + 1 are nonzero for these rows, so a lost
        // boundary would be noticed.
        QCOMPARE(map.getdata(2, y, QLatin1Char('v')), vcode(0, y));
    }
    QCOMPARE(QPoint(map.viewx(0), map.viewx(1)), QPoint(-2, -1));
    QCOMPARE(QPoint(map.viewx(2), map.viewy(2)), QPoint(0, 0));
}

// Random resizes on every side, notes set inside and outside the grid, and
// the map read back from its own text now and then: the notes are always
// those the rule keeps, moved with their cells. Resizing may skip the walk
// through the notes when it knows none can go, and must not skip one that does.
void TestChangeSize::notesfollowtherule()
{
    // The fixed seed makes each run repeat the same sequence, so a failing step can be reproduced.
    QRandomGenerator rng(29);
    // expected models the notes by world position and must be updated in step with every change
    // made to the map.
    MapEngine map(6, 5, 1, -1, 0, 4);
    QMap<QPair<int, int>, QString> expected;
    for (int step = 0; step < 3000; ++step) {
        const int action = int(rng.bounded(6));
        if (action == 0) {
            // The upper bound is exclusive, so x runs from -2 to width + 2 and some notes fall
            // outside the edge grid. They stay until the next accepted resize.
            const int x = int(rng.bounded(-2, map.width() + 3));
            const int y = int(rng.bounded(-2, map.height() + 3));
            const QString mark = QString::number(step);
            map.setmark(x, y, mark);
            expected[{x, y}] = mark;
        } else if (action == 1) {
            // Reloading must keep every note, including those outside the grid, so expected is not
            // changed here.
            QVERIFY(map.loadfromstring(map.savestring()));
        } else {
            const int rows = int(rng.bounded(-2, 3));
            const int columns = int(rng.bounded(-2, 3));
            const bool top = rng.bounded(2);
            const bool left = rng.bounded(2);
            const int t = top ? rows : 0;
            const int l = left ? columns : 0;
            const int w = map.width() + columns;
            const int h = map.height() + rows;
            if (!map.changesize(t, top ? 0 : rows, l, left ? 0 : columns)) {
                // Amounts of -2..2 on one side per axis can only fail by leaving no row or column.
                // After a refusal expected stays as it is, and the next step that reaches the
                // comparison checks it.
                QVERIFY(w < 1 || h < 1);
                continue;
            }
            // The cells kept are those from (sx, sy), as many as both sizes have
            // edges, and they move by (l, t).
            const int sx = std::max(-l, 0);
            const int sy = std::max(-t, 0);
            // w - columns is the old width. Removing two columns on the left of 6 gives l = -2, sx
            // = 2 and copyw = 4, so old columns 2..6 are kept and become 0..4. Adding two gives sx
            // = 0 and copyw = 6, so 0..6 become 2..8.
            const int copyw = std::min(w, w - columns);
            const int copyh = std::min(h, h - rows);
            QMap<QPair<int, int>, QString> moved;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const int i = it.key().first - sx;
                const int j = it.key().second - sy;
                // The upper comparisons are inclusive because notes on the last edge column and
                // row are kept too.
                if (i >= 0 && i <= copyw && j >= 0 && j <= copyh)
                    moved[{it.key().first + l, it.key().second + t}] = it.value();
            }
            expected = moved;
        }
        // The count catches notes that should have gone, and the loop catches those lost or moved
        // to the wrong cell.
        QCOMPARE(map.notes().size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(map.getmark(it.key().first, it.key().second), it.value());
    }
}

QTEST_GUILESS_MAIN(TestChangeSize)
// Rows and columns at the top and the left move every cell: each reader of
// the notes finds a note at the cell it moved to, under the same view
// coordinates, and a note in a column removed is gone from all of them.
void TestChangeSize::notesfollowmovedcells()
{
    MapEngine map(10, 8, -1, 1, 20, -3);
    const QVector<QPoint> cells = {{0, 0}, {4, 2}, {9, 7}, {0, 5}, {6, 0}};
    for (const QPoint &c : cells)
        map.setmark(c.x(), c.y(), QStringLiteral("鍵%1").arg(map.viewx(c.x())));
    QVERIFY(map.changesize(2, 0, 0, 0));
    QVERIFY(map.changesize(0, 0, -1, 0)); // column 0, with two notes, goes
    QVERIFY(map.changesize(0, 0, 3, 0));
    QVERIFY(map.changesize(-1, 0, 0, 0));
    // Each cell moved by (-1 + 3, 2 - 1); its view coordinates stayed.
    QVector<QPoint> kept;
    for (const QPoint &c : cells)
        if (c.x() != 0)
            kept.append(c + QPoint(2, 1));
    QCOMPARE(map.notes().size(), kept.size());
    QStringList expected;
    for (const QPoint &c : qAsConst(kept)) {
        QCOMPARE(map.getmark(c.x(), c.y()), QStringLiteral("鍵%1").arg(map.viewx(c.x())));
        QVERIFY(map.findnote(c.x(), c.y()));
        expected << QStringLiteral("%1,%2 (%3,%4)")
                        .arg(c.x())
                        .arg(c.y())
                        .arg(map.viewx(c.x()))
                        .arg(map.viewy(c.y()));
    }
    expected.sort();
    const auto listed = [](QStringList list) {
        list.sort();
        return list;
    };
    QStringList found;
    for (const QPoint &c : map.notecells(QRect(0, 0, map.width(), map.height())))
        found << QStringLiteral("%1,%2 (%3,%4)")
                     .arg(c.x())
                     .arg(c.y())
                     .arg(map.viewx(c.x()))
                     .arg(map.viewy(c.y()));
    QCOMPARE(listed(found), expected);
    found.clear();
    for (const NoteSearch::Hit &hit : NoteSearch::search(map, NoteQuery(QStringLiteral("鍵"))))
        found << QStringLiteral("%1,%2 (%3,%4)").arg(hit.x).arg(hit.y).arg(hit.viewx).arg(hit.viewy);
    QCOMPARE(listed(found), expected);
    found.clear();
    for (const NotesList::Entry &entry : NotesList::entries(map))
        found << QStringLiteral("%1,%2 (%3,%4)")
                     .arg(map.worldx(entry.x))
                     .arg(map.worldy(entry.y))
                     .arg(entry.x)
                     .arg(entry.y);
    QCOMPARE(listed(found), expected);
    // The text, written directly and by the emitter, and read back.
    const QString text = map.savestring();
    QCOMPARE(text, MapWriter::libyamlsavestring(map));
    MapEngine read(1, 1, 1, 1, 0, 0);
    QVERIFY(read.loadfromstring(text));
    for (const QPoint &c : qAsConst(kept))
        QCOMPARE(read.getmark(c.x(), c.y()), map.getmark(c.x(), c.y()));
    // A note set and one taken out after the move, read back the same.
    map.setdetail(3, 3, QStringLiteral("扉"));
    map.removenote(kept.first().x(), kept.first().y());
    QVERIFY(read.loadfromstring(map.savestring()));
    QCOMPARE(read.getdetail(3, 3), QStringLiteral("扉"));
    QVERIFY(!read.findnote(kept.first().x(), kept.first().y()));
    QCOMPARE(read.notes().size(), map.notes().size());
    // A text of the map read back into it after another note changed: the
    // notes it holds are read by their cells, not patched into the table.
    const QString before = map.savestring();
    map.setmark(5, 5, QStringLiteral("x"));
    QVERIFY(map.savestring() != before);
    QVERIFY(map.loadfromstring(before));
    QCOMPARE(map.savestring(), before);
    QCOMPARE(map.getdetail(3, 3), QStringLiteral("扉"));
    QVERIFY(!map.findnote(5, 5));
}

// Rows removed that held no note leave every note where it was: the notes
// part of the last text still stands for the table, even where the bounds
// kept on the notes' cells reached those rows.
void TestChangeSize::removedrowwithoutnotes()
{
    MapEngine map(10, 10, 1, -1, 0, 9);
    map.setmark(0, 9, QStringLiteral("a"));
    map.setmark(9, 0, QStringLiteral("b"));
    map.removenote(9, 0);
    const QString before = map.savestring();
    QVERIFY(map.changesize(-2, 0, 0, 0));
    QVERIFY(NoteSectionCache::find(map));
    QCOMPARE(map.savestring(), MapWriter::libyamlsavestring(map));
    QCOMPARE(map.getmark(0, 7), QStringLiteral("a"));
    QVERIFY(before != map.savestring());
}

#include "tst_changesize.moc"
