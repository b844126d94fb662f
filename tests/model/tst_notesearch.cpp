/*
 * Checks the note search at three levels: whether a NoteQuery matches a mark and detail and where
 * its words lie, which hits NoteSearch gives for one map and in what order, and how DungeonSearch
 * runs a query over several floors. The first level is table-driven, the second calls the search
 * directly and compares the hits as text. The third goes through runsearch, which collects signals
 * until the finished signal arrives, so it needs a running event loop. Floors reach DungeonSearch
 * as targets, with either notes taken from a map in memory or just a path to read.
 */
#include "dungeonsearch.h"
#include "mapengine.h"
#include "notequery.h"
#include "notesearch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Span = NoteQuery::Span;
using Spans = QVector<Span>;
// The spans column passes through addColumn and QFETCH, which keep their values by meta-type, so
// the alias is declared here, ahead of the first test that uses it.
Q_DECLARE_METATYPE(Spans)

class TestNoteSearch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the _data slot fills the table first, then the slot of the
    // same name without the suffix runs once for each row.
    void matching_data();
    void matching();
    void spans_data();
    void spans();
    void readingorder();
    void matchinglineandbounds();
    void emptyquerylistseverynote();
    void floorsinmemoryandondisk();
    void changedfileisreadagain();
    void newerqueryreplacesolder();
};

namespace {

// Shifts each character by 0xFEE0, so 'K' (0x4B) becomes U+FF2B. The space needs its own case: the
// shift would give U+FF00, while the full-width space is U+3000. The input must be plain printable
// ASCII.
QString fw(const char *ascii)
{
    // The full-width form of an ASCII text.
    QString out;
    for (const char *p = ascii; *p; ++p)
        out += *p == ' ' ? QChar(0x3000) : QChar(char16_t(*p + 0xFEE0));
    return out;
}

// hits as "(viewx, viewy) mark | line" lines, for comparisons that read well.
QStringList lines(const QVector<NoteSearch::Hit> &hits)
{
    QStringList out;
    // Mark and line go in with one arg call, so a text such as "%4" inside a mark is not taken for
    // a place to fill. An empty line leaves the trailing "| " in the expected strings.
    for (const auto &h : hits)
        out << QStringLiteral("(%1, %2) %3 | %4").arg(h.viewx).arg(h.viewy).arg(h.mark, h.line);
    return out;
}

// Prints the reason of a failed save, since the QVERIFY around the call would show no more than
// that it returned false.
bool savemap(MapEngine &map, const QString &path)
{
    QString error;
    const bool ok = map.save(path, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// Runs one search to its end; the hits by target id.
struct Outcome
{
    QMap<int, QVector<NoteSearch::Hit>> found;
    // The reason given for each floor that could not be searched, by target id.
    QMap<int, QString> failed;
    // Stays false when no finished signal comes within the ten seconds runsearch waits.
    bool finished = false;
};

// Connects before it starts the search, so that no signal is missed. The lambdas write into the
// local out, which is why both connections are cut before returning: the same search object may
// run again later, when this out is gone.
Outcome runsearch(DungeonSearch &search, const QString &query,
                  const QVector<NoteSearchWorker::Target> &targets)
{
    Outcome out;
    QMetaObject::Connection a = QObject::connect(
        &search, &DungeonSearch::found,
        [&](int id, const QVector<NoteSearch::Hit> &hits) { out.found.insert(id, hits); });
    QMetaObject::Connection b =
        QObject::connect(&search, &DungeonSearch::failed,
                         [&](int id, const QString &r) { out.failed.insert(id, r); });
    QSignalSpy done(&search, &DungeonSearch::finished);
    search.start(query, targets);
    // wait counts just the signals that arrive while it runs, so this relies on finished being
    // emitted after start has returned.
    out.finished = done.wait(10000);
    QObject::disconnect(a);
    QObject::disconnect(b);
    return out;
}

} // namespace

void TestNoteSearch::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("matches");
    const QString ga = QStringLiteral("ガ");
    const QString halfga = QStringLiteral("ｶﾞ");
    // The plain kana followed by U+3099, the combining voiced mark: two code units that show as
    // the single letter in ga.
    const QString combinedga = QStringLiteral("カ") + QChar(0x3099);
    QTest::newRow("case") << "key"
                          << ""
                          << "Silver KEY" << true;
    QTest::newRow("case, query upper") << "KEY"
                                       << ""
                                       << "silver key" << true;
    QTest::newRow("full-width text") << "key"
                                     << "" << fw("Silver KEY") << true;
    QTest::newRow("full-width query") << fw("KEY") << ""
                                      << "a key" << true;
    QTest::newRow("full-width digits") << fw("100") << ""
                                       << "100 G" << true;
    QTest::newRow("digits against full-width") << "12" << fw("12") << "" << true;
    QTest::newRow("half-width katakana")
        << QStringLiteral("カギ") << "" << QStringLiteral("ｶｷﾞ") << true;
    QTest::newRow("half-width voiced query") << halfga << "" << ga << true;
    QTest::newRow("voiced against half-width") << ga << "" << halfga << true;
    QTest::newRow("combining voiced mark") << ga << "" << combinedga << true;
    QTest::newRow("semi-voiced") << QStringLiteral("パ") << "" << QStringLiteral("ﾊﾟ") << true;
    // This row and the next guard against folding too far: a voiced kana split into base and mark
    // would contain the plain one, yet the two must stay different letters.
    QTest::newRow("voiced is not plain") << QStringLiteral("カ") << "" << ga << false;
    QTest::newRow("plain is not voiced") << ga << "" << QStringLiteral("カ") << false;
    // The words may be spread over both fields, here "key" in the mark and "silver" in the detail.
    // The double space in the query must not yield an empty word.
    QTest::newRow("all words, mark and detail") << "silver  key"
                                                << "key"
                                                << "silver" << true;
    QTest::newRow("ideographic space between words")
        << QStringLiteral("銀\u3000鍵") << "" << QStringLiteral("鍵は銀") << true;
    QTest::newRow("one word missing") << "silver key gold"
                                      << "key"
                                      << "silver" << false;
    // The words are looked for separately, so neither their order nor the whitespace between them
    // in the text matters.
    QTest::newRow("run of spaces in the text") << "a b"
                                               << ""
                                               << "b \t\n a" << true;
    QTest::newRow("word on the last line")
        << "fountain"
        << "" << QString(QStringLiteral("x\n").repeated(5000) + "the Fountain") << true;
    // Lines are not joined for matching: "a" at the end of one and "b" at the start of the next do
    // not make "ab".
    QTest::newRow("word does not span a line break") << "ab"
                                                     << ""
                                                     << "a\nb" << false;
    QTest::newRow("nothing") << "stairs"
                             << "St"
                             << "down" << false;
}

void TestNoteSearch::matching()
{
    QFETCH(QString, query);
    QFETCH(QString, mark);
    QFETCH(QString, detail);
    QFETCH(bool, matches);
    QCOMPARE(NoteQuery(query).matches(mark, detail), matches);
}

// A span is a start and a length in UTF-16 units of the text as given, not of any folded form of
// it, so that it can be used to mark the shown text.
void TestNoteSearch::spans_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Spans>("spans");
    QTest::newRow("plain") << "key"
                           << "a Key here" << Spans{{2, 3}};
    QTest::newRow("twice") << "a"
                           << "banana" << Spans{{1, 1}, {3, 1}, {5, 1}};
    // "ab" covers units 1 and 2, "cd" units 3 and 4; as they touch, one span {1, 4} is expected
    // instead of two.
    QTest::newRow("two words touching join") << "ab cd"
                                             << "xabcdx" << Spans{{1, 4}};
    // Each half-width voiced kana is a letter plus a mark. The query is one unit long, but its
    // match takes units 2 and 3 of the text.
    QTest::newRow("voiced kana takes two units")
        << QStringLiteral("ギ") << QStringLiteral("ｶﾞｷﾞ") << Spans{{2, 2}};
    QTest::newRow("full-width") << "b" << fw("ABC") << Spans{{1, 1}};
    // Four spaces stand between the letters, so x is at 5. A position counted after squeezing the
    // run to one space would be 2.
    QTest::newRow("after a run of spaces") << "x"
                                           << "a    x" << Spans{{5, 1}};
    // The emoji is a surrogate pair and takes units 0 and 1, which puts k at 2.
    QTest::newRow("beyond the basic plane") << "k" << QStringLiteral("😀k") << Spans{{2, 1}};
    QTest::newRow("none") << "z"
                          << "abc" << Spans{};
}

void TestNoteSearch::spans()
{
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(Spans, spans);
    QCOMPARE(NoteQuery(query).spans(text), spans);
}

void TestNoteSearch::readingorder()
{
    // View y grows upward here: the top row has the largest view y.
    MapEngine map(10, 10, 1, -1, 0, 9);
    // Marks are set out of order on purpose. With view y = 9 - y, cell (9, 0) shows as (9, 9) and
    // comes first, then (2, 3) and (5, 3) share view row 6 and go left to right, and (0, 9) comes
    // last.
    map.setmark(5, 3, QStringLiteral("宝"));
    map.setmark(2, 3, QStringLiteral("宝"));
    map.setmark(9, 0, QStringLiteral("宝"));
    map.setmark(0, 9, QStringLiteral("宝"));
    map.setmark(4, 4, QStringLiteral("扉"));
    map.setbackcolor(1, 1, QStringLiteral("#ff0000"));
    const auto hits = NoteSearch::search(map, NoteQuery(QStringLiteral("宝")));
    QCOMPARE(lines(hits),
             (QStringList{"(9, 9) 宝 | ", "(2, 6) 宝 | ", "(5, 6) 宝 | ", "(0, 0) 宝 | "}));
    // Besides the view coordinates a hit keeps the cell's own grid position, here (2, 3) for the
    // view place (2, 6).
    QCOMPARE(hits.at(1).x, 2);
    QCOMPARE(hits.at(1).y, 3);
    QCOMPARE(hits.at(1).markspans, (Spans{{0, 1}}));
}

void TestNoteSearch::matchinglineandbounds()
{
    MapEngine map(4, 4, 1, 1, 0, 0);
    map.setmark(0, 0, QStringLiteral("宝"));
    map.setdetail(0, 0, QStringLiteral("宝箱\r\n銀の鍵で開く\n鍵は北"));
    // A word far into a long line: shown cut around it, with its place kept.
    const QString longline = QString(500, QLatin1Char('x')) + QStringLiteral("Fountain") +
                             QString(500, QLatin1Char('y'));
    map.setdetail(1, 0, QStringLiteral("first\n") + longline);
    map.setmark(2, 0, QString(100, QLatin1Char('m')));
    map.setdetail(2, 0, QStringLiteral("first line\nsecond"));

    // Two lines of the detail hold the word, but the note gives one hit, showing the first of them
    // without its line end. The word is the third character there, hence the span {2, 1}.
    auto hits = NoteSearch::search(map, NoteQuery(QStringLiteral("鍵")));
    QCOMPARE(lines(hits), QStringList{"(0, 0) 宝 | 銀の鍵で開く"});
    QCOMPARE(hits.at(0).linespans, (Spans{{2, 1}}));

    hits = NoteSearch::search(map, NoteQuery(QStringLiteral("fountain")));
    QCOMPARE(hits.size(), 1);
    // A reference into hits, good only until the next search is assigned to it.
    const auto &h = hits.at(0);
    QVERIFY(h.line.size() <= NoteSearch::MAX_SHOWN_LINE);
    QVERIFY(h.line.startsWith(QChar(0x2026)));
    QVERIFY(h.line.endsWith(QChar(0x2026)));
    QCOMPARE(h.linespans.size(), 1);
    // The span must count from the start of the cut line, leading ellipsis included; cutting it
    // out gives back the word in the note's own spelling.
    QCOMPARE(h.line.mid(h.linespans.at(0).start, h.linespans.at(0).length),
             QStringLiteral("Fountain"));

    // Found in the mark only: the detail's first line is shown, the mark bounded.
    hits = NoteSearch::search(map, NoteQuery(QStringLiteral("mmm")));
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.at(0).line, QStringLiteral("first line"));
    QVERIFY(hits.at(0).mark.size() <= NoteSearch::MAX_SHOWN_MARK);
    QVERIFY(hits.at(0).linespans.isEmpty());
}

void TestNoteSearch::emptyquerylistseverynote()
{
    MapEngine map(5, 5, 1, 1, 0, 0);
    map.setmark(3, 1, QStringLiteral("A"));
    map.setdetail(1, 1, QStringLiteral("only a detail"));
    map.setbackcolor(2, 2, QStringLiteral("#00ff00")); // a colour alone is no note to find
    map.setmark(0, 4, QStringLiteral("Z"));
    // A query of nothing but spaces, the ideographic one among them, has no words and must behave
    // like the empty query.
    for (const QString &query : {QString(), QStringLiteral("  \u3000 ")}) {
        const auto hits = NoteSearch::search(map, NoteQuery(query));
        QCOMPARE(lines(hits),
                 (QStringList{"(1, 1)  | only a detail", "(3, 1) A | ", "(0, 4) Z | "}));
        QVERIFY(hits.at(0).linespans.isEmpty());
    }
}

void TestNoteSearch::floorsinmemoryandondisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MapEngine b1(8, 8, 1, 1, 0, 0);
    b1.setmark(1, 1, QStringLiteral("泉"));
    b1.setdetail(1, 1, QStringLiteral("HP が回復する泉"));
    const QString b1path = dir.filePath(QStringLiteral("b1f.karvelo"));
    // The save has to come before the edits below, so that file and memory differ and the hits
    // show which of the two was searched.
    QVERIFY(savemap(b1, b1path));
    // Modified in the window after it was saved: searched as in the window.
    b1.setdetail(1, 1, QStringLiteral("涸れた泉"));
    b1.setmark(2, 2, QStringLiteral("泉"));

    MapEngine b2(8, 8, 1, 1, 10, 20);
    b2.setmark(3, 4, QStringLiteral("泉"));
    b2.setmark(5, 5, QStringLiteral("扉"));
    const QString b2path = dir.filePath(QStringLiteral("b2f.karvelo"));
    QVERIFY(savemap(b2, b2path));

    const QString badpath = dir.filePath(QStringLiteral("b3f.karvelo"));
    QFile bad(badpath);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("map: [unclosed\n");
    bad.close();

    DungeonSearch search;
    // A target is an id, a path and optional notes. With notes given, the hits must come from them
    // even though the path leads to an older file; with nullopt the file is read.
    QVector<NoteSearchWorker::Target> targets = {
        {1, b1path, NoteSearch::Notes::of(b1)},
        {2, b2path, std::nullopt},
        {3, badpath, std::nullopt},
        {4, dir.filePath(QStringLiteral("gone.karvelo")), std::nullopt}};
    const Outcome out = runsearch(search, QStringLiteral("泉"), targets);
    QVERIFY(out.finished);
    QCOMPARE(lines(out.found.value(1)), (QStringList{"(1, 1) 泉 | 涸れた泉", "(2, 2) 泉 | "}));
    // The view offset (10, 20) has to survive the trip through the file: cell (3, 4) shows as (13,
    // 24).
    QCOMPARE(lines(out.found.value(2)), QStringList{"(13, 24) 泉 | "});
    // A floor that cannot be parsed and one that does not exist are each reported under their own
    // id, and the search still finishes with the hits of the others.
    QCOMPARE(out.failed.keys(), (QList<int>{3, 4}));
    QVERIFY(!out.failed.value(3).isEmpty());
    QVERIFY(!out.failed.value(4).isEmpty());
}

void TestNoteSearch::changedfileisreadagain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b1f.karvelo"));
    MapEngine map(8, 8, 1, 1, 0, 0);
    map.setmark(1, 1, QStringLiteral("鍵"));
    QVERIFY(savemap(map, path));
    // One search object serves both queries, so anything it remembers of the file from the first
    // could show up in the second.
    DungeonSearch search;
    const QVector<NoteSearchWorker::Target> targets = {{7, path, std::nullopt}};
    QCOMPARE(runsearch(search, QStringLiteral("鍵"), targets).found.value(7).size(), 1);

    // Another program changes the file: the next query reads it again.
    map.setmark(2, 2, QStringLiteral("鍵"));
    map.setmark(3, 3, QStringLiteral("鍵"));
    QVERIFY(savemap(map, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Both saves may fall within one tick of the file system's clock. Moving the time five seconds
    // ahead makes sure it differs; setFileTime needs the file to be open.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(runsearch(search, QStringLiteral("鍵"), targets).found.value(7).size(), 3);
}

void TestNoteSearch::newerqueryreplacesolder()
{
    // Many big floors for the first query, so that the second comes while
    // the first is still going; nothing of the first may be reported after.
    MapEngine map(200, 200, 1, 1, 0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; x += 2)
            map.setmark(x, y, QStringLiteral("宝"));
    QVector<NoteSearchWorker::Target> many;
    // Each floor has 200 rows of 100 marks, so the first query faces 40 x 20000 = 800000 matching
    // notes.
    for (int i = 0; i < 40; ++i)
        many.append({i, QString(), NoteSearch::Notes::of(map)});
    MapEngine small(4, 4, 1, 1, 0, 0);
    small.setmark(0, 0, QStringLiteral("扉"));

    DungeonSearch search;
    QList<int> ids;
    connect(&search, &DungeonSearch::found,
            [&](int id, const QVector<NoteSearch::Hit> &) { ids.append(id); });
    QSignalSpy done(&search, &DungeonSearch::finished);
    search.start(QStringLiteral("宝"), many);
    // Called without returning to the event loop in between, so the second query replaces the
    // first before the test handles any queued signal.
    search.start(QStringLiteral("扉"), {{100, QString(), NoteSearch::Notes::of(small)}});
    QVERIFY(done.wait(10000));
    QCOMPARE(ids, QList<int>{100});
    // Gives late signals of the first query time to arrive; the counts after it must be unchanged,
    // with a single finished for the two starts.
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
    QCOMPARE(ids, QList<int>{100});
}

// Sets up a QCoreApplication, whose event loop the waits above need, without a GUI.
QTEST_GUILESS_MAIN(TestNoteSearch)
#include "tst_notesearch.moc"
