/*
 * Builds a fresh three-floor dungeon in a temporary folder for each test, opens a real window on
 * its first floor and drives the search by key presses, actions and input events. The tests then
 * compare the dock's result rows, the shown floor, the canvas cursor and the keyboard focus with
 * what is expected. Nearly all of them go through the search helper, which returns only when the
 * results are ready to read. Expected rows rest on the notes and the unsaved edit made during
 * setup, so a change there alters the lists in several tests.
 */
#include "dungeon.h"
#include "floor.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapengine.h"
#include "mapframe.h"
#include "searchdock.h"
#include "searchresults.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The search dock in the window, over a dungeon of three floors: b1f shown
// (and edited, not saved), b2f and b10f only on disk.
class TestFind : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchesshownunshownandmodifiedfloors();
    void emptyquerylistseverynote();
    void resultshowsfloorandcell();
    void resultsfollowedits();
    void findnextfromthecanvas();
    void escapereturnstothecanvas();

private:
    QString floorpath(const QString &name) const { return _dir->filePath(name + ".karvelo"); }
    void savefloor(const QString &name, const QVector<std::pair<QPoint, QString>> &marks);
    QAction *action(const char *name) const;
    SearchDock *dock() const { return _window->findChild<SearchDock *>(); }
    // Types query into the dock and waits for its search to end.
    bool search(const QString &query);
    // One string per result row, in list order, such as "b1f (20, 20) 泉": floor, cell, mark, then
    // a line of the detail if there is one.
    QStringList lines() const;

    std::unique_ptr<QTemporaryDir> _dir;
    // Declared after the folder so that it is also destroyed before it, should cleanup not have
    // run.
    std::unique_ptr<MainWindow> _window;
};

void TestFind::savefloor(const QString &name, const QVector<std::pair<QPoint, QString>> &marks)
{
    MapEngine map(40, 40, 1, 1, 0, 0);
    for (const auto &m : marks) {
        // The text is split at its first space only: "泉 HP が回復する泉" gives the mark "泉" and the
        // detail "HP が回復する泉", whose own spaces stay.
        map.setmark(m.first.x(), m.first.y(), m.second.section(QLatin1Char(' '), 0, 0));
        map.setdetail(m.first.x(), m.first.y(), m.second.section(QLatin1Char(' '), 1));
    }
    QString error;
    // A failure here returns from this helper alone; init goes on with its next statement, though
    // the test is already marked as failed.
    QVERIFY2(map.save(floorpath(name), &error), qPrintable(error));
}

void TestFind::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Set before the window is made, so that the test works on settings in its own folder and not
    // on the user's.
    configfilename() = _dir->filePath(QStringLiteral("settings.yaml"));
    config().clear();
    config().root()->set(QStringLiteral("checkForUpdates"),
                         YamlNode::scalar(QStringLiteral("false")));
    savefloor(QStringLiteral("b1f"), {{{3, 2}, "泉 HP が回復する泉"}, {{1, 5}, "扉 開かない"}});
    savefloor(QStringLiteral("b2f"), {{{12, 3}, "宝 宝箱\n銀の鍵で開く"}, {{2, 1}, "泉 涸れた泉"}});
    savefloor(QStringLiteral("b10f"), {{{30, 35}, "泉 最後の泉"}});
    _window = std::make_unique<MainWindow>(floorpath(QStringLiteral("b1f")));
    _window->show();
    _window->activateWindow();
    // Keyboard focus exists only in an active window, and several tests check which widget has it.
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    // An edit not saved: searched as it is in the window.
    Floor *b1f = _window->dungeon()->current();
    b1f->map()->setdetail(3, 2, QStringLiteral("ＨＰが回復する泉 (確認済み)"));
    b1f->map()->setmark(20, 20, QStringLiteral("泉"));
    // One record covers both changes. The file keeps the old text, so a search that finds "確認済み"
    // must have read the window's map.
    b1f->record();
}

void TestFind::cleanup()
{
    // Deleting the window asks nothing about the unsaved floor.
    _window.reset();
    config().clear();
    _dir.reset();
}

QAction *TestFind::action(const char *name) const
{
    return _window->findChild<QAction *>(QLatin1String(name));
}

QStringList TestFind::lines() const
{
    QStringList out;
    const SearchResults *results = dock()->results();
    for (int r = 0; r < results->rowCount(); ++r)
        out << results->linetext(r);
    return out;
}

bool TestFind::search(const QString &query)
{
    action("findact")->trigger();
    SearchDock *d = dock();
    // A commit inserts at the text cursor, so text left from an earlier search would become part
    // of the query. With an empty query this clearing is what empties the field.
    d->queryfield()->clear();
    // Japanese comes as an input method commits it.
    QInputMethodEvent typed;
    typed.setCommitString(query);
    QApplication::sendEvent(d->queryfield(), &typed);
    // The search has ended once the summary no longer says it is going on.
    QTest::qWait(SearchDock::QUERY_PAUSE_MS + 50);
    // The typing pause has to be over before the summary is polled: until the search starts, the
    // text may still be that of the last one, and the wait would end at once with old rows.
    QLabel *summary = d->findChild<QLabel *>(QStringLiteral("searchsummary"));
    return QTest::qWaitFor(
        [summary] { return !summary->text().contains(QStringLiteral("検索中")); }, 5000);
}

void TestFind::searchesshownunshownandmodifiedfloors()
{
    QVERIFY(action("findact"));
    QCOMPARE(action("findact")->shortcut(), QKeySequence(QKeySequence::Find));
    action("findact")->trigger();
    QVERIFY(dock()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), dock()->queryfield());

    // Natural order of the floors: b10f after b2f.
    QVERIFY(search(QStringLiteral("泉")));
    // Within a floor the rows run from top to bottom: y 2 comes before y 20.
    QCOMPARE(lines(), (QStringList{"b1f (3, 2) 泉 ＨＰが回復する泉 (確認済み)", "b1f (20, 20) 泉",
                                   "b2f (2, 1) 泉 涸れた泉", "b10f (30, 35) 泉 最後の泉"}));
    const QString summary = dock()->findChild<QLabel *>(QStringLiteral("searchsummary"))->text();
    QVERIFY2(summary.startsWith(QStringLiteral("3 フロアの 4 件のメモが一致")),
             qPrintable(summary));
    // Width and case folded, all words needed, the detail's matching line shown.
    QVERIFY(search(QStringLiteral("hp 確認")));
    QCOMPARE(lines(), QStringList{"b1f (3, 2) 泉 ＨＰが回復する泉 (確認済み)"});
    QVERIFY(search(QStringLiteral("鍵")));
    // The detail's first line is "宝箱"; the second is shown because it holds the match. The empty
    // query lists the same note with its first line.
    QCOMPARE(lines(), QStringList{"b2f (12, 3) 宝 銀の鍵で開く"});
}

void TestFind::emptyquerylistseverynote()
{
    QVERIFY(search(QString()));
    QCOMPARE(lines(),
             (QStringList{"b1f (3, 2) 泉 ＨＰが回復する泉 (確認済み)", "b1f (1, 5) 扉 開かない",
                          "b1f (20, 20) 泉", "b2f (2, 1) 泉 涸れた泉", "b2f (12, 3) 宝 宝箱",
                          "b10f (30, 35) 泉 最後の泉"}));
}

void TestFind::resultshowsfloorandcell()
{
    QVERIFY(search(QStringLiteral("最後")));
    QCOMPARE(lines().size(), 1);
    // Return is pressed with no row chosen beforehand and goes to the only result.
    QTest::keyClick(dock()->queryfield(), Qt::Key_Return);
    Floor *shown = _window->dungeon()->current();
    QVERIFY(shown->filename().endsWith(QStringLiteral("b10f.karvelo")));
    MapFrame *canvas = _window->mainframe->mapframe;
    QCOMPARE(canvas->cursor().x(), 30);
    QCOMPARE(canvas->cursor().y(), 35);
    QTRY_VERIFY(canvas->hasFocus());
    // Scrolled into view.
    auto *area = _window->mainframe->findChild<QScrollArea *>(QStringLiteral("scrollarea"));
    // The canvas is a child that scrolling moves to negative positions, so its negated position is
    // the top left of the visible part in canvas coordinates. At pos (-300, -400) the visible part
    // starts at (300, 400), the system cursorrect is compared in.
    const QRect shownrect(-canvas->pos(), area->viewport()->size());
    QVERIFY(shownrect.contains(canvas->cursorrect()));
}

void TestFind::resultsfollowedits()
{
    QVERIFY(search(QStringLiteral("扉")));
    QCOMPARE(lines(), QStringList{"b1f (1, 5) 扉 開かない"});
    Floor *b1f = _window->dungeon()->current();
    b1f->map()->setdetail(1, 5, QStringLiteral("銀の鍵で開いた"));
    b1f->map()->setmark(6, 6, QStringLiteral("扉"));
    b1f->record();
    // Polled, as the list need not be renewed by the time record returns. No new query is typed
    // here.
    QTRY_COMPARE(lines(), (QStringList{"b1f (1, 5) 扉 銀の鍵で開いた", "b1f (6, 6) 扉"}));
    QString error;
    // The detail and the new mark were recorded together, so a single undo takes back both.
    QVERIFY(b1f->undo(&error));
    QTRY_COMPARE(lines(), QStringList{"b1f (1, 5) 扉 開かない"});
    QVERIFY(b1f->redo(&error));
    QTRY_COMPARE(lines(), (QStringList{"b1f (1, 5) 扉 銀の鍵で開いた", "b1f (6, 6) 扉"}));
    // Saved under another name: the lines take the floor's new name, and the
    // file it was read from, still there, is a floor of its own.
    QVERIFY(b1f->save(floorpath(QStringLiteral("b1f-new")), &error));
    // The b1f row has the old detail because the edits were never written to that file.
    QTRY_COMPARE(lines(), (QStringList{"b1f-new (1, 5) 扉 銀の鍵で開いた", "b1f-new (6, 6) 扉",
                                       "b1f (1, 5) 扉 開かない"}));
}

void TestFind::findnextfromthecanvas()
{
    QCOMPARE(action("findnextact")->shortcut(), QKeySequence(QKeySequence::FindNext));
    QCOMPARE(action("findpreviousact")->shortcut(), QKeySequence(QKeySequence::FindPrevious));
    QVERIFY(search(QStringLiteral("泉")));
    MapFrame *canvas = _window->mainframe->mapframe;
    canvas->setFocus();
    QTRY_VERIFY(canvas->hasFocus());
    // The first step after a search lands on the first row, not the second. Two more pass (20, 20)
    // and cross into b2f at (2, 1); one step back returns to b1f at (20, 20).
    QTest::keySequence(canvas, QKeySequence(QKeySequence::FindNext));
    QCOMPARE(canvas->cursor().x(), 3);
    QCOMPARE(canvas->cursor().y(), 2);
    // The focus is looked up for each key, so the test does not depend on which widget has it
    // after a jump.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::FindNext));
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::FindNext));
    QVERIFY(_window->dungeon()->current()->filename().endsWith(QStringLiteral("b2f.karvelo")));
    QCOMPARE(canvas->cursor().x(), 2);
    QCOMPARE(canvas->cursor().y(), 1);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::FindPrevious));
    QVERIFY(_window->dungeon()->current()->filename().endsWith(QStringLiteral("b1f.karvelo")));
    QCOMPARE(canvas->cursor().x(), 20);
    QCOMPARE(canvas->cursor().y(), 20);
}

void TestFind::escapereturnstothecanvas()
{
    QVERIFY(search(QStringLiteral("泉")));
    // Escape is sent only once the field has the focus; otherwise the canvas might have had it all
    // along and the last check would prove nothing.
    QTRY_COMPARE(QApplication::focusWidget(), dock()->queryfield());
    QTest::keyClick(dock()->queryfield(), Qt::Key_Escape);
    QTRY_VERIFY(_window->mainframe->mapframe->hasFocus());
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
