/*
 * Checks how a dungeon, the folder of map files around an opened one, lists its floors, reads them
 * when shown, and keeps each floor's edits and undo steps apart. Tests that touch the disk write
 * small maps into a temporary folder of their own, so none depends on files left by another. They
 * then drive Dungeon and Floor as a window would: open or show a floor, edit its map, call
 * record(), then undo, save or relist. Signals and the file names listed are compared with what a
 * view would need.
 */
#include "dungeon.h"
#include "floor.h"
#include "floorfolder.h"
#include "mapengine.h"
#include "naturalorder.h"
#include "undomanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A map file of w x h cells with a mark on cell (0, 0), at path.
bool writemap(const QString &path, const QString &mark = QString(), int w = 4, int h = 3,
              int signx = 1, int signy = -1, int offsetx = 0, int offsety = 2)
{
    // The map's own arguments differ from the defaults only where a test must tell copied settings
    // from preset ones, as createfloor() does.
    MapEngine map(w, h, signx, signy, offsetx, offsety);
    // Without a mark the map is saved as constructed; a mark lets a test tell which file a floor
    // was read from.
    if (!mark.isEmpty())
        map.setmark(0, 0, mark);
    return map.save(path);
}

// File names without their folder, in the order given, so that one comparison checks both which
// floors are listed and how they are sorted.
QStringList names(const QVector<Floor *> &floors)
{
    QStringList list;
    for (const Floor *floor : floors)
        list.append(QFileInfo(floor->filename()).fileName());
    return list;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot it is named after.
class TestDungeon : public QObject
{
    Q_OBJECT

private slots:
    void naturalorder_data();
    void naturalorder();
    void folderlisting();
    void thousandfloorslistfast();
    void floorrecordsundoesandsaves();
    void floorbadfilechangesnothing();
    void opensfromanyfloorlazily();
    void neighbourwraps();
    void eachfloorkeepsitshistory();
    void createfloor_data();
    void createfloor();
    void relistfollowsfolder();
    void vanishedunsavedfloorstays();
    void unreadablefloorisnotshown();
    void oldcleanfloorsareletgo();
    void untitledmapadoptsfolderwhensaved();
    void floorsgoneonlyafterthelististold();
};

void TestDungeon::naturalorder_data()
{
    QTest::addColumn<QStringList>("shuffled");
    QTest::addColumn<QStringList>("sorted");
    // Runs of digits compare by value: 2 comes before 10, where a comparison by character would
    // put b10f before b2f.
    QTest::newRow("numbers") << QStringList{"b10f", "b2f", "b1f"}
                             << QStringList{"b1f", "b2f", "b10f"};
    // Case is set aside at first, so B1F and b1f both come before b2f; it only settles the tie
    // between those two, capitals first.
    QTest::newRow("case") << QStringList{"b2f", "B1F", "b1f", "a"}
                          << QStringList{"a", "B1F", "b1f", "b2f"};
    // f007 and f7 have the same value, 7, and the one with more zeros goes first; f08 follows
    // because 8 is less than 10, whatever its zeros.
    QTest::newRow("leading zeros")
        << QStringList{"f10", "f007", "f7", "f08"} << QStringList{"f007", "f7", "f08", "f10"};
    // The numbers have 30 and 20 digits, and both are too large for 64 bits. Converting them to
    // integers would overflow, and comparing from the first digit would wrongly put 1... before
    // 9...
    QTest::newRow("longer than any integer")
        << QStringList{"x123456789012345678901234567890", "x99999999999999999999"}
        << QStringList{"x99999999999999999999", "x123456789012345678901234567890"};
    QTest::newRow("prefix") << QStringList{"floor1a", "floor1", "floor"}
                            << QStringList{"floor", "floor1", "floor1a"};
    // Full-width digits count as digits too: 2 comes before 10 here, although the character for 1
    // sorts before the one for 2.
    QTest::newRow("full-width digits")
        << QStringList{QStringLiteral("地下１０階"), QStringLiteral("地下２階")}
        << QStringList{QStringLiteral("地下２階"), QStringLiteral("地下１０階")};
}

void TestDungeon::naturalorder()
{
    QFETCH(QStringList, shuffled);
    QFETCH(QStringList, sorted);
    // std::sort needs a strict weak order and is not stable, so names that compared equal could
    // come out in either order. The loops below rule that out for each pair in the row.
    std::sort(shuffled.begin(), shuffled.end(), NaturalOrder::less);
    QCOMPARE(shuffled, sorted);
    // A strict order: no two different names compare equal.
    for (const QString &a : sorted)
        for (const QString &b : sorted)
            QCOMPARE(NaturalOrder::compare(a, b) == 0, a == b);
}

void TestDungeon::folderlisting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each of these files holds a valid map, so whatever the listing leaves out is left out for
    // its name, not its content.
    for (const char *name : {"b10f.karvelo", "b2f.KARVELO", "b1f.karvelo", "notes.txt", ".karvelo"})
        QVERIFY(writemap(dir.filePath(QLatin1String(name))));
    // A folder with the right extension must not be taken for a floor.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.karvelo")));
    const QStringList paths = FloorFolder::list(dir.path());
    // The extension matches in either case, and a name that is nothing but the extension is no
    // floor.
    QCOMPARE(paths, (QStringList{dir.filePath("b1f.karvelo"), dir.filePath("b2f.KARVELO"),
                                 dir.filePath("b10f.karvelo")}));
    QVERIFY(FloorFolder::list(dir.filePath("missing")).isEmpty());
}

void TestDungeon::thousandfloorslistfast()
{
    QTemporaryDir dir;
    // Files are made from the highest number down, so the order of creation cannot pass for the
    // sorted one. They stay empty; only b500f is given a map below.
    for (int i = 1000; i >= 1; --i) {
        QFile file(dir.filePath(QStringLiteral("b%1f.karvelo").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QElapsedTimer timer;
    timer.start();
    Dungeon dungeon;
    QVERIFY(writemap(dir.filePath("b500f.karvelo")));
    QVERIFY(dungeon.open(dir.filePath("b500f.karvelo")));
    const qint64 ms = timer.elapsed();
    QCOMPARE(dungeon.floors().size(), 1000);
    // With natural order, index 9 is the tenth floor, b10f; by character, b1000f would come soon
    // after b10f instead of last.
    QCOMPARE(names({dungeon.floors().first(), dungeon.floors().at(9), dungeon.floors().last()}),
             (QStringList{"b1f.karvelo", "b10f.karvelo", "b1000f.karvelo"}));
    // Only the floor shown was read.
    int read = 0;
    for (const Floor *floor : dungeon.floors())
        read += floor->isread();
    QCOMPARE(read, 1);
    // The time is only reported. No limit is checked, so a slow machine does not fail the test.
    qInfo("1,000 floors listed in %lld ms", ms);
}

void TestDungeon::floorrecordsundoesandsaves()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b1f.karvelo");
    QVERIFY(writemap(path));
    Floor floor(path);
    // A floor made from a path knows its file but has not read it, and counts as clean until it is
    // edited.
    QVERIFY(!floor.isread());
    QVERIFY(floor.clean());
    QVERIFY(floor.read());
    // The spies start after read(), so the counts below cover only the edit and what follows.
    QSignalSpy content(&floor, &Floor::contentchanged);
    QSignalSpy clean(&floor, &Floor::cleanchanged);
    QSignalSpy history(&floor, &Floor::historychanged);

    floor.map()->setmark(1, 1, QStringLiteral("S"));
    // Edits go straight to the map; record() then turns them into one undo step and the signals
    // follow. The history signal carries whether undo and redo are possible, here true and false.
    floor.record();
    QCOMPARE(content.count(), 1);
    QCOMPARE(clean.count(), 1);
    QCOMPARE(clean.last().at(0).toBool(), false);
    QCOMPARE(history.last(), (QList<QVariant>{true, false}));

    QVERIFY(floor.undo());
    QCOMPARE(floor.map()->getmark(1, 1), QString());
    QVERIFY(floor.redo());
    QCOMPARE(floor.map()->getmark(1, 1), QStringLiteral("S"));
    QVERIFY(!floor.clean());
    // One content change each for record(), undo() and redo() makes three.
    QCOMPARE(content.count(), 3);

    const QString other = dir.filePath("b2f.karvelo");
    QSignalSpy renamed(&floor, &Floor::filenamechanged);
    // Saving under another name moves the floor to that file: its name changes, and later reads
    // come from there.
    QVERIFY(floor.save(other));
    QVERIFY(floor.clean());
    QCOMPARE(floor.filename(), other);
    QCOMPARE(renamed.count(), 1);
    MapEngine back(1, 1, 1, 1, 0, 0);
    QVERIFY(back.load(other));
    QCOMPARE(back.getmark(1, 1), QStringLiteral("S"));
    // A clean floor can be let go and read again from its file.
    QVERIFY(floor.release());
    QVERIFY(!floor.isread());
    QVERIFY(floor.read());
    QCOMPARE(floor.map()->getmark(1, 1), QStringLiteral("S"));
    // Letting the floor go also drops its undo steps, so after the second read there is nothing to
    // undo.
    QVERIFY(!floor.history()->canundo());
}

void TestDungeon::floorbadfilechangesnothing()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.karvelo");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bracket is never closed, so this is not valid YAML and parsing must fail.
    file.write("map: [\n");
    file.close();

    Floor unread(bad);
    QString error;
    QVERIFY(!unread.read(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!unread.isread());

    // A floor made from a map has no file name and is already in memory.
    Floor floor(std::make_unique<MapEngine>(5, 5, 1, 1, 0, 0));
    floor.map()->setmark(0, 0, QStringLiteral("A"));
    floor.record();
    // A failed load must leave the floor as it was: the mark, the unsaved state and the undo step
    // are each checked.
    QVERIFY(!floor.load(bad, &error));
    QCOMPARE(floor.map()->getmark(0, 0), QStringLiteral("A"));
    QVERIFY(!floor.clean());
    QVERIFY(floor.history()->canundo());
    // An unsaved floor is never let go.
    QVERIFY(!floor.release());
    // The folder does not exist, so nothing can be written. The floor must stay unsaved and must
    // not take the name of a file that was never made.
    QVERIFY(!floor.save(dir.filePath("missing/x.karvelo"), &error));
    QVERIFY(!floor.clean());
    QVERIFY(floor.filename().isEmpty());
}

void TestDungeon::opensfromanyfloorlazily()
{
    QTemporaryDir dir;
    // Each map is marked with its own base name, so the mark on the current floor proves which
    // file was opened.
    for (const char *name : {"b10f", "b2f", "b1f"})
        QVERIFY(writemap(dir.filePath(QLatin1String(name) + QStringLiteral(".karvelo")),
                         QLatin1String(name)));
    for (const char *name : {"b1f", "b2f", "b10f"}) {
        Dungeon dungeon;
        QSignalSpy current(&dungeon, &Dungeon::currentchanged);
        const QString path = dir.filePath(QLatin1String(name) + QStringLiteral(".karvelo"));
        QVERIFY(dungeon.open(path));
        QCOMPARE(names(dungeon.floors()),
                 (QStringList{"b1f.karvelo", "b2f.karvelo", "b10f.karvelo"}));
        QCOMPARE(dungeon.current()->map()->getmark(0, 0), QLatin1String(name));
        QCOMPARE(dungeon.folder(), QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(current.last().at(0).value<Floor *>(), dungeon.current());
        // Opening reads the one floor shown; the others are listed from their names alone.
        for (Floor *floor : dungeon.floors())
            QCOMPARE(floor->isread(), floor == dungeon.current());
    }
    Dungeon dungeon;
    QString error;
    QVERIFY(!dungeon.open(dir.filePath("missing.karvelo"), &error));
    QVERIFY(error.contains(QStringLiteral("missing.karvelo")));
    QVERIFY(dungeon.floors().isEmpty());
}

void TestDungeon::neighbourwraps()
{
    QTemporaryDir dir;
    for (const char *name : {"b1f.karvelo", "b2f.karvelo", "b10f.karvelo"})
        QVERIFY(writemap(dir.filePath(QLatin1String(name))));
    Dungeon dungeon;
    QVERIFY(dungeon.open(dir.filePath("b1f.karvelo")));
    QStringList walked;
    for (int i = 0; i < 4; ++i) {
        // From b1f, four steps forward give b2f, b10f, b1f, b2f: the step past the last floor
        // lands on the first. The two steps back then go through b1f to b10f.
        QVERIFY(dungeon.show(dungeon.neighbour(1)));
        walked.append(QFileInfo(dungeon.current()->filename()).baseName());
    }
    QCOMPARE(walked, (QStringList{"b2f", "b10f", "b1f", "b2f"}));
    QVERIFY(dungeon.show(dungeon.neighbour(-1)));
    QVERIFY(dungeon.show(dungeon.neighbour(-1)));
    QCOMPARE(QFileInfo(dungeon.current()->filename()).baseName(), QStringLiteral("b10f"));
}

void TestDungeon::eachfloorkeepsitshistory()
{
    QTemporaryDir dir;
    QVERIFY(writemap(dir.filePath("b1f.karvelo")));
    QVERIFY(writemap(dir.filePath("b2f.karvelo")));
    Dungeon dungeon;
    QVERIFY(dungeon.open(dir.filePath("b1f.karvelo")));
    Floor *b1 = dungeon.current();
    b1->map()->setmark(0, 0, QStringLiteral("one"));
    b1->record();
    Floor *b2 = dungeon.neighbour(1);
    QVERIFY(dungeon.show(b2));
    b2->map()->setmark(1, 1, QStringLiteral("two"));
    b2->record();
    // Unsaved floors are expected in list order, and the floor not on show is among them.
    QCOMPARE(dungeon.unsaved(), (QVector<Floor *>{b1, b2}));
    QVERIFY(b2->undo());
    QCOMPARE(b2->map()->getmark(1, 1), QString());
    QCOMPARE(b1->map()->getmark(0, 0), QStringLiteral("one"));
    QVERIFY(dungeon.show(b1));
    QVERIFY(b1->undo());
    QCOMPARE(b1->map()->getmark(0, 0), QString());
    QVERIFY(!b1->history()->canundo());
    // Undoing on b1 must leave b2's redo step in place; a history shared by the floors would fail
    // here.
    QVERIFY(b2->history()->canredo());
    QVERIFY(b2->redo());
    QCOMPARE(b2->map()->getmark(1, 1), QStringLiteral("two"));
    QCOMPARE(b1->map()->getmark(0, 0), QString());
    // Saving one floor leaves the other's changes unsaved.
    QVERIFY(b2->save(b2->filename()));
    // b1 is expected here even though its one edit was undone above: going back by undo does not
    // count as saving.
    QCOMPARE(dungeon.unsaved(), QVector<Floor *>{b1});
}

void TestDungeon::createfloor_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file"); // empty: refused
    QTest::newRow("bare name") << "b3f"
                               << "b3f.karvelo";
    QTest::newRow("with extension") << "b4f.karvelo"
                                    << "b4f.karvelo";
    // Only the map extension counts as one, so .5f is part of the name and the extension is added
    // after it.
    QTest::newRow("other extension") << "b4.5f"
                                     << "b4.5f.karvelo";
    QTest::newRow("existing") << "b1f"
                              << "";
    // Refused even where the file system would allow two names that differ only in case.
    QTest::newRow("existing other case") << "b1f.KARVELO"
                                         << "";
    // A name of nothing but spaces counts as empty.
    QTest::newRow("empty") << "  "
                           << "";
    // A name that leads out of the dungeon's folder is refused.
    QTest::newRow("folder") << "../b9f"
                            << "";
}

void TestDungeon::createfloor()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QTemporaryDir dir;
    // Size, signs and offsets all differ from the defaults of writemap(), so finding them in the
    // new floor shows they came from the current one.
    QVERIFY(writemap(dir.filePath("b1f.karvelo"), QString(), 7, 5, -1, 1, 30, -4));
    Dungeon dungeon;
    QVERIFY(dungeon.open(dir.filePath("b1f.karvelo")));
    QString error;
    Floor *floor = dungeon.create(name, &error);
    // A refused name gives no floor, an error text and an unchanged list.
    if (file.isEmpty()) {
        QVERIFY(!floor);
        QVERIFY(!error.isEmpty());
        QCOMPARE(dungeon.floors().size(), 1);
        return;
    }
    QVERIFY2(floor, qPrintable(error));
    QCOMPARE(QFileInfo(floor->filename()).fileName(), file);
    QVERIFY(QFileInfo::exists(dir.filePath(file)));
    QVERIFY(floor->clean());
    const MapEngine &map = *floor->map();
    QCOMPARE((QVector<int>{map.width(), map.height(), map.signx(), map.signy(), map.offsetx(),
                           map.offsety()}),
             (QVector<int>{7, 5, -1, 1, 30, -4}));
    QVERIFY(dungeon.floors().contains(floor));
    // Creating a floor adds it to the list but does not show it; the caller does that.
    QCOMPARE(dungeon.current()->filename(), dir.filePath("b1f.karvelo"));
}

void TestDungeon::relistfollowsfolder()
{
    QTemporaryDir dir;
    QVERIFY(writemap(dir.filePath("b1f.karvelo")));
    QVERIFY(writemap(dir.filePath("b2f.karvelo")));
    Dungeon dungeon;
    QVERIFY(dungeon.open(dir.filePath("b1f.karvelo")));
    QSignalSpy changed(&dungeon, &Dungeon::floorschanged);

    QVERIFY(writemap(dir.filePath("b3f.karvelo")));
    // No relist() is called here: QTRY_COMPARE runs the event loop until the dungeon notices the
    // folder change itself, or fails after its timeout.
    QTRY_COMPARE(names(dungeon.floors()),
                 (QStringList{"b1f.karvelo", "b2f.karvelo", "b3f.karvelo"}));
    QVERIFY(QFile::rename(dir.filePath("b2f.karvelo"), dir.filePath("b20f.karvelo")));
    QTRY_COMPARE(names(dungeon.floors()),
                 (QStringList{"b1f.karvelo", "b3f.karvelo", "b20f.karvelo"}));
    QVERIFY(QFile::remove(dir.filePath("b3f.karvelo")));
    QTRY_COMPARE(names(dungeon.floors()), (QStringList{"b1f.karvelo", "b20f.karvelo"}));
    // At least one signal for each of the three changes; more are accepted.
    QVERIFY(changed.count() >= 3);
    // The floor shown stays even when its file goes.
    QVERIFY(QFile::remove(dir.filePath("b1f.karvelo")));
    // Called directly, because the expected list is the same as before and waiting for it would
    // pass at once without testing anything.
    dungeon.relist();
    QCOMPARE(names(dungeon.floors()), (QStringList{"b1f.karvelo", "b20f.karvelo"}));
}

void TestDungeon::vanishedunsavedfloorstays()
{
    QTemporaryDir dir;
    QVERIFY(writemap(dir.filePath("b1f.karvelo")));
    QVERIFY(writemap(dir.filePath("b2f.karvelo")));
    QVERIFY(writemap(dir.filePath("b3f.karvelo")));
    Dungeon dungeon;
    QVERIFY(dungeon.open(dir.filePath("b2f.karvelo")));
    Floor *b2 = dungeon.current();
    b2->map()->setmark(0, 0, QStringLiteral("kept"));
    b2->record();
    // Another floor is shown first, so that b2 can stay only for its unsaved edit and not for
    // being the current floor.
    QVERIFY(dungeon.show(dungeon.neighbour(1)));
    QVERIFY(QFile::remove(dir.filePath("b2f.karvelo")));
    QVERIFY(QFile::remove(dir.filePath("b1f.karvelo")));
    dungeon.relist();
    // b1f was clean and not shown, so it goes with its file; b2f stays without one.
    QCOMPARE(names(dungeon.floors()), (QStringList{"b2f.karvelo", "b3f.karvelo"}));
    // Once saved, it is a file again; once discarded (undone), it would go.
    QVERIFY(b2->save(b2->filename()));
    QVERIFY(QFileInfo::exists(dir.filePath("b2f.karvelo")));
    QVERIFY(QFile::remove(dir.filePath("b2f.karvelo")));
    dungeon.relist();
    QCOMPARE(names(dungeon.floors()), QStringList{"b3f.karvelo"});
}

void TestDungeon::unreadablefloorisnotshown()
{
    QTemporaryDir dir;
    QVERIFY(writemap(dir.filePath("b1f.karvelo")));
    QFile bad(dir.filePath("b2f.karvelo"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("\xff\xfe not a map");
    bad.close();
    Dungeon dungeon;
    QVERIFY(dungeon.open(dir.filePath("b1f.karvelo")));
    Floor *b1 = dungeon.current();
    QString error;
    QVERIFY(!dungeon.show(dungeon.neighbour(1), &error));
    QVERIFY(!error.isEmpty());
    // A floor that cannot be read must not replace the one shown, yet it stays in the list.
    QCOMPARE(dungeon.current(), b1);
    QCOMPARE(dungeon.floors().size(), 2);
}

void TestDungeon::oldcleanfloorsareletgo()
{
    QTemporaryDir dir;
    // Enough floors that some must be let go: with a KEEP_READ of 3, for example, there would be 7
    // floors and 5 still read at the end.
    const int count = Dungeon::KEEP_READ + 4;
    for (int i = 1; i <= count; ++i)
        QVERIFY(writemap(dir.filePath(QStringLiteral("f%1.karvelo").arg(i))));
    Dungeon dungeon;
    QVERIFY(dungeon.open(dir.filePath("f1.karvelo")));
    // An unsaved floor is kept however long ago it was shown.
    Floor *first = dungeon.current();
    first->map()->setmark(0, 0, QStringLiteral("x"));
    first->record();
    // One step fewer than there are floors, so the walk ends on the last one and does not wrap
    // round to the first.
    for (int i = 1; i < count; ++i)
        QVERIFY(dungeon.show(dungeon.neighbour(1)));
    int read = 0;
    for (const Floor *floor : dungeon.floors())
        read += floor->isread();
    // KEEP_READ floors, plus two more: the unsaved first floor and the one now shown.
    QCOMPARE(read, Dungeon::KEEP_READ + 2);
    QVERIFY(first->isread());
    QCOMPARE(first->map()->getmark(0, 0), QStringLiteral("x"));
    QVERIFY(!dungeon.floors().at(1)->isread());
    // Shown again, a floor let go is read again.
    QVERIFY(dungeon.show(dungeon.floors().at(1)));
    QVERIFY(dungeon.floors().at(1)->isread());
}

void TestDungeon::untitledmapadoptsfolderwhensaved()
{
    QTemporaryDir dir;
    QVERIFY(writemap(dir.filePath("b1f.karvelo")));
    Dungeon dungeon;
    Floor *floor = dungeon.reset(std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19));
    QVERIFY(dungeon.folder().isEmpty());
    QCOMPARE(dungeon.floors().size(), 1);
    QString error;
    // An untitled map has no folder in which a new floor could be made, so create() must refuse
    // with an error.
    QVERIFY(!dungeon.create(QStringLiteral("b2f"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(floor->save(dir.filePath("b0f.karvelo")));
    // After the save, relist() takes up the file's folder and finds b1f beside it; the floor on
    // show stays the same object.
    dungeon.relist();
    QCOMPARE(dungeon.folder(), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(names(dungeon.floors()), (QStringList{"b0f.karvelo", "b1f.karvelo"}));
    QCOMPARE(dungeon.current(), floor);
}

// A view keeps the floors it was last told of. Opening another dungeon (or
// New) lets the old floors go: the view is told first, so that no floor it
// holds is gone when it next looks, even where the new folder lists no more
// than the floor opened.
void TestDungeon::floorsgoneonlyafterthelististold()
{
    QTemporaryDir first, second;
    QVERIFY(writemap(first.filePath("a1f.karvelo")));
    QVERIFY(writemap(first.filePath("a2f.karvelo")));
    QVERIFY(writemap(second.filePath("b1f.karvelo")));
    Dungeon dungeon;
    // A QPointer turns null when its object is destroyed, so a lost floor can be detected without
    // touching freed memory.
    QVector<QPointer<Floor>> told;
    connect(&dungeon, &Dungeon::floorschanged, &dungeon, [&] {
        told.clear();
        for (Floor *floor : dungeon.floors())
            told.append(floor);
    });
    int checked = 0;
    connect(&dungeon, &Dungeon::currentchanged, &dungeon, [&](Floor *current) {
        // On failure QVERIFY2 returns from this lambda only, not from the test, so the count below
        // is then not raised.
        for (const QPointer<Floor> &floor : told)
            QVERIFY2(floor, "a floor the list was told of is gone");
        checked += current ? 1 : 0;
    });
    QVERIFY(dungeon.open(first.filePath("a2f.karvelo")));
    QVERIFY(dungeon.open(second.filePath("b1f.karvelo")));
    dungeon.reset(std::make_unique<MapEngine>(2, 2, 1, -1, 0, 1));
    QVERIFY(dungeon.open(second.filePath("b1f.karvelo")));
    // Three opens and one reset, each announcing a current floor once. A smaller count would mean
    // that the check was skipped or cut short.
    QCOMPARE(checked, 4);
}

// The guiless main still provides an event loop, which the waiting in relistfollowsfolder() needs,
// but requires no display.
QTEST_GUILESS_MAIN(TestDungeon)
#include "tst_dungeon.moc"
