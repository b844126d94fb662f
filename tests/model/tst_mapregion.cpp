#include "mapdocumenthelpers.h"
#include "mapengine.h"
#include "mapreader.h"
#include "mapregion.h"
#include "notesectioncache.h"

#include <QtTest>

using MapDocumentHelpers::mapdifference;

namespace {

const QChar H = QLatin1Char('h');
const QChar V = QLatin1Char('v');

// A code on every edge of the grid that tells the edges apart: 1..9, never 0.
int codeat(int x, int y, QChar d)
{
    return (x * 7 + y * 3 + (d == H ? 0 : 4)) % 9 + 1;
}

MapEngine patterned(int w, int h)
{
    MapEngine map(w, h, 1, -1, 10, 20);
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) {
            map.setdata(x, y, H, codeat(x, y, H));
            map.setdata(x, y, V, codeat(x, y, V));
        }
    return map;
}

Note note(const QString &mark, const QString &back = QString())
{
    Note n;
    n.mark = mark;
    n.backcolor = back;
    return n;
}

// The keys of the written notes, as "x,y=mark".
QStringList notelist(const MapEngine &map)
{
    QStringList out;
    for (auto it = map.notes().cbegin(); it != map.notes().cend(); ++it) {
        if (!it.value().written())
            continue;
        const QPoint c = *map.notecell(it.key());
        out << QStringLiteral("%1,%2=%3").arg(c.x()).arg(c.y()).arg(it.value().mark);
    }
    out.sort();
    return out;
}

} // namespace

class TestMapRegion : public QObject
{
    Q_OBJECT

private slots:
    void extractHoldsEdgesOnAndInsideTheBorderAndTheNotes();
    void extractClipsToTheMap();
    void copiedTextReadsBackAsTheRegion();
    void textThatIsNoMapGivesAReason_data();
    void textThatIsNoMapGivesAReason();
    void pasteReplacesInsideAndMergesOnTheBorder_data();
    void pasteReplacesInsideAndMergesOnTheBorder();
    void pasteReplacesNotesInsideOnly();
    void pasteIsClippedAtTheMapsEdges_data();
    void pasteIsClippedAtTheMapsEdges();
    void clearEmptiesTheRegionAndNothingElse();
    void moveCutsAndPastesInOne();
    void operationsTouchOnlyTheRegionsNotes();
    void regionTextsLeaveTheMapsNotesPart();
};

void TestMapRegion::extractHoldsEdgesOnAndInsideTheBorderAndTheNotes()
{
    MapEngine map = patterned(6, 5);
    map.setnote(2, 1, note(QStringLiteral("in")));
    map.setnote(4, 3, note(QStringLiteral("corner")));
    map.setnote(5, 3, note(QStringLiteral("right of it")));
    map.setnote(2, 0, note(QStringLiteral("above it")));
    map.setnote(3, 2, Note()); // not written: no note of the region

    // Cells 2..4 x 1..3.
    const auto region = MapRegion::extract(map, QRect(QPoint(2, 1), QPoint(4, 3)));
    QVERIFY(region);
    QCOMPARE(region->width(), 3);
    QCOMPARE(region->height(), 3);
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 3; ++i) {
            // Horizontal edges of rows 1..4 along columns 2..4, vertical ones
            // of columns 2..5 along rows 1..3; nothing else.
            const int h = i < 3 ? codeat(2 + i, 1 + j, H) : 0;
            const int v = j < 3 ? codeat(2 + i, 1 + j, V) : 0;
            QCOMPARE(region->getdata(i, j, H), h);
            QCOMPARE(region->getdata(i, j, V), v);
        }
    QCOMPARE(notelist(*region),
             QStringList({QStringLiteral("0,0=in"), QStringLiteral("2,2=corner")}));
    // The region's cells keep the view coordinates they had in the map.
    QCOMPARE(region->signx(), 1);
    QCOMPARE(region->signy(), -1);
    QCOMPARE(region->viewx(0), map.viewx(2));
    QCOMPARE(region->viewy(0), map.viewy(1));
}

void TestMapRegion::extractClipsToTheMap()
{
    const MapEngine map = patterned(4, 4);
    const auto region = MapRegion::extract(map, QRect(QPoint(5, 2), QPoint(2, 7)));
    QVERIFY(region);
    QCOMPARE(QSize(region->width(), region->height()), QSize(2, 2));
    QCOMPARE(region->getdata(0, 0, H), codeat(2, 2, H));
    QVERIFY(!MapRegion::extract(map, QRect(4, 0, 3, 3)));
    QVERIFY(MapRegion::copytext(map, QRect(-5, -5, 2, 2)).isNull());
}

// The clipboard text is the writer's document: the reader reads it back as
// the very region, and fromtext reads it as a region.
void TestMapRegion::copiedTextReadsBackAsTheRegion()
{
    MapEngine map = patterned(8, 8);
    map.setnote(3, 3, note(QStringLiteral("宝箱"), QStringLiteral("#ffcc00")));
    map.setdetail(4, 5, QStringLiteral("two\nlines"));
    const QRect rect(QPoint(3, 2), QPoint(6, 5));
    const QString text = MapRegion::copytext(map, rect);
    QVERIFY(text.startsWith(QLatin1String("map:")));

    MapEngine read(1, 1, 1, 1, 0, 0);
    QString error;
    QVERIFY2(MapReader::loadfromstringgeneral(text, read, &error), qPrintable(error));
    QCOMPARE(mapdifference(read, *MapRegion::extract(map, rect)), QString());

    const auto region = MapRegion::fromtext(text, &error);
    QVERIFY2(region, qPrintable(error));
    QCOMPARE(mapdifference(*region, read), QString());
}

void TestMapRegion::textThatIsNoMapGivesAReason_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QString() << QStringLiteral("空");
    QTest::newRow("prose") << QStringLiteral("a room with a door") << QStringLiteral("マッピング");
    QTest::newRow("no size") << QStringLiteral("map: []\nnote: {}\noffset: {x: 0, y: 0}\n"
                                               "sign: {x: 1, y: 1}\n")
                             << QStringLiteral("size");
}

void TestMapRegion::textThatIsNoMapGivesAReason()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!MapRegion::fromtext(text, &error));
    QVERIFY2(error.startsWith(QStringLiteral("クリップボードの内容はマップではありません")),
             qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// A 3 x 2 region pasted at (1, 1) of a 5 x 4 map: one edge of each kind set
// in the region and in the map, then the map's code compared.
void TestMapRegion::pasteReplacesInsideAndMergesOnTheBorder_data()
{
    QTest::addColumn<QChar>("direction");
    QTest::addColumn<QPoint>("edge"); // entry of the region
    QTest::addColumn<int>("regioncode");
    QTest::addColumn<int>("mapcode");
    QTest::addColumn<int>("expected");

    const struct
    {
        const char *name;
        QChar d;
        QPoint edge;
    } places[] = {
        {"top border", H, QPoint(1, 0)},  {"bottom border", H, QPoint(2, 2)},
        {"left border", V, QPoint(0, 1)}, {"right border", V, QPoint(3, 0)},
        {"inside h", H, QPoint(1, 1)},    {"inside v", V, QPoint(2, 1)},
    };
    for (const auto &p : places) {
        const bool border = !QByteArray(p.name).startsWith("inside");
        const auto row = [&](const char *what, int regioncode, int mapcode, int expected) {
            QTest::addRow("%s: %s", p.name, what)
                << p.d << p.edge << regioncode << mapcode << expected;
        };
        row("wall over empty", 1, 0, 1);
        row("door over wall", 2, 1, 2);
        row("empty over wall", 0, 3, border ? 3 : 0);
        row("empty over empty", 0, 0, 0);
    }
}

void TestMapRegion::pasteReplacesInsideAndMergesOnTheBorder()
{
    QFETCH(QChar, direction);
    QFETCH(QPoint, edge);
    QFETCH(int, regioncode);
    QFETCH(int, mapcode);
    QFETCH(int, expected);

    MapEngine region(3, 2, 1, 1, 0, 0);
    QVERIFY(region.setdata(edge.x(), edge.y(), direction, regioncode));
    MapEngine map(5, 4, 1, 1, 0, 0);
    const QPoint at(1, 1);
    QVERIFY(map.setdata(edge.x() + at.x(), edge.y() + at.y(), direction, mapcode));
    // An edge just outside the pasted rectangle keeps its wall.
    map.setdata(at.x() + 3, at.y(), H, 4);

    const MapRegion::PasteResult result = MapRegion::paste(map, region, at);
    QCOMPARE(result.pasted, QRect(1, 1, 3, 2));
    QCOMPARE(result.leftout, qint64(0));
    QCOMPARE(map.getdata(edge.x() + at.x(), edge.y() + at.y(), direction), expected);
    QCOMPARE(map.getdata(at.x() + 3, at.y(), H), 4);
}

void TestMapRegion::pasteReplacesNotesInsideOnly()
{
    MapEngine map(5, 5, 1, 1, 0, 0);
    map.setnote(1, 1, note(QStringLiteral("old")));
    map.setnote(2, 1, note(QStringLiteral("replaced")));
    map.setnote(3, 1, note(QStringLiteral("outside")));
    MapEngine region(2, 2, 1, 1, 0, 0);
    region.setnote(1, 0, note(QStringLiteral("new"), QStringLiteral("#00ff00")));
    region.setnote(1, 1, note(QStringLiteral("below")));

    MapRegion::paste(map, region, QPoint(1, 1));
    QCOMPARE(notelist(map), QStringList({QStringLiteral("2,1=new"), QStringLiteral("2,2=below"),
                                         QStringLiteral("3,1=outside")}));
    QCOMPARE(map.getbackcolor(2, 1), QStringLiteral("#00ff00"));
}

void TestMapRegion::pasteIsClippedAtTheMapsEdges_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRect>("pasted");
    QTest::addColumn<qint64>("leftout");
    // A 3 x 3 region on a 4 x 4 map.
    QTest::newRow("inside") << QPoint(1, 1) << QRect(1, 1, 3, 3) << qint64(0);
    QTest::newRow("over the right") << QPoint(2, 0) << QRect(2, 0, 2, 3) << qint64(3);
    QTest::newRow("over the corner") << QPoint(3, 3) << QRect(3, 3, 1, 1) << qint64(8);
    QTest::newRow("over the top left") << QPoint(-1, -2) << QRect(0, 0, 2, 1) << qint64(7);
    QTest::newRow("all outside") << QPoint(4, 0) << QRect() << qint64(9);
}

void TestMapRegion::pasteIsClippedAtTheMapsEdges()
{
    QFETCH(QPoint, at);
    QFETCH(QRect, pasted);
    QFETCH(qint64, leftout);

    // Walls everywhere in the region, a mark in each cell.
    const MapEngine source = patterned(3, 3);
    MapEngine region = *MapRegion::extract(source, QRect(0, 0, 3, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            region.setnote(x, y, note(QStringLiteral("%1%2").arg(x).arg(y)));
    MapEngine map(4, 4, 1, 1, 0, 0);
    const MapRegion::PasteResult result = MapRegion::paste(map, region, at);
    QCOMPARE(result.pasted, pasted);
    QCOMPARE(result.leftout, leftout);
    QCOMPARE(map.notes().size(), pasted.width() * pasted.height());
    QCOMPARE(map.data().size(), 25);
    // Every edge of the map that received one holds the region's code, the
    // edges on the map's border included; the others stay empty.
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x) {
            const int i = x - at.x(), j = y - at.y();
            const bool hin = x >= pasted.left() && x <= pasted.right() && j >= 0 && j <= 3;
            const bool vin = y >= pasted.top() && y <= pasted.bottom() && i >= 0 && i <= 3;
            QCOMPARE(map.getdata(x, y, H), hin ? codeat(i, j, H) : 0);
            QCOMPARE(map.getdata(x, y, V), vin ? codeat(i, j, V) : 0);
        }
}

void TestMapRegion::clearEmptiesTheRegionAndNothingElse()
{
    MapEngine map = patterned(5, 5);
    map.setnote(1, 1, note(QStringLiteral("in")));
    map.setnote(3, 3, note(QStringLiteral("out")));
    const MapEngine before = map;
    const QRect rect(QPoint(1, 1), QPoint(2, 2));
    MapRegion::clear(map, rect);

    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x <= 5; ++x) {
            const bool hin = x >= 1 && x <= 2 && y >= 1 && y <= 3;
            const bool vin = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            QCOMPARE(map.getdata(x, y, H), hin ? 0 : before.getdata(x, y, H));
            QCOMPARE(map.getdata(x, y, V), vin ? 0 : before.getdata(x, y, V));
        }
    QCOMPARE(notelist(map), QStringList({QStringLiteral("3,3=out")}));
}

// A room moved two cells right and one down: the old place is empty, the
// new one holds the room, and its walls join the walls around it.
void TestMapRegion::moveCutsAndPastesInOne()
{
    MapEngine map(8, 6, 1, 1, 0, 0);
    map.growwall(1, 1, 2, 2, false, true);
    map.setdata(1, 1, H, 2); // a door on the room's top side
    map.setnote(2, 2, note(QStringLiteral("S")));
    map.setdata(4, 2, V, 1); // a wall where the room's inside lands

    const MapRegion::PasteResult result = MapRegion::move(map, QRect(1, 1, 2, 2), QPoint(3, 2));
    QCOMPARE(result.pasted, QRect(3, 2, 2, 2));
    QCOMPARE(result.leftout, qint64(0));

    MapEngine expected(8, 6, 1, 1, 0, 0);
    expected.growwall(3, 2, 4, 3, false, true);
    expected.setdata(3, 2, H, 2);
    expected.setnote(4, 3, note(QStringLiteral("S")));
    // Inside the pasted room the region's empty edge replaced the wall there.
    QCOMPARE(mapdifference(map, expected), QString());
}

// Each operation touches the notes of the region's cells only: the history
// rewrites just those in the next snapshot.
void TestMapRegion::operationsTouchOnlyTheRegionsNotes()
{
    MapEngine map(50, 50, 1, 1, 0, 0);
    for (int y = 0; y < 50; y += 3)
        for (int x = 0; x < 50; x += 3)
            map.setnote(x, y, note(QStringLiteral("n")));
    const QRect rect(QPoint(10, 10), QPoint(15, 15));
    const MapEngine region = *MapRegion::extract(map, rect);
    const quint64 version = map.noteversion();

    MapRegion::paste(map, region, QPoint(20, 20));
    MapRegion::clear(map, rect);
    const auto changed = map.notessetsince(version);
    QVERIFY(changed);
    const QRect touched = QRect(20, 20, 6, 6) | rect;
    for (const QString &key : *changed)
        QVERIFY2(touched.contains(*MapEngine::keytocood(key)), qPrintable(key));
}

// Writing the region's text for the clipboard and reading it back leave the
// notes part of the map's own last text where the next edit finds it: a
// large map would otherwise write every note anew at the next snapshot.
void TestMapRegion::regionTextsLeaveTheMapsNotesPart()
{
    MapEngine map(40, 40, 1, -1, 0, 39);
    for (int i = 0; i < 40; ++i)
        map.setnote(i, i, note(QStringLiteral("n")));
    const QString before = map.savestring();
    QVERIFY(NoteSectionCache::find(map));

    const QString text = MapRegion::copytext(map, QRect(2, 2, 5, 5));
    QVERIFY(NoteSectionCache::find(map));
    const auto region = MapRegion::fromtext(text);
    QVERIFY(region);
    QVERIFY(NoteSectionCache::find(map));
    QCOMPARE(map.savestring(), before);

    // A paste over notes takes them out of the table: the next text is
    // patched from the part, stands for the whole table again and is
    // remembered, so the edit after it copies the part once more.
    MapRegion::paste(map, *region, QPoint(20, 18));
    QVERIFY(!map.findnote(20, 20));
    const QString pasted = map.savestring();
    QVERIFY(NoteSectionCache::find(map));
    MapEngine read(1, 1, 1, 1, 0, 0);
    QVERIFY(MapReader::loadfromstringgeneral(pasted, read));
    QCOMPARE(mapdifference(read, map), QString());
    QCOMPARE(read.notes().size(), map.notes().size());
}

QTEST_GUILESS_MAIN(TestMapRegion)
#include "tst_mapregion.moc"
