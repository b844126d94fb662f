#include "floorlist.h"

#include "dungeon.h"
#include "floor.h"
#include "mapengine.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The floor panel's list on a dungeon of its own, without the window.
class TestFloorList : public QObject
{
    Q_OBJECT

private slots:
    void followsthedungeon();
    void anotherdungeonreplacestheold();
    void clickasksforthefloor();

private:
    static bool writemap(const QString &path) { return MapEngine(4, 3, 1, -1, 0, 2).save(path); }
    static QStringList texts(const FloorList &list)
    {
        QStringList lines;
        for (int i = 0; i < list.count(); ++i)
            lines << list.item(i)->text();
        return lines;
    }
};

void TestFloorList::followsthedungeon()
{
    QTemporaryDir dir;
    for (const char *name : {"b10f", "B2F", "b1f"})
        QVERIFY(writemap(dir.filePath(QLatin1String(name) + QStringLiteral(".karvelo"))));
    Dungeon dungeon;
    FloorList list;
    list.setdungeon(&dungeon);
    QVERIFY(dungeon.open(dir.filePath("B2F.karvelo")));
    QCOMPARE(texts(list), (QStringList{"b1f", "B2F", "b10f"}));
    QCOMPARE(list.currentRow(), 1);

    // An edit marks its floor, a save takes the mark away.
    Floor *b2 = dungeon.current();
    b2->map()->setmark(0, 0, QStringLiteral("宝"));
    b2->record();
    QCOMPARE(texts(list), (QStringList{"b1f", "B2F*", "b10f"}));
    QVERIFY(b2->save(b2->filename()));
    QCOMPARE(texts(list), (QStringList{"b1f", "B2F", "b10f"}));

    QVERIFY(dungeon.show(dungeon.floors().at(2)));
    QCOMPARE(list.currentRow(), 2);
    QCOMPARE(list.floorat(2), dungeon.current());
}

// Each dungeon opened lets the floors of the one before go: the list must
// never reach a floor that has gone, whatever the new folder holds.
void TestFloorList::anotherdungeonreplacestheold()
{
    QTemporaryDir first, second, third;
    QVERIFY(writemap(first.filePath("a.karvelo")));
    QVERIFY(writemap(second.filePath("b.karvelo")));
    QVERIFY(writemap(third.filePath("c1.karvelo")));
    QVERIFY(writemap(third.filePath("c2.karvelo")));
    Dungeon dungeon;
    FloorList list;
    list.setdungeon(&dungeon);
    const QStringList opened{first.filePath("a.karvelo"), second.filePath("b.karvelo"),
                             first.filePath("a.karvelo"), third.filePath("c2.karvelo"),
                             second.filePath("b.karvelo")};
    const QList<QStringList> shown{{"a"}, {"b"}, {"a"}, {"c1", "c2"}, {"b"}};
    for (int i = 0; i < opened.size(); ++i) {
        QVERIFY(dungeon.open(opened.at(i)));
        QCOMPARE(texts(list), shown.at(i));
        QCOMPARE(list.floorat(list.currentRow()), dungeon.current());
    }
    // And a new untitled map, as 新規 makes.
    dungeon.reset(std::make_unique<MapEngine>(2, 2, 1, -1, 0, 1));
    QCOMPARE(texts(list), QStringList{"無題"});
    QCOMPARE(list.currentRow(), 0);
}

void TestFloorList::clickasksforthefloor()
{
    QTemporaryDir dir;
    for (const char *name : {"b1f", "b2f"})
        QVERIFY(writemap(dir.filePath(QLatin1String(name) + QStringLiteral(".karvelo"))));
    Dungeon dungeon;
    FloorList list;
    list.setdungeon(&dungeon);
    QVERIFY(dungeon.open(dir.filePath("b1f.karvelo")));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy chosen(&list, &FloorList::floorchosen);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(1)).center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).value<Floor *>(), dungeon.floors().at(1));
    // Asking is all the list does: the dungeon shows the floor when told.
    QCOMPARE(dungeon.current(), dungeon.floors().at(0));
}

QTEST_MAIN(TestFloorList)
#include "tst_floorlist.moc"
