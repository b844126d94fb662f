#include "mapengine.h"
#include "mapregion.h"
#include "mapwriter.h"
#include "randommaps.h"
#include "undomanager.h"

#include <QtTest>

#include <chrono>
#include <thread>

// A paste over a wide region sends hundreds of kilobytes of pieces out of
// the current snapshot at once, and the history compresses them on a worker
// thread. Whatever comes right after, while the worker may still hold them
// (an Undo that brings them back, another paste, a small edit, a resize, the
// size of the history asked), every text is the one the emitter writes.
class TestPackedHistory : public QObject
{
    Q_OBJECT

private slots:
    void afterwidepaste_data();
    void afterwidepaste();
    void bytesheldafterwidepaste();
};

namespace {

constexpr int width = 400;
constexpr int height = 300;

// Walls on about a third of the edges and a note in about one cell in ten:
// about a megabyte of text, a few grid rows to a piece.
MapEngine widemap()
{
    QRandomGenerator rng(17);
    MapEngine map(width, height, 1, -1, 0, height - 1);
    for (int y = 0; y <= height; ++y)
        for (int x = 0; x <= width; ++x)
            for (const QChar d : {QChar('h'), QChar('v')})
                if (rng.bounded(3) == 0)
                    map.setdata(x, y, d, rng.bounded(10));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rng.bounded(10) == 0)
                map.setmark(x, y, randommaps::randomtext(rng) + QLatin1Char('m'));
    return map;
}

// A region of 200 x 200 cells pasted elsewhere: its rows' pieces, hundreds of
// kilobytes, leave the current snapshot.
void widepaste(MapEngine &map, int n)
{
    const auto region = MapRegion::extract(map, QRect(10 + 20 * n, 5, 200, 200));
    MapRegion::paste(map, *region, QPoint(150 - 30 * n, 90));
}

QString reference(const MapEngine &map)
{
    return MapWriter::libyamlsavestring(map);
}

QByteArray joined(UndoManager &history)
{
    return history.currentpieces().toList().join();
}

} // namespace

// Steps after the first wide paste, one letter each: u Undo, r Redo, p
// another wide paste, e a 5 x 5 box, z a row added at the top and a column
// at the left (every piece changes).
void TestPackedHistory::afterwidepaste_data()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("nothing") << "";
    QTest::newRow("undo") << "u";
    QTest::newRow("undo, redo") << "ur";
    QTest::newRow("undo, redo, undo, redo") << "urur";
    QTest::newRow("another paste, both undone, both redone") << "puurr";
    QTest::newRow("undo, then a paste over what could be redone") << "upu";
    QTest::newRow("small edit, undone twice, redone") << "euur";
    QTest::newRow("resize, undone, redone") << "zur";
    QTest::newRow("pastes and undo in turn") << "pupupuu";
}

void TestPackedHistory::afterwidepaste()
{
    QFETCH(QString, steps);
    MapEngine map = widemap();
    UndoManager history;
    history.init(map);
    QStringList texts = {reference(map)};
    int at = 0;
    // The text is made before the snapshot, so that the next step comes
    // right after it, while the worker still holds the pieces.
    const auto saved = [&] {
        texts = texts.mid(0, at + 1);
        texts.append(reference(map));
        at = texts.size() - 1;
        history.save(map);
    };
    widepaste(map, 0);
    saved();
    int pastes = 1;
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'u':
            QVERIFY(history.undo(map));
            --at;
            break;
        case 'r':
            QVERIFY(history.redo(map));
            ++at;
            break;
        case 'p':
            widepaste(map, pastes++);
            saved();
            continue;
        case 'e':
            map.growwall(200, 150, 204, 154, false, true);
            saved();
            continue;
        case 'z':
            QVERIFY(map.changesize(1, 0, 1, 0));
            saved();
            continue;
        }
        QCOMPARE(joined(history), texts.at(at).toUtf8());
        QCOMPARE(reference(map), texts.at(at));
    }
    QCOMPARE(joined(history), texts.at(at).toUtf8());
    // The string form reads every snapshot back, oldest to newest.
    while (history.canundo())
        history.undo();
    QCOMPARE(history.undo(), texts.first());
    for (int i = 1; i < texts.size(); ++i)
        QCOMPARE(history.redo(), texts.at(i));
}

// The size of the history asked while the worker may still compress the
// pasted-over pieces is the size once it has: their plain texts, which they
// are about to drop, are not counted.
void TestPackedHistory::bytesheldafterwidepaste()
{
    MapEngine map = widemap();
    UndoManager history;
    history.init(map);
    widepaste(map, 0);
    history.save(map);
    const qint64 right = history.bytesheld();
    // Long enough for any worker to be done: no time is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QCOMPARE(history.bytesheld(), right);
}

QTEST_GUILESS_MAIN(TestPackedHistory)
#include "tst_packedhistory.moc"
