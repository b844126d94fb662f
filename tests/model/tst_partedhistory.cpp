#include "mapengine.h"
#include "mapregion.h"
#include "mapreader.h"
#include "mapwriter.h"
#include "randommaps.h"
#include "undomanager.h"

#include <QtTest>

#include <thread>

#include <functional>

// Snapshots of a map made and gone back to piece by piece: only the rows and
// runs of notes an edit touched are written, only those that differ are
// read back. The emitter and the general reader (over LibYAML) are the
// judges: after every step the history's current text is the emitter's text
// of the map, and the map is what the reader makes of that text.
class TestPartedHistory : public QObject
{
    Q_OBJECT

private slots:
    void randomsequences_data();
    void randomsequences();
    void editsharespieces();
    void widerowsshareparts();
    void runsfollowtheirnotes();
    void runsrewritten_data();
    void runsrewritten();
    void changesoutsidethehistory();
    void openedfile();
    void resizesequences_data();
    void resizesequences();
    void resizekeepsrowpieces_data();
    void resizekeepsrowpieces();
    void columnskeeprowpieces();
    void snapshottextstands();
};

namespace {

// Texts the direct writer leaves to the emitter, beside the usual ones.
QString anytext(QRandomGenerator &rng)
{
    switch (rng.bounded(12)) {
    case 0:
        return QStringLiteral("tab\there");
    case 1:
        return QStringLiteral("鍵😀");
    case 2:
        return QString();
    default:
        return randommaps::randomtext(rng);
    }
}

// A map with walls on about a third of the edges and a note in about one
// cell in every, some outside the grid.
MapEngine notedmap(QRandomGenerator &rng, int width, int height, int every)
{
    MapEngine map(width, height, 1, -1, 0, height - 1);
    for (int y = 0; y <= height; ++y)
        for (int x = 0; x <= width; ++x)
            for (const QChar d : {QChar('h'), QChar('v')})
                if (rng.bounded(3) == 0)
                    map.setdata(x, y, d, rng.bounded(10));
    for (int y = -1; y <= height; ++y)
        for (int x = -1; x <= width; ++x)
            if (rng.bounded(every) == 0)
                map.setmark(x, y, randommaps::randomtext(rng) + QLatin1Char('m'));
    return map;
}

void randomedit(QRandomGenerator &rng, MapEngine &map)
{
    const int x = rng.bounded(-1, map.width() + 1);
    const int y = rng.bounded(-1, map.height() + 1);
    switch (rng.bounded(18)) {
    case 0:
    case 1:
    case 2:
        map.setdata(x, y, rng.bounded(2) ? QLatin1Char('h') : QLatin1Char('v'), rng.bounded(10));
        break;
    case 3:
    case 4:
    case 5: {
        const int x2 = std::min(map.width() - 1, std::max(0, x + rng.bounded(-4, 5)));
        const int y2 = std::min(map.height() - 1, std::max(0, y + rng.bounded(-4, 5)));
        map.growwall(std::max(0, std::min(x, map.width() - 1)),
                     std::max(0, std::min(y, map.height() - 1)), x2, y2, rng.bounded(4) == 0,
                     rng.bounded(2));
        break;
    }
    case 6:
    case 7:
        map.setmark(x, y, anytext(rng));
        break;
    case 8:
        map.setdetail(x, y, anytext(rng) + QLatin1Char('\n') + anytext(rng));
        break;
    case 9:
        map.setforecolor(x, y, randommaps::randomcolor(rng));
        break;
    case 10:
        // A note that carries nothing any more leaves the document.
        map.setnote(x, y, Note());
        break;
    case 11:
        map.fillbackcolor(x, y, x + rng.bounded(3), y + rng.bounded(3),
                          rng.bounded(3) ? randommaps::randomcolor(rng) : QString());
        break;
    case 12:
        if (rng.bounded(4) == 0)
            map.rebase(rng.bounded(2) ? 1 : -1, rng.bounded(2) ? 1 : -1, rng.bounded(-50, 50),
                       rng.bounded(-50, 50));
        break;
    case 13: {
        if (rng.bounded(3) != 0)
            break;
        const int rows = rng.bounded(-2, 3);
        const int columns = rng.bounded(-2, 3);
        const bool top = rng.bounded(2);
        const bool left = rng.bounded(2);
        map.changesize(top ? rows : 0, top ? 0 : rows, left ? columns : 0, left ? 0 : columns);
        break;
    }
    case 14: {
        // One side only, which keeps the pieces of the rows that stay.
        const int by = rng.bounded(-2, 3);
        const int side = rng.bounded(4);
        map.changesize(side == 0 ? by : 0, side == 1 ? by : 0, side == 2 ? by : 0,
                       side == 3 ? by : 0);
        break;
    }
    case 15:
        // Every note of an area cleared: runs lose their first notes.
        for (int cy = y; cy < y + 6; ++cy)
            for (int cx = x; cx < x + 40; ++cx)
                map.setnote(cx, cy, Note());
        break;
    case 16: {
        // A region of the map pasted elsewhere: runs over many columns in
        // which some notes change and the others stay.
        const QRect from(rng.bounded(map.width()), rng.bounded(map.height()), 1 + rng.bounded(40),
                         1 + rng.bounded(40));
        if (const auto region = MapRegion::extract(map, from))
            MapRegion::paste(map, *region,
                             QPoint(rng.bounded(map.width()), rng.bounded(map.height())));
        break;
    }
    default: {
        // Many notes at once, as a fill over a large area does.
        const Note note{QStringLiteral("f"), QString(), QStringLiteral("#000000"), QString()};
        for (int i = 0; i < 50; ++i)
            map.setnote(rng.bounded(map.width()), rng.bounded(map.height()), note);
        break;
    }
    }
}

QString reference(const MapEngine &map)
{
    return MapWriter::libyamlsavestring(map);
}

QByteArray joined(UndoManager &history)
{
    return history.currentpieces().toList().join();
}

// The walls a document carries: the grid's last column has no horizontal
// wall, its last row no vertical one.
bool samewalls(const MapEngine &a, const MapEngine &b)
{
    for (int y = 0; y <= a.height(); ++y) {
        for (int x = 0; x <= a.width(); ++x) {
            if ((x < a.width() &&
                 a.getdata(x, y, QLatin1Char('h')) != b.getdata(x, y, QLatin1Char('h'))) ||
                (y < a.height() &&
                 a.getdata(x, y, QLatin1Char('v')) != b.getdata(x, y, QLatin1Char('v'))))
                return false;
        }
    }
    return true;
}

// map holds exactly what the reader makes of text.
bool holds(const MapEngine &map, const QString &text)
{
    MapEngine read(1, 1, 1, 1, 0, 0);
    if (!MapReader::loadfromstringgeneral(text, read))
        return false;
    QHash<QString, Note> written;
    // By the cells' own keys: the table's may stand shifted after a resize.
    for (auto it = map.notes().cbegin(); it != map.notes().cend(); ++it) {
        const auto cell = map.notecell(it.key());
        if (cell && it.value().written())
            written.insert(MapEngine::coodtokey(cell->x(), cell->y()), it.value());
    }
    return map.width() == read.width() && map.height() == read.height() &&
           map.signx() == read.signx() && map.signy() == read.signy() &&
           map.offsetx() == read.offsetx() && map.offsety() == read.offsety() &&
           samewalls(map, read) && written == read.notes();
}

// Undo from the last of texts to the first, then Redo to the last: every
// snapshot is its text, and the map what the reader makes of it.
void backandforth(UndoManager &history, MapEngine &map, const QStringList &texts)
{
    for (int at = texts.size() - 2; at >= 0; --at) {
        QVERIFY(history.undo(map));
        QCOMPARE(joined(history), texts.at(at).toUtf8());
        QVERIFY2(holds(map, texts.at(at)), qPrintable(QStringLiteral("undo to %1").arg(at)));
    }
    for (int at = 1; at < texts.size(); ++at) {
        QVERIFY(history.redo(map));
        QCOMPARE(joined(history), texts.at(at).toUtf8());
        QVERIFY2(holds(map, texts.at(at)), qPrintable(QStringLiteral("redo to %1").arg(at)));
    }
}

} // namespace

void TestPartedHistory::randomsequences_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("steps");
    // The current snapshot's runs of notes held compressed, and its pieces of
    // a file's bytes copied, as on the largest maps.
    QTest::addColumn<bool>("compressed");
    // Several grid rows to a piece, thousands of notes in dozens of runs.
    QTest::newRow("200x150") << 200 << 150 << 8 << 400 << false;
    QTest::newRow("200x150 compressed") << 200 << 150 << 8 << 400 << true;
    // One grid row to a piece.
    QTest::newRow("4100x4") << 4100 << 4 << 30 << 200 << false;
    // Fewer notes than make a second run, and none at all.
    QTest::newRow("30x30") << 30 << 30 << 10 << 300 << false;
    QTest::newRow("12x5 bare") << 12 << 5 << 1000000 << 300 << false;
    // Rows cut into segments, and a width on either side of where rows
    // begin to be cut, which resizing crosses.
    QTest::newRow("2100x5") << 2100 << 5 << 40 << 200 << false;
    QTest::newRow("2100x5 compressed") << 2100 << 5 << 40 << 200 << true;
    QTest::newRow("1022x4") << 1022 << 4 << 30 << 300 << false;
}

void TestPartedHistory::randomsequences()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, every);
    QFETCH(int, steps);
    QFETCH(bool, compressed);
    QRandomGenerator rng(quint32(width * 7919 + height));
    MapEngine map = notedmap(rng, width, height, every);
    UndoManager history;
    if (compressed)
        history.setcoolbytes(0);
    history.init(map);
    // The texts of the snapshots in the history's slots, and the current one.
    QStringList texts = {reference(map)};
    int at = 0;
    QCOMPARE(joined(history), texts.at(at).toUtf8());
    for (int step = 0; step < steps; ++step) {
        const int what = rng.bounded(10);
        if (what < 6) {
            const int edits = 1 + rng.bounded(3);
            for (int i = 0; i < edits; ++i)
                randomedit(rng, map);
            history.save(map);
            texts = texts.mid(0, at + 1);
            texts.append(reference(map));
            if (texts.size() > UndoManager::MAX_UNDO_COUNT)
                texts.removeFirst();
            at = texts.size() - 1;
        } else {
            // An edit not recorded yet is dropped by going back or forth.
            if (rng.bounded(8) == 0)
                randomedit(rng, map);
            const bool back = what < 8;
            const bool can = back ? at > 0 : at + 1 < texts.size();
            QString error;
            const bool done = back ? history.undo(map, &error) : history.redo(map, &error);
            QCOMPARE(done, can);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            if (!done)
                continue;
            at += back ? -1 : 1;
        }
        QCOMPARE(history.canundo(), at > 0);
        QCOMPARE(history.canredo(), at + 1 < texts.size());
        const QByteArray expected = texts.at(at).toUtf8();
        QCOMPARE(joined(history), expected);
        if (what >= 6)
            QVERIFY2(holds(map, texts.at(at)), qPrintable(QStringLiteral("step %1").arg(step)));
    }
    // The same text always cuts into the same pieces, however it was made:
    // a file opened shares every piece with the snapshots of its map.
    UndoManager fresh;
    if (compressed)
        fresh.setcoolbytes(0);
    fresh.initutf8(texts.at(at).toUtf8());
    QCOMPARE(fresh.currentpieces(), history.currentpieces());
    // The string form of the history agrees.
    QCOMPARE(history.undo(), at > 0 ? texts.at(at - 1) : texts.at(at));
}

// An edit on a large map adds to the history about what it touched, and its
// Undo puts back the very rows and notes.
void TestPartedHistory::editsharespieces()
{
    QRandomGenerator rng(5);
    MapEngine map = notedmap(rng, 600, 400, 10);
    UndoManager history;
    history.init(map);
    const QString before = reference(map);
    const qint64 held = history.bytesheld();
    map.growwall(300, 200, 304, 204, false, true);
    map.setmark(17, 33, QStringLiteral("new"));
    history.save(map);
    // Two grid rows a piece of about 16 kB: a few of them and one run of
    // notes, not the 3 MB text again.
    QVERIFY2(history.bytesheld() - held < 200000,
             qPrintable(QString::number(history.bytesheld() - held)));
    QVERIFY(history.undo(map));
    QCOMPARE(reference(map), before);
    QVERIFY(holds(map, before));
}

// On a map whose rows are many kilobytes long, an edit of a few cells costs
// the history the parts of the rows around them, and its Undo and Redo put
// back exactly those walls.
void TestPartedHistory::widerowsshareparts()
{
    QRandomGenerator rng(21);
    MapEngine map = notedmap(rng, 8000, 8, 400);
    UndoManager history;
    history.init(map);
    const QString before = reference(map);
    const qint64 held = history.bytesheld();
    // Twelve map rows of about 16 kB each are touched, a few cells of each.
    map.growwall(5000, 1, 5004, 5, false, true);
    history.save(map);
    const QString after = reference(map);
    QCOMPARE(joined(history), after.toUtf8());
    // What the history gains is what it replaced, compressed: the parts of
    // the rows around the cells, not the twelve rows whole (about 45 kB).
    QVERIFY2(history.bytesheld() - held < 20000,
             qPrintable(QString::number(history.bytesheld() - held)));
    QVERIFY(history.undo(map));
    QCOMPARE(reference(map), before);
    QVERIFY(holds(map, before));
    QVERIFY(history.redo(map));
    QCOMPARE(reference(map), after);
    QVERIFY(holds(map, after));
}

// The notes that begin runs come and go: the runs the snapshots are made of
// are still those a history started from the same text cuts, so that a file
// opened shares every piece with them.
void TestPartedHistory::runsfollowtheirnotes()
{
    MapEngine map(200, 150, 1, -1, 0, 149);
    for (int y = 0; y < 150; y += 2)
        for (int x = 0; x < 200; x += 3)
            map.setmark(x, y, QStringLiteral("m"));
    UndoManager history;
    history.init(map);
    QVector<QPoint> starts;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            if (DocumentPieces::viewkey(map, MapEngine::coodtokey(x, y))->startspiece())
                starts.append(QPoint(x, y));
    QVERIFY(starts.size() > 4);
    const auto samecut = [&] {
        UndoManager fresh;
        fresh.initutf8(joined(history));
        return fresh.currentpieces() == history.currentpieces();
    };
    QStringList texts = {reference(map)};
    for (int i = 0; i < 4; ++i) {
        const QPoint cell = starts.at(i);
        // The first note of a run goes, or a note that begins one comes.
        map.setnote(cell.x(), cell.y(),
                    map.findnote(cell.x(), cell.y()) ? Note() : Note{QStringLiteral("s")});
        history.save(map);
        texts.append(reference(map));
        QCOMPARE(joined(history), texts.last().toUtf8());
        QVERIFY(samecut());
    }
    for (int i = texts.size() - 2; i >= 0; --i) {
        QVERIFY(history.undo(map));
        QCOMPARE(reference(map), texts.at(i));
        QVERIFY(samecut());
    }
}

namespace {

using Edit = std::function<void(MapEngine &)>;

// A cell holding a note whose view key begins a run, the n-th such.
QPoint runstart(const MapEngine &map, int n)
{
    QVector<QPoint> starts;
    for (auto it = map.notes().cbegin(); it != map.notes().cend(); ++it) {
        const auto cell = MapEngine::keytocood(it.key());
        if (cell && it.value().written() && DocumentPieces::viewkey(map, it.key())->startspiece())
            starts.append(*cell);
    }
    std::sort(starts.begin(), starts.end(), [](const QPoint &a, const QPoint &b) {
        return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y();
    });
    return starts.at(n % starts.size());
}

} // namespace

Q_DECLARE_METATYPE(Edit)

void TestPartedHistory::runsrewritten_data()
{
    QTest::addColumn<Edit>("edit");
    const Note plain{QStringLiteral("p"), QString(), QStringLiteral("#000000"), QString()};
    const Note emitted{QStringLiteral("tab\there"), QStringLiteral("鍵😀"),
                       QStringLiteral("#000000"), QString()};
    QTest::newRow("one note changed") << Edit([=](MapEngine &m) { m.setnote(50, 40, plain); });
    QTest::newRow("notes added in a column") << Edit([=](MapEngine &m) {
        for (int y = 0; y < 150; y += 7)
            m.setnote(61, y, plain);
    });
    QTest::newRow("notes removed") << Edit([](MapEngine &m) {
        for (int y = 0; y < 150; y += 5)
            m.removenote(70, y);
    });
    QTest::newRow("note left with nothing written")
        << Edit([](MapEngine &m) { m.setnote(80, 20, Note()); });
    QTest::newRow("first note of a run removed") << Edit([](MapEngine &m) {
        const QPoint cell = runstart(m, 3);
        m.removenote(cell.x(), cell.y());
    });
    QTest::newRow("first notes of two runs removed") << Edit([](MapEngine &m) {
        for (int n : {5, 6}) {
            const QPoint cell = runstart(m, n);
            m.removenote(cell.x(), cell.y());
        }
    });
    QTest::newRow("first note of the first run removed") << Edit([](MapEngine &m) {
        for (int y = -1; y <= 150; ++y)
            m.removenote(-1, y);
    });
    QTest::newRow("a note that begins a run added") << Edit([=](MapEngine &m) {
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 150; ++y)
                if (!m.findnote(x, y) &&
                    DocumentPieces::viewkey(m, MapEngine::coodtokey(x, y))->startspiece()) {
                    m.setnote(x, y, plain);
                    return;
                }
    });
    QTest::newRow("every note of a column range removed")
        << Edit([](MapEngine &m) { MapRegion::clear(m, QRect(90, 0, 12, 150)); });
    QTest::newRow("text left to the emitter set")
        << Edit([=](MapEngine &m) { m.setnote(33, 33, emitted); });
    QTest::newRow("note beside texts left to the emitter") << Edit([=](MapEngine &m) {
        m.setnote(40, 41, plain);
        m.setnote(40, 43, plain);
    });
    QTest::newRow("region pasted over many runs") << Edit([](MapEngine &m) {
        const auto region = MapRegion::extract(m, QRect(10, 10, 60, 50));
        MapRegion::paste(m, *region, QPoint(100, 70));
    });
}

// Runs written again from the runs they replace, the notes that did not
// change copied: the text is still the emitter's, the runs cut where a text
// read from a file cuts, and Undo and Redo put back the very notes.
void TestPartedHistory::runsrewritten()
{
    QFETCH(Edit, edit);
    QRandomGenerator rng(31);
    MapEngine map = notedmap(rng, 200, 150, 3);
    // Texts the direct writer leaves to the emitter, in many runs.
    for (int x = 0; x < 200; x += 5)
        for (int y = 1; y < 150; y += 6)
            map.setdetail(x, y, anytext(rng) + QLatin1Char('\t'));
    UndoManager history;
    history.init(map);
    // A first edit, so that the runs the second rewrites are themselves
    // rewritten ones.
    map.setmark(120, 3, QStringLiteral("first"));
    history.save(map);
    const QString before = reference(map);
    QCOMPARE(joined(history), before.toUtf8());
    edit(map);
    history.save(map);
    const QString after = reference(map);
    QCOMPARE(joined(history), after.toUtf8());
    UndoManager fresh;
    fresh.initutf8(after.toUtf8());
    QCOMPARE(fresh.currentpieces(), history.currentpieces());
    QVERIFY(history.undo(map));
    QCOMPARE(reference(map), before);
    QVERIFY(holds(map, before));
    QVERIFY(history.redo(map));
    QCOMPARE(reference(map), after);
    QVERIFY(holds(map, after));
    // An edit after the Redo rewrites the runs the Redo read back.
    map.setmark(50, 41, QStringLiteral("next"));
    history.save(map);
    QCOMPARE(joined(history), reference(map).toUtf8());
}

// A map changed without a snapshot, or another map, is read back whole: the
// history cannot tell what it holds.
void TestPartedHistory::changesoutsidethehistory()
{
    QRandomGenerator rng(9);
    MapEngine map = notedmap(rng, 120, 90, 6);
    UndoManager history;
    history.init(map);
    const QString first = reference(map);
    map.setdata(3, 3, QLatin1Char('h'), 5);
    history.save(map);
    const QString second = reference(map);
    // Walls and notes set after the last snapshot.
    map.growwall(10, 10, 20, 20, false, true);
    map.setmark(5, 5, QStringLiteral("unsaved"));
    QVERIFY(history.undo(map));
    QCOMPARE(reference(map), first);
    // Another map with the same content at first, then edited.
    MapEngine other = map;
    other.setdata(0, 0, QLatin1Char('v'), 2);
    QVERIFY(history.redo(other));
    QCOMPARE(reference(other), second);
    QVERIFY(holds(other, second));
    // A text given as a string breaks the chain too.
    history.save(MapWriter::savestring(map));
    other.setdata(1, 1, QLatin1Char('h'), 3);
    history.save(other);
    QCOMPARE(joined(history), reference(other).toUtf8());
    QVERIFY(history.undo(other));
    QCOMPARE(reference(other), reference(map));
}

// A file in the writer's form starts the history from its bytes; the first
// edit shares every piece it did not touch with them.
void TestPartedHistory::openedfile()
{
    QRandomGenerator rng(13);
    MapEngine made = notedmap(rng, 300, 200, 7);
    const QByteArray bytes = reference(made).toUtf8();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.karvelo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    MapEngine map(1, 1, 1, 1, 0, 0);
    QByteArray writertext;
    QVERIFY(map.load(path, nullptr, &writertext));
    QCOMPARE(writertext, bytes);
    UndoManager history;
    history.initutf8(writertext, map);
    map.growwall(0, 0, 4, 4, false, true);
    map.setdetail(-1, -1, QStringLiteral("corner"));
    const qint64 held = history.bytesheld();
    history.save(map);
    QCOMPARE(joined(history), reference(map).toUtf8());
    QVERIFY2(history.bytesheld() - held < 100000,
             qPrintable(QString::number(history.bytesheld() - held)));
    QVERIFY(history.undo(map));
    QCOMPARE(reference(map).toUtf8(), bytes);
    QVERIFY(history.redo(map));
    QCOMPARE(joined(history), reference(map).toUtf8());
}

QTEST_GUILESS_MAIN(TestPartedHistory)
void TestPartedHistory::resizesequences_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("segmented rows") << 2100;
    QTest::newRow("several rows to a piece") << 300;
}

// Rows added and removed at the top and the bottom among other edits, with
// Undo and Redo back and forth over them: the history puts the rows kept
// back by a resize and reads only the others, and every state is the
// emitter's text and what the reader makes of it.
void TestPartedHistory::resizesequences()
{
    QFETCH(int, width);
    QRandomGenerator rng{quint32(width)};
    MapEngine map = notedmap(rng, width, 12, 30);
    UndoManager history;
    history.init(map);
    QStringList texts = {reference(map)};
    int at = 0;
    for (int step = 0; step < 300; ++step) {
        const int what = rng.bounded(10);
        if (what < 4) {
            const int by = rng.bounded(-3, 4);
            if (rng.bounded(2))
                map.changesize(by, 0, 0, 0);
            else
                map.changesize(0, by, 0, 0);
            // Walls drawn after it, in rows the resize moved.
            const int y = rng.bounded(map.height());
            map.growwall(rng.bounded(map.width() - 3), y, 0, std::min(y + 2, map.height() - 1),
                         false, true);
            randomedit(rng, map);
            history.save(map);
            texts = texts.mid(0, at + 1);
            texts.append(reference(map));
            at = texts.size() - 1;
        } else {
            const bool back = what < 7;
            const bool can = back ? at > 0 : at + 1 < texts.size();
            QCOMPARE(back ? history.undo(map) : history.redo(map), can);
            if (!can)
                continue;
            at += back ? -1 : 1;
        }
        QCOMPARE(joined(history), texts.at(at).toUtf8());
        QVERIFY2(holds(map, texts.at(at)), qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

void TestPartedHistory::resizekeepsrowpieces_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // Rows cut into segments (a unit a grid row) and several grid rows to a piece.
    for (int width : {2100, 200}) {
        const QByteArray w = QByteArray::number(width);
        QTest::newRow((w + " top +3").constData()) << width << 3 << 0 << 0 << 0;
        QTest::newRow((w + " top -2").constData()) << width << -2 << 0 << 0 << 0;
        QTest::newRow((w + " bottom +1").constData()) << width << 0 << 1 << 0 << 0;
        QTest::newRow((w + " bottom -4").constData()) << width << 0 << -4 << 0 << 0;
        QTest::newRow((w + " left +1").constData()) << width << 0 << 0 << 1 << 0;
        QTest::newRow((w + " right -1").constData()) << width << 0 << 0 << 0 << -1;
        QTest::newRow((w + " left -3").constData()) << width << 0 << 0 << -3 << 0;
        QTest::newRow((w + " right +2").constData()) << width << 0 << 0 << 0 << 2;
    }
}

// A resize, the edits after it and their Undo and Redo: every snapshot is
// the emitter's text, and the map what the reader makes of it, also when the
// history keeps the pieces of the rows the resize did not touch and the
// notes stand under keys shifted from their cells.
void TestPartedHistory::resizekeepsrowpieces()
{
    QFETCH(int, width);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QRandomGenerator rng(quint32(width + 31 * top + 7 * bottom));
    MapEngine map = notedmap(rng, width, 40, 25);
    map.setdata(width / 2, 39, QLatin1Char('v'), 3); // a wall on the last row's vertical edges
    UndoManager history;
    history.init(map);
    QStringList texts = {reference(map)};
    QVERIFY(map.changesize(top, bottom, left, right));
    history.save(map);
    texts << reference(map);
    QCOMPARE(joined(history), texts.last().toUtf8());
    // Walls and notes set next, on the rows at either end and in between.
    for (int y : {0, map.height() / 2, map.height() - 1}) {
        map.growwall(1, y, 6, y, false, true);
        map.setmark(width / 3, y, QStringLiteral("階%1").arg(y));
        map.setnote(2, y, Note());
        history.save(map);
        texts << reference(map);
        QCOMPARE(joined(history), texts.last().toUtf8());
    }
    backandforth(history, map, texts);
    if (QTest::currentTestFailed())
        return;
    // The pieces are those a history started from the same text cuts.
    UndoManager fresh;
    fresh.initutf8(texts.last().toUtf8());
    QCOMPARE(fresh.currentpieces(), history.currentpieces());
}

// Columns added and removed in turn on a map whose rows are cut into
// segments: each snapshot keeps every row's pieces, which cost the history
// nothing again (the text is 250 kB), and going back and forth over them, with walls set in
// between, gives every text and map again.
void TestPartedHistory::columnskeeprowpieces()
{
    QRandomGenerator rng(12);
    MapEngine map = notedmap(rng, 2100, 30, 1000000);
    UndoManager history;
    history.init(map);
    QStringList texts = {reference(map)};
    const QVector<QPoint> columns = {{1, 0}, {0, -2}, {-1, 0}, {0, 3}, {2, 0}, {0, -1}};
    for (const QPoint &by : columns) {
        const qint64 held = history.bytesheld();
        QVERIFY(map.changesize(0, 0, by.x(), by.y()));
        history.save(map);
        QVERIFY2(history.bytesheld() - held < texts.last().size() / 16,
                 qPrintable(QString::number(history.bytesheld() - held)));
        texts << reference(map);
        QCOMPARE(joined(history), texts.last().toUtf8());
        // A wall in a row whose pieces are framed gives it its own.
        map.growwall(by.x() + 3, 7, by.x() + 9, 9, false, true);
        history.save(map);
        texts << reference(map);
        QCOMPARE(joined(history), texts.last().toUtf8());
    }
    backandforth(history, map, texts);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(joined(history), texts.last().toUtf8());
    QCOMPARE(history.undo(), texts.at(texts.size() - 2));
}

// The text of a snapshot taken for a recovery copy, whose framed rows and
// compressed runs are made later on another thread, is that snapshot's text
// whatever the history did meanwhile.
void TestPartedHistory::snapshottextstands()
{
    QRandomGenerator rng(21);
    MapEngine map = notedmap(rng, 2100, 12, 20);
    UndoManager history;
    history.setcoolbytes(0);
    history.init(map);
    QVERIFY(map.changesize(0, 0, 2, 0));
    history.save(map);
    map.setmark(30, 4, QStringLiteral("x"));
    history.save(map);
    const QByteArray expected = reference(map).toUtf8();
    // Once the history's workers are done its runs are held compressed.
    history.bytesheld();
    QVector<QByteArray> owners;
    const SnapshotText text = history.currentsnapshot(&owners);
    // The history goes on: its rows get their own pieces, the snapshot goes.
    for (int i = 0; i < 5; ++i) {
        map.growwall(i * 400, 2, i * 400 + 3, 10, false, true);
        map.setmark(i * 300, 3, QStringLiteral("y"));
        history.save(map);
    }
    QVERIFY(map.changesize(0, 0, 0, -3));
    history.save(map);
    QVERIFY(history.undo(map));
    history.clear();
    QByteArray joined;
    std::thread worker([&] { joined = text.pieces().toList().join(); });
    worker.join();
    QCOMPARE(joined, expected);
}

#include "tst_partedhistory.moc"
