/*
 * Checks the search results model on its own, then the dock that shows it. The model tests call
 * reset with the floor names, hand in hits by floor index and compare the resulting rows. The dock
 * tests fill the same kind of model through results(), then read the summary label or send key and
 * mouse events and count the signals that come back. Each test builds its own model or dock, so
 * none depends on another having run.
 */
#include "searchdock.h"
#include "searchresults.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

class TestSearchDock : public QObject
{
    Q_OBJECT

private slots:
    void groupedbyfloorinpanelorder();
    void lineandhighlight();
    void summarycountsnotesandfloors();
    void typingsettlesonce();
    void keys();
};

namespace {

// Gives the cell and view coordinates the same values, so the numbers passed in are the ones
// expected in the row text. The highlight spans are left for the caller to set.
NoteSearch::Hit hit(int x, int y, const QString &mark, const QString &line = QString())
{
    NoteSearch::Hit h;
    h.x = h.viewx = x;
    h.y = h.viewy = y;
    h.mark = mark;
    h.line = line;
    return h;
}

QStringList rows(const SearchResults &results)
{
    QStringList out;
    for (int r = 0; r < results.rowCount(); ++r)
        out << results.data(results.index(r, 0)).toString();
    return out;
}

} // namespace

void TestSearchDock::groupedbyfloorinpanelorder()
{
    SearchResults results;
    // setfloor and hitat refer to floors by their position in this list, so 2 means "b10f", which
    // also comes after "b2f" here although it would sort before it as text.
    results.reset({"b1f", "b2f", "b10f"});
    // Floors finish in any order; their lines take the panel's order.
    results.setfloor(2, {hit(1, 1, "c")});
    results.setfloor(0, {hit(1, 1, "a"), hit(2, 1, "b")});
    QCOMPARE(rows(results), (QStringList{"b1f (1, 1) a", "b1f (2, 1) b", "b10f (1, 1) c"}));
    // A floor searched again after an edit replaces its lines, the others stay.
    results.setfloor(0, {hit(5, 5, "z")});
    QCOMPARE(rows(results), (QStringList{"b1f (5, 5) z", "b10f (1, 1) c"}));
    // Floor 1 had no row until now, and its line goes between those of its neighbours, moving "c"
    // from row 1 to row 2.
    results.setfloor(1, {hit(0, 0, "m")});
    QCOMPARE(rows(results), (QStringList{"b1f (5, 5) z", "b2f (0, 0) m", "b10f (1, 1) c"}));
    int floor = -1;
    NoteSearch::Hit h;
    QVERIFY(results.hitat(2, &floor, &h));
    QCOMPARE(floor, 2);
    QCOMPARE(h.mark, QStringLiteral("c"));
    // Three rows end at index 2, so row 3 is the first one past the end and must be refused.
    QVERIFY(!results.hitat(3, &floor, &h));
    QCOMPARE(results.rowof(2, 0, 1), 2);
    QCOMPARE(results.rowof(2, 2, 1), -1);
}

void TestSearchDock::lineandhighlight()
{
    SearchResults results;
    results.reset({"b2f"});
    NoteSearch::Hit h = hit(12, 3, QStringLiteral("宝"), QStringLiteral("銀の鍵で開く"));
    // Spans are start and length within their own text: 2 is the third character of the line. In
    // the joined row the prefix "b2f (12, 3) " takes 12 characters, so the mark starts at 12, the
    // line at 14 after the mark and a space, and its span at 14 + 2 = 16.
    h.linespans = {{2, 1}};
    h.markspans = {{0, 1}};
    results.setfloor(0, {h});
    QVector<NoteQuery::Span> spans;
    QCOMPARE(results.linetext(0, &spans), QStringLiteral("b2f (12, 3) 宝 銀の鍵で開く"));
    QCOMPARE(spans, (QVector<NoteQuery::Span>{{12, 1}, {16, 1}}));
    // The role carries the same spans as points, x being the start and y the length.
    const QVariantList role = results.data(results.index(0, 0), SearchResults::SpansRole).toList();
    QCOMPARE(role, (QVariantList{QPoint(12, 1), QPoint(16, 1)}));
    // Without a mark there is no double space.
    results.setfloor(0, {hit(1, 2, QString(), QStringLiteral("泉"))});
    QCOMPARE(results.linetext(0), QStringLiteral("b2f (1, 2) 泉"));
}

void TestSearchDock::summarycountsnotesandfloors()
{
    SearchDock dock;
    dock.queryfield()->setText(QStringLiteral("鍵"));
    dock.results()->reset({"b1f", "b2f", "b3f"});
    dock.results()->setfloor(0, {hit(1, 1, "a"), hit(2, 1, "b")});
    dock.results()->setfloor(2, {hit(1, 1, "c")});
    dock.results()->setfailed(1, QStringLiteral("読めません"));
    dock.updatesummary();
    const QString summary = dock.findChild<QLabel *>(QStringLiteral("searchsummary"))->text();
    // Floors 0 and 2 give 2 + 1 = 3 notes on 2 floors; the failed floor is left out of the count
    // but named with its reason.
    QVERIFY2(summary.startsWith(QStringLiteral("2 フロアの 3 件のメモが一致")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("b2f: 読めません")), qPrintable(summary));
}

void TestSearchDock::typingsettlesonce()
{
    SearchDock dock;
    dock.show();
    dock.focusquery();
    QSignalSpy settled(&dock, &SearchDock::querysettled);
    QTest::keyClicks(dock.queryfield(), QStringLiteral("key"));
    QCOMPARE(settled.count(), 0);
    QVERIFY(settled.wait(2000));
    // Waits past the first signal for two more pauses, so that a late second one for the same
    // typing would be counted.
    QTest::qWait(SearchDock::QUERY_PAUSE_MS * 2);
    QCOMPARE(settled.count(), 1);
    QCOMPARE(settled.at(0).at(0).toString(), QStringLiteral("key"));
}

void TestSearchDock::keys()
{
    SearchDock dock;
    dock.show();
    dock.results()->reset({"b1f"});
    dock.results()->setfloor(0, {hit(1, 1, "a"), hit(2, 1, "b"), hit(3, 1, "c")});
    dock.focusquery();
    QSignalSpy activated(&dock, &SearchDock::resultactivated);
    QSignalSpy escaped(&dock, &SearchDock::escaped);

    // Enter with nothing chosen goes to the first result.
    QTest::keyClick(dock.queryfield(), Qt::Key_Return);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 0);
    // The arrows move through the results from the query.
    QTest::keyClick(dock.queryfield(), Qt::Key_Down);
    QTest::keyClick(dock.queryfield(), Qt::Key_Down);
    // Two presses end on row 1, so the first Down lands on row 0: the earlier Return activated
    // that row without making it current.
    QCOMPARE(dock.currentrow(), 1);
    QTest::keyClick(dock.queryfield(), Qt::Key_Return);
    QCOMPARE(activated.last().at(0).toInt(), 1);
    // A double click on a line.
    QListView *list = dock.list();
    // visualRect is in viewport coordinates, which is why the mouse events go to the viewport and
    // not to the list.
    const QRect rect = list->visualRect(dock.results()->index(2, 0));
    // The view takes a double click only on the item the press was on.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(activated.last().at(0).toInt(), 2);
    QTest::keyClick(dock.queryfield(), Qt::Key_Escape);
    QTest::keyClick(list, Qt::Key_Escape);
    // One from the query field and one from the list: Escape has to work wherever the focus is.
    QCOMPARE(escaped.count(), 2);
}

QTEST_MAIN(TestSearchDock)
#include "tst_searchdock.moc"
