#include "mapengine.h"
#include "mapwriter.h"

#include <QtTest>

#include <functional>

// The writer and the reader reuse the notes part of the last text while a
// map's notes stay as they were. Every edit that changes what that part says
// (a note, the signs, the offsets, the size, another document) must show in
// the next text, whether the last text was written or read.
class TestSnapshotReuse : public QObject
{
    Q_OBJECT

private slots:
    void editsshow_data();
    void editsshow();
    void newmapatsameplace();
    void notetableversion();
    void resizekeepsnotes_data();
    void resizekeepsnotes();
};

namespace {

using Edit = std::function<void(MapEngine &)>;

std::unique_ptr<MapEngine> notedmap()
{
    auto map = std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19);
    map->setmark(0, 0, QStringLiteral("S"));
    map->setdetail(3, 4, QStringLiteral("two\nlines"));
    map->setbackcolor(19, 19, QStringLiteral("#ffcc00"));
    map->setmark(-1, 0, QStringLiteral("out"));
    return map;
}

int writtennotes(const MapEngine &map)
{
    int count = 0;
    for (const Note &note : map.notes())
        count += note.written() ? 1 : 0;
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Edit)

void TestSnapshotReuse::editsshow_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<Edit>("edit");
    const QList<QPair<const char *, Edit>> edits = {
        {"re-base", [](MapEngine &m) { m.setsign(1, 1), m.setoffset(7, -3); }},
        {"mirror y", [](MapEngine &m) { m.setsign(1, 1); }},
        {"offset only", [](MapEngine &m) { m.setoffset(5, 5); }},
        {"mark", [](MapEngine &m) { m.setmark(0, 0, QStringLiteral("T")); }},
        {"text colour only", [](MapEngine &m) { m.setforecolor(0, 0, QStringLiteral("#ff0000")); }},
        {"background fill",
         [](MapEngine &m) { m.fillbackcolor(1, 1, 2, 2, QStringLiteral("#00ff00")); }},
        {"clear background", [](MapEngine &m) { m.fillbackcolor(19, 19, 19, 19, QString()); }},
        {"grow left", [](MapEngine &m) { QVERIFY(m.changesize(0, 0, 2, 0)); }},
        {"shrink top", [](MapEngine &m) { QVERIFY(m.changesize(-1, 0, 0, 0)); }},
        {"grow right", [](MapEngine &m) { QVERIFY(m.changesize(0, 0, 0, 3)); }},
        {"grow bottom", [](MapEngine &m) { QVERIFY(m.changesize(0, 2, 0, 0)); }},
        {"shrink right past a note", [](MapEngine &m) { QVERIFY(m.changesize(0, 0, 0, -1)); }},
        {"shrink bottom past a note", [](MapEngine &m) { QVERIFY(m.changesize(0, -1, 0, 0)); }},
        {"shrink left past a note", [](MapEngine &m) { QVERIFY(m.changesize(0, 0, -1, 0)); }},
        {"grow top, then a note",
         [](MapEngine &m) {
             QVERIFY(m.changesize(1, 0, 0, 0));
             m.setmark(0, 0, QStringLiteral("U"));
         }},
        {"walls only", [](MapEngine &m) { m.growwall(1, 1, 3, 3, false, true); }},
        {"other document",
         [](MapEngine &m) {
             MapEngine other(2, 1, 1, -1, 5, 10);
             other.setmark(1, 0, QStringLiteral("X"));
             QVERIFY(m.loadfromstring(other.savestring()));
         }},
    };
    for (bool read : {false, true})
        for (const auto &e : edits)
            QTest::addRow("%s after %s", e.first, read ? "reading" : "writing") << read << e.second;
}

void TestSnapshotReuse::editsshow()
{
    QFETCH(bool, read);
    QFETCH(Edit, edit);
    auto map = notedmap();
    const QString before = map->savestring();
    if (read)
        QVERIFY(map->loadfromstring(before));
    edit(*map);
    const QString after = map->savestring();
    QCOMPARE(after, MapWriter::libyamlsavestring(*map));

    // Undo and redo through the texts give the maps back.
    MapEngine undone(1, 1, 1, 1, 0, 0);
    QVERIFY(undone.loadfromstring(after));
    QVERIFY(undone.loadfromstring(before));
    QCOMPARE(undone.savestring(), before);
    QVERIFY(undone.loadfromstring(after));
    QCOMPARE(undone.savestring(), after);
    QCOMPARE(writtennotes(undone), writtennotes(*map));
}

// A map made after another one was dropped may take its address; it must not
// take its notes part too.
void TestSnapshotReuse::newmapatsameplace()
{
    for (int i = 0; i < 20; ++i) {
        auto first = notedmap();
        const QString noted = first->savestring();
        first.reset();
        MapEngine plain(20, 20, 1, -1, 0, 19);
        QVERIFY(plain.savestring() != noted);
        QVERIFY(plain.savestring().contains(QStringLiteral("note: {}")));
    }
}

// Reading back a text whose notes are the map's own (the Undo of a wall
// edit) keeps the note table's version, so the painter's note index and the
// notes part are not made again; a text with other notes gives a new one.
// Either way the next texts are the emitter's.
void TestSnapshotReuse::notetableversion()
{
    auto map = notedmap();
    const QString plain = map->savestring();
    map->growwall(1, 1, 3, 3, false, true);
    const QString walled = map->savestring();
    const quint64 version = map->noteversion();
    QVERIFY(map->loadfromstring(plain));
    QCOMPARE(map->noteversion(), version);
    QCOMPARE(map->savestring(), plain);

    map->setmark(5, 5, QStringLiteral("N"));
    const QString noted = map->savestring();
    const quint64 edited = map->noteversion();
    QVERIFY(map->loadfromstring(walled));
    QVERIFY(map->noteversion() != edited);
    QCOMPARE(map->savestring(), walled);
    map->setdetail(2, 2, QStringLiteral("after"));
    QCOMPARE(map->savestring(), MapWriter::libyamlsavestring(*map));
    QVERIFY(map->loadfromstring(noted));
    QCOMPARE(map->savestring(), noted);
}

// Resizing moves every note with its cell. The table keeps its version while
// no note is dropped and no key moves (rows or columns at the right or the
// bottom); otherwise it gets a new one. The notes' view coordinates never
// move, so the next text holds the same notes part unless one was dropped.
void TestSnapshotReuse::resizekeepsnotes_data()
{
    QTest::addColumn<QList<int>>("sides"); // top, bottom, left, right
    QTest::addColumn<bool>("sameversion");
    QTest::addColumn<int>("notes");
    QTest::newRow("column at the right") << QList<int>{0, 0, 0, 1} << true << 3;
    QTest::newRow("rows at the bottom") << QList<int>{0, 5, 0, 0} << true << 3;
    QTest::newRow("column at the left") << QList<int>{0, 0, 1, 0} << false << 3;
    QTest::newRow("row at the top") << QList<int>{1, 0, 0, 0} << false << 3;
    // A note on the column just past the last cell stays with the edges there.
    QTest::newRow("last column kept") << QList<int>{0, 0, 0, -1} << true << 3;
    QTest::newRow("last columns dropped") << QList<int>{0, 0, 0, -2} << false << 2;
    QTest::newRow("first column dropped") << QList<int>{0, 0, -1, 0} << false << 2;
}

void TestSnapshotReuse::resizekeepsnotes()
{
    QFETCH(QList<int>, sides);
    QFETCH(bool, sameversion);
    QFETCH(int, notes);
    // Notes inside the grid only: one outside it goes at any resize.
    auto map = std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19);
    map->setmark(0, 0, QStringLiteral("S"));
    map->setdetail(3, 4, QStringLiteral("two\nlines"));
    map->setbackcolor(19, 19, QStringLiteral("#ffcc00"));
    const QString before = map->savestring();
    const auto part = [](const QString &text) {
        return text.mid(text.indexOf(QStringLiteral("\nnote:")),
                        text.indexOf(QStringLiteral("\noffset:")) -
                            text.indexOf(QStringLiteral("\nnote:")));
    };
    const quint64 version = map->noteversion();
    QVERIFY(map->changesize(sides[0], sides[1], sides[2], sides[3]));
    QCOMPARE(map->noteversion() == version, sameversion);
    QCOMPARE(map->notes().size(), notes);
    const QString after = map->savestring();
    QCOMPARE(after, MapWriter::libyamlsavestring(*map));
    QCOMPARE(part(after) == part(before), notes == 3);
    QCOMPARE(map->getmark(sides[2], sides[0]), sides[2] < 0 ? QString() : QStringLiteral("S"));
}

QTEST_GUILESS_MAIN(TestSnapshotReuse)
#include "tst_snapshotreuse.moc"
