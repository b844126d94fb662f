/*
 * Builds real main windows from settings text and checks what the user meets: menus, shortcuts,
 * title, size, panel layout, zoom, keyboard focus and what is saved on closing. Before each test
 * the settings file name is pointed into a fresh temporary directory and the shared settings are
 * emptied; makewindow() then fills them and builds the window, in that order, because the window
 * takes its state from them. Tests drive the window through its actions or simulated keys and read
 * the result from widgets, the window's map or a settings file loaded anew. Where a message box
 * blocks the call that opens it, its handler is queued beforehand.
 */
#include "colorbox.h"
#include "floorcommands.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "windowfloor.h"
#include "windowtitle.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapscrollarea.h"
#include "modaldriver.h"
#include "regioncommands.h"
#include "searchdock.h"
#include "selectiontool.h"
#include "settings.h"
#include "uifont.h"
#include "undomanager.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Waits for the next modal widget, hands it to check, then accepts it (or
// closes it when it has no accept). Polls, so it works whichever event loop
// the dialog runs in.
void onnextmodal(std::function<void(QWidget *)> check, int triesleft = 200)
{
    // The function and the count are captured by value, so the polling does not depend on this
    // call's frame. Whatever check itself refers to has to outlive the poll.
    QTimer::singleShot(10, [check, triesleft] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            // With 200 tries of 10 ms the wait ends after about two seconds, without an error.
            // Callers therefore test for themselves that check has run.
            if (triesleft > 0)
                onnextmodal(check, triesleft - 1);
            return;
        }
        // Runs before the widget is closed, while its texts and buttons can still be read.
        check(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->accept();
        else
            modal->close();
    });
}

// Separators become "---", so one list comparison covers the wording, the order and the grouping
// of a menu.
QStringList menutexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menubar();
    void mnemonicsdistinct();
    void shortcuts_data();
    void shortcuts();
    void wallmenustringcheck_data();
    void wallmenustringcheck();
    void startsuntitledwithanewmap();
    void statusbarisempty();
    void windowsizefromsettings_data();
    void windowsizefromsettings();
    void windowsizeheldtoscreen_data();
    void windowsizeheldtoscreen();
    void getfilename_data();
    void getfilename();
    void panellayout_data();
    void panellayout();
    void panelinitialstate();
    void togglewallmenustringtwice();
    void zoom();
    void zoomfromsettings_data();
    void zoomfromsettings();
    void closewritessettings_data();
    void closewritessettings();
    void failedsettingswritestillcloses();
    void updatenotice_data();
    void updatenotice();
    void canvastakesthekeys();
    void detaillabelfollowshistory();
    void firstwindowshowsthemap_data();
    void firstwindowshowsthemap();
    void chartingkeysfreeofshortcuts();
    void searchfieldkeepsitsshortcuts();

private:
    // Without an argument the window starts from empty settings, apart from the switched-off
    // update lookup.
    std::unique_ptr<MainWindow> makewindow(const QByteArray &settings = QByteArray());
    // Usable only between init() and cleanup(), while the directory exists.
    QString settingspath() const { return _dir->filePath(QStringLiteral("Karvelo.config")); }

    std::unique_ptr<QTemporaryDir> _dir;
};

void TestMainWindow::init()
{
    // A new directory for each test, so a settings file written by one cannot be read by the next.
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Closing a window writes the settings to this name; without the redirection a test run would
    // write to the default location.
    configfilename() = settingspath();
    config().clear();
}

void TestMainWindow::cleanup()
{
    config().clear();
    // Deletes the directory with the settings file in it. The windows are locals of the tests and
    // are gone by now.
    _dir.reset();
}

// The settings as start-up would have read them from the settings file,
// without the release-feed lookup, which would reach out to the network.
std::unique_ptr<MainWindow> TestMainWindow::makewindow(const QByteArray &settings)
{
    // The text is parsed first and the lookup switched off afterwards, so the entry holds whatever
    // the text says about it.
    config().parse(settings);
    config().root()->set(QStringLiteral("checkForUpdates"),
                         YamlNode::scalar(QStringLiteral("false")));
    return std::make_unique<MainWindow>();
}

void TestMainWindow::menubar()
{
    const auto window = makewindow();
    const QList<QAction *> menus = window->menuBar()->actions();
    // The exact count also makes the at() calls below valid.
    QCOMPARE(menus.size(), 5);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("ファイル(&F)"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("編集(&E)"));
    QCOMPARE(menus.at(2)->text(), QStringLiteral("表示(&V)"));
    QCOMPARE(menus.at(3)->text(), QStringLiteral("フロア(&L)"));
    QCOMPARE(menus.at(4)->text(), QStringLiteral("ヘルプ(&H)"));

    // The texts include the mnemonics, so a changed access key fails here as well as a moved or
    // renamed item.
    QCOMPARE(menutexts(menus.at(0)->menu()),
             QStringList({"新規(&N)", "開く(&O)...", "最近使ったファイル(&R)", "上書き保存(&S)",
                          "名前をつけて保存(&A)...", "すべて保存(&L)", "---", "エクスポート(&X)...",
                          "ダンジョンをエクスポート(&D)...", "印刷(&P)...", "印刷プレビュー(&V)...",
                          "---", "終了(&E)"}));
    QCOMPARE(menutexts(menus.at(1)->menu()),
             QStringList({"元に戻す(&U)", "やり直し(&R)", "---", "検索(&F)", "次を検索(&N)",
                          "前を検索(&V)", "---", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)",
                          "削除(&D)", "---", "すべて選択(&A)", "選択範囲を壁で囲む(&K)",
                          "背景色で塗る(&B)", "---", "マップのサイズ(&S)", "座標設定(&O)",
                          "壁メニューに文字を表示する(&W)"}));
    QCOMPARE(menutexts(menus.at(2)->menu()),
             QStringList({"拡大(&I)", "縮小(&O)", "実寸(100%)(&R)", "ウィンドウに合わせる(&F)",
                          "---", "フロア一覧(&L)"}));
    QCOMPARE(menutexts(menus.at(3)->menu()),
             QStringList({"新しいフロア(&N)...", "---", "次のフロア(&X)", "前のフロア(&P)"}));
    QCOMPARE(
        menutexts(menus.at(4)->menu()),
        QStringList({"ヘルプの表示(&H)", "プロジェクトのWebサイト(&W)", "Karveloについて(&A)..."}));

    // The members and the children found by object name have to be the same objects, since other
    // tests reach these actions both ways.
    QCOMPARE(window->undoact, window->findChild<QAction *>(QStringLiteral("undoact")));
    QCOMPARE(window->redoact, window->findChild<QAction *>(QStringLiteral("redoact")));
    QCOMPARE(window->undoact->text(), QStringLiteral("元に戻す(&U)"));
    QCOMPARE(window->redoact->text(), QStringLiteral("やり直し(&R)"));
    for (const QAction *menu : menus) {
        for (const QAction *action : menu->menu()->actions()) {
            // A submenu's own item belongs to its menu.
            if (action->isSeparator() || action->menu())
                continue;
            // The selection's actions belong to the panel, the floors' to their
            // commands and the floor panel's toggle to its dock.
            QVERIFY(action->parent() == window.get() ||
                    action->parent() == window->mainframe->regioncommands ||
                    action->parent() == window->floors() || action->parent() == window->floordock);
            // Two items carry a mark: the wall menu text setting and the floor panel's toggle. A
            // further checkable item has to be added here.
            QCOMPARE(action->isCheckable(), action->objectName() == "togglewallmenustringact" ||
                                                action->objectName() == "floorpanelact");
        }
    }
}

// Alt and a letter reaches one item only: two items of a menu (or two menus)
// with one mnemonic make the key stop at the first and wait for another.
void TestMainWindow::mnemonicsdistinct()
{
    const auto window = makewindow();
    // Finds the letter after the first single ampersand. A doubled one is Qt's way to write the
    // character itself and is stepped over: in "A&&B(&C)" the search finds position 1, goes on
    // from 3 and returns C. Upper case makes &f and &F count as the same key.
    const auto mnemonic = [](const QString &text) {
        for (int i = text.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < text.size();
             i = text.indexOf(QLatin1Char('&'), i + 2))
            if (text.at(i + 1) != QLatin1Char('&'))
                return text.at(i + 1).toUpper();
        // A null character means the text has no mnemonic, and the caller skips the item.
        return QChar();
    };
    // A failed check leaves only this lambda, so the remaining menus are still examined and the
    // test fails all the same.
    const auto distinct = [&](const QString &where, const QList<QAction *> &actions) {
        // Keeps the text that took a letter first, so the failure message can name both items.
        QHash<QChar, QString> taken;
        for (const QAction *action : actions) {
            const QChar letter = mnemonic(action->text());
            if (action->isSeparator() || letter.isNull())
                continue;
            QVERIFY2(!taken.contains(letter),
                     qPrintable(QStringLiteral("%1: %2 and %3")
                                    .arg(where, taken.value(letter), action->text())));
            taken.insert(letter, action->text());
        }
    };
    // The bar and the menus are separate groups, so a letter may appear in both: F opens the file
    // menu and, inside the edit menu, starts a search.
    distinct(QStringLiteral("menu bar"), window->menuBar()->actions());
    for (const QAction *menu : window->menuBar()->actions())
        distinct(menu->text(), menu->menu()->actions());
}

void TestMainWindow::shortcuts_data()
{
    QTest::addColumn<QString>("action");
    // The standard key travels as a plain int and is turned back into the enum in shortcuts().
    QTest::addColumn<int>("key");

    QTest::newRow("new") << "newact" << int(QKeySequence::New);
    QTest::newRow("open") << "openact" << int(QKeySequence::Open);
    QTest::newRow("save") << "saveact" << int(QKeySequence::Save);
    QTest::newRow("save as") << "saveasact" << int(QKeySequence::SaveAs);
    QTest::newRow("exit") << "exitact" << int(QKeySequence::Quit);
    QTest::newRow("print") << "printact" << int(QKeySequence::Print);
    // UnknownKey has no bindings, so such a row requires that the action has no shortcut.
    QTest::newRow("print preview") << "printpreviewact" << int(QKeySequence::UnknownKey);
    QTest::newRow("undo") << "undoact" << int(QKeySequence::Undo);
    QTest::newRow("redo") << "redoact" << int(QKeySequence::Redo);
    QTest::newRow("copy") << "copyact" << int(QKeySequence::Copy);
    QTest::newRow("cut") << "cutact" << int(QKeySequence::Cut);
    QTest::newRow("paste") << "pasteact" << int(QKeySequence::Paste);
    QTest::newRow("select all") << "selectallact" << int(QKeySequence::SelectAll);
    QTest::newRow("find") << "findact" << int(QKeySequence::Find);
    QTest::newRow("find next") << "findnextact" << int(QKeySequence::FindNext);
    QTest::newRow("find previous") << "findpreviousact" << int(QKeySequence::FindPrevious);
    QTest::newRow("map size") << "setmapsizeact" << int(QKeySequence::UnknownKey);
    QTest::newRow("origin") << "setorigineact" << int(QKeySequence::UnknownKey);
    QTest::newRow("wall menu text") << "togglewallmenustringact" << int(QKeySequence::UnknownKey);
    QTest::newRow("zoom in") << "zoominact" << int(QKeySequence::ZoomIn);
    QTest::newRow("zoom out") << "zoomoutact" << int(QKeySequence::ZoomOut);
    QTest::newRow("help") << "tutorialact" << int(QKeySequence::HelpContents);
    QTest::newRow("website") << "projectact" << int(QKeySequence::UnknownKey);
    QTest::newRow("about") << "aboutact" << int(QKeySequence::UnknownKey);
}

void TestMainWindow::shortcuts()
{
    QFETCH(QString, action);
    QFETCH(int, key);
    const auto window = makewindow();
    const QAction *found = window->findChild<QAction *>(action);
    QVERIFY(found);
    // The whole list of the platform's bindings is compared, so the same row holds on systems with
    // different keys and a lost secondary binding is noticed.
    QCOMPARE(found->shortcuts(), QKeySequence::keyBindings(QKeySequence::StandardKey(key)));
}

void TestMainWindow::wallmenustringcheck_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("checked");

    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("false") << QByteArray("showWallMenuString: false\n") << false;
    QTest::newRow("true") << QByteArray("showWallMenuString: true\n") << true;
    // Valid YAML without a mapping at the top has no keys to look up, so the default applies.
    QTest::newRow("top level is a list") << QByteArray("- showWallMenuString\n") << false;
}

void TestMainWindow::wallmenustringcheck()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, checked);
    const auto window = makewindow(settings);
    const QAction *action = window->findChild<QAction *>(QStringLiteral("togglewallmenustringact"));
    QVERIFY(action);
    QCOMPARE(action->isChecked(), checked);
    // Setting the mark ran nothing: the setting is as it was read.
    QCOMPARE(config().showwallmenustring(), checked);
}

void TestMainWindow::startsuntitledwithanewmap()
{
    const auto window = makewindow();
    QCOMPARE(showntitle(window.get()), QStringLiteral("無題 - Karvelo"));
    const MapEngine *map = windowmap();
    QVERIFY(map);
    QCOMPARE(map->width(), 20);
    QCOMPARE(map->height(), 20);
    // With signs 1 and -1 and offsets 0 and 19, the top-left cell reads (0, 19), the text
    // detaillabelfollowshistory() expects; y counts upwards on the map.
    QCOMPARE(map->signx(), 1);
    QCOMPARE(map->signy(), -1);
    QCOMPARE(map->offsetx(), 0);
    QCOMPARE(map->offsety(), 19);
    QVERIFY(map->filename.isEmpty());
    // A new map counts as saved, and making it leaves nothing to undo.
    QVERIFY(windowhistory()->commited());
    QVERIFY(!windowhistory()->canundo());
    QVERIFY(!windowhistory()->canredo());
}

void TestMainWindow::statusbarisempty()
{
    const auto window = makewindow();
    // The member is tested first because statusBar() creates a bar when the window has none; the
    // comparison then shows that both are the same one.
    QVERIFY(window->statusbar);
    QCOMPARE(window->statusBar(), window->statusbar);
    QCOMPARE(window->statusbar->currentMessage(), QString());
    QCOMPARE(window->centralWidget(), window->mainframe);
}

void TestMainWindow::windowsizefromsettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("given") << QByteArray("windowSize:\n  height: 480\n  width: 640\n")
                           << QSize(640, 480);
    // An invalid QSize stands for "as without a stored size".
    QTest::newRow("absent") << QByteArray() << QSize();
    // Half a size is dropped as a whole; the given height is not used by itself.
    QTest::newRow("width missing") << QByteArray("windowSize:\n  height: 480\n") << QSize();
    QTest::newRow("not numbers") << QByteArray("windowSize:\n  height: tall\n  width: wide\n")
                                 << QSize();
}

void TestMainWindow::windowsizefromsettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(QSize, expected);
    // This window lives only for this statement and gives the size taken without settings. It is
    // measured rather than written down because it depends on the screen and the style.
    const QSize qtdefault = makewindow()->size();
    const auto window = makewindow(settings);
    QCOMPARE(window->size(), expected.isValid() ? expected : qtdefault);
}

void TestMainWindow::windowsizeheldtoscreen_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("32768") << 32768 << 32768;
    QTest::newRow("40000") << 40000 << 40000;
    // Equal to QWIDGETSIZE_MAX, the largest side Qt allows a widget.
    QTest::newRow("16777215") << 16777215 << 16777215;
    QTest::newRow("2^31-1") << 2147483647 << 2147483647;
    // One side too large while the other fits, so the sides have to be limited separately.
    QTest::newRow("only wide") << 40000 << 300;
    // The lower limit: the window has to come out at 320 x 240 or more.
    QTest::newRow("one by one") << 1 << 1;
}

// A saved size beyond the screen (or below any use) is held to the screen's
// free area and to a usable minimum.
void TestMainWindow::windowsizeheldtoscreen()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray settings = "windowSize:\n  height: " + QByteArray::number(height) +
                                "\n  width: " + QByteArray::number(width) + "\n";
    const auto window = makewindow(settings);
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY2(window->width() <= available.width() && window->height() <= available.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(window->width()).arg(window->height())));
    // Both limits can hold only on a screen whose free area is at least this large.
    QVERIFY(window->width() >= 320 && window->height() >= 240);
    // The width is checked again once the window is on screen, since showing it can still change
    // its size.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(window->width() <= available.width());
}

void TestMainWindow::getfilename_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no file") << QString() << "無題";
    // Empty but not null, unlike the row before; both count as having no file.
    QTest::newRow("empty") << ""
                           << "無題";
    QTest::newRow("plain") << "/maps/dungeon.karvelo"
                           << "dungeon";
    QTest::newRow("no extension") << "/maps/dungeon"
                                  << "dungeon";
    // Only the last dot starts the extension, so b3f.old.karvelo loses .karvelo and keeps .old.
    QTest::newRow("two dots") << "/maps/b3f.old.karvelo"
                              << "b3f.old";
    // Dots at the start of a name belong to it, so nothing is cut off here and the title does not
    // become empty.
    QTest::newRow("leading dot only") << "/maps/.karvelo"
                                      << ".karvelo";
    QTest::newRow("leading dots, then extension") << "/maps/..map.karvelo"
                                                  << "..map";
    QTest::newRow("only dots") << "/maps/..."
                               << "...";
    QTest::newRow("trailing dot") << "/maps/map."
                                  << "map";
    // The dot is in the directory part; searching the whole path for the last dot would cut the
    // name off altogether.
    QTest::newRow("dot in a directory") << "/maps.v2/dungeon"
                                        << "dungeon";
    QTest::newRow("relative, no directory") << "dungeon.karvelo"
                                            << "dungeon";
    QTest::newRow("japanese") << "/地図/地下一階.karvelo"
                              << "地下一階";
#ifdef Q_OS_WIN
    // Windows accepts both separators, so the name starts after the last one of either kind.
    QTest::newRow("backslashes") << "C:\\maps\\b1.karvelo"
                                 << "b1";
    QTest::newRow("mixed separators") << "C:\\maps/sub\\b1.old.karvelo"
                                      << "b1.old";
#else
    // A backslash is an ordinary character in a file name here.
    QTest::newRow("backslash is no separator") << "/maps/a\\b.karvelo"
                                               << "a\\b";
#endif
}

void TestMainWindow::getfilename()
{
    QFETCH(QString, filename);
    QFETCH(QString, expected);
    // The function is checked by itself first, then through setTitle(), which has to show the same
    // name before the program's.
    QCOMPARE(MainWindow::getfilename(filename), expected);

    const auto window = makewindow();
    window->setTitle(filename);
    QCOMPARE(showntitle(window.get()), expected + QStringLiteral(" - Karvelo"));
}

void TestMainWindow::panellayout_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowspan");
    QTest::addColumn<int>("columnspan");

    // The canvas fills row 0 across three columns. Below it the detail label takes column 0 over
    // rows 1 to 5, beside the buttons; row 5 is shared by the colour button and its swatch.
    QTest::newRow("canvas") << "scrollarea" << 0 << 0 << 1 << 3;
    QTest::newRow("detail") << "detail" << 1 << 0 << 5 << 1;
    QTest::newRow("box") << "boxdrawbutton" << 1 << 1 << 1 << 2;
    QTest::newRow("footprint") << "growdrawbutton" << 2 << 1 << 1 << 2;
    QTest::newRow("background") << "backcolorbutton" << 3 << 1 << 1 << 2;
    QTest::newRow("selection") << "selectbutton" << 4 << 1 << 1 << 2;
    QTest::newRow("set colour") << "setbackcolorbutton" << 5 << 1 << 1 << 1;
    QTest::newRow("swatch") << "backcolorbox" << 5 << 2 << 1 << 1;
}

void TestMainWindow::panellayout()
{
    QFETCH(QString, widget);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowspan);
    QFETCH(int, columnspan);

    const auto window = makewindow();
    auto *grid = qobject_cast<QGridLayout *>(window->mainframe->layout());
    QVERIFY(grid);
    // One item for each data row, so a widget added to the panel needs a row here. The update
    // notice would be a ninth.
    QCOMPARE(grid->count(), 8);
    QWidget *w = window->mainframe->findChild<QWidget *>(widget);
    QVERIFY(w);
    const int index = grid->indexOf(w);
    // findChild() also looks inside nested widgets, while indexOf() gives -1 for one that is not
    // in this grid itself.
    QVERIFY(index >= 0);
    int r, c, rs, cs;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({row, column, rowspan, columnspan}));
}

void TestMainWindow::panelinitialstate()
{
    const auto window = makewindow();
    const MainFrame *panel = window->mainframe;
    QVERIFY(panel);

    QCOMPARE(panel->font().family(), defaultfontname);
    // The panel is given its font explicitly, and the canvas has to end up with the same family.
    QCOMPARE(panel->font().pointSize(), 9);
    QCOMPARE(panel->mapframe->font().family(), defaultfontname);

    const auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("scrollarea"));
    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), panel->mapframe);
    // The canvas keeps the size its zoom gives it and is scrolled; a resizable widget would be
    // stretched to the view instead.
    QVERIFY(!scroll->widgetResizable());

    QCOMPARE(panel->detail->text(), QString());
    QCOMPARE(panel->detail->alignment(), Qt::AlignTop | Qt::AlignLeft);
    // Equal minimum and maximum fix the label's height, so the length of a note does not change
    // it.
    QCOMPARE(panel->detail->minimumHeight(), 100);
    QCOMPARE(panel->detail->maximumHeight(), 100);

    QCOMPARE(panel->boxdrawbutton->text(), QStringLiteral("ボックス形式で壁を描画(&B)"));
    QCOMPARE(panel->growdrawbutton->text(), QStringLiteral("足跡形式で壁を描画(&G)"));
    QCOMPARE(panel->backcolorbutton->text(), QStringLiteral("背景色(&C)"));
    QCOMPARE(panel->selectbutton->text(), QStringLiteral("範囲選択(&R)"));
    QCOMPARE(panel->setbackcolorbutton->text(), QStringLiteral("背景色を設定(&S)..."));
    QVERIFY(panel->boxdrawbutton->isChecked());
    QVERIFY(!panel->growdrawbutton->isChecked());
    QVERIFY(!panel->backcolorbutton->isChecked());

    // The modes exclude each other.
    panel->backcolorbutton->click();
    // Choosing one mode has to clear the one that was set at the start.
    QVERIFY(panel->backcolorbutton->isChecked());
    QVERIFY(!panel->boxdrawbutton->isChecked());

    QCOMPARE(panel->backcolorbox->color, QColor(Qt::white));
    QCOMPARE(panel->backcolorbox->minimumSize(), QSize(30, 30));
    // The element type is spelled out because the widgets are of different classes, from which no
    // common type could be deduced.
    for (const QWidget *w : std::initializer_list<const QWidget *>{
             panel->boxdrawbutton, panel->growdrawbutton, panel->backcolorbutton,
             panel->selectbutton, panel->setbackcolorbutton, panel->backcolorbox})
        QCOMPARE(w->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));

    // No update lookup was made, so the notice is not built at all, neither as a member nor as a
    // named child.
    QVERIFY(!panel->update);
    QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("update")));
}

void TestMainWindow::togglewallmenustringtwice()
{
    const auto window = makewindow(QByteArray("showWallMenuString: false\n"));
    QAction *action = window->findChild<QAction *>(QStringLiteral("togglewallmenustringact"));
    QVERIFY(action);

    // Raised at the end of a successful check. A failed check leaves only the lambda, so the count
    // is what shows here that the box came and had the right content.
    int shown = 0;
    const auto check = [&shown](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("壁メニューに文字を表示する"));
        QCOMPARE(box->text(), QStringLiteral("表示の切替は再起動後に有効になります。"));
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        ++shown;
    };

    // Queued before the trigger, because the message box keeps trigger() from returning until it
    // is closed.
    onnextmodal(check);
    action->trigger();
    QCOMPARE(shown, 1);
    // The setting changes at once and the action's mark goes with it, although the box says that
    // the display follows after a restart.
    QVERIFY(config().showwallmenustring());
    QVERIFY(action->isChecked());

    // The handler serves one box, so the second toggle needs a new one.
    onnextmodal(check);
    action->trigger();
    QCOMPARE(shown, 2);
    QVERIFY(!config().showwallmenustring());
    QVERIFY(!action->isChecked());
}

// Zoom in from 100 % goes by the steps, Ctrl+0 comes back to 100 %, the
// status bar shows the zoom in use and the settings keep it.
void TestMainWindow::zoom()
{
    const auto window = makewindow();
    window->show();
    // Shortcuts reach the window only while it is active, and the keys sent below rely on them.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    MapFrame *canvas = window->mainframe->mapframe;
    QCOMPARE(canvas->zoom(), 100);
    QCOMPARE(window->zoomlabel->text(), QStringLiteral("100%"));
    // The label has to sit in the status bar itself, not merely exist.
    QVERIFY(window->statusbar->isAncestorOf(window->zoomlabel));

    QAction *zoomin = window->findChild<QAction *>(QStringLiteral("zoominact"));
    zoomin->trigger();
    // The steps upward from 100 are 150 and 200; going down from 100 the next one is 75.
    QCOMPARE(canvas->zoom(), 150);
    zoomin->trigger();
    QCOMPARE(canvas->zoom(), 200);
    QCOMPARE(window->zoomlabel->text(), QStringLiteral("200%"));
    // The widget itself grows with the zoom, so the scroll area has something to scroll.
    QCOMPARE(canvas->width(), 972);

    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(canvas->zoom(), 100);
    QCOMPARE(window->zoomlabel->text(), QStringLiteral("100%"));
    window->findChild<QAction *>(QStringLiteral("zoomoutact"))->trigger();
    QCOMPARE(canvas->zoom(), 75);

    // Ctrl+9 fits the whole map into the view.
    QTest::keyClick(window.get(), Qt::Key_9, Qt::ControlModifier);
    // Measured against the viewport, because the scroll area's own size includes its frame and
    // scroll bars.
    const QWidget *port = window->mainframe->scrollarea()->viewport();
    // The scroll bars of 75 % go once the scroll area has laid itself out again.
    QTRY_VERIFY(canvas->width() <= port->width() && canvas->height() <= port->height());
    // The fitted zoom depends on the window's size, so the label is compared with the canvas and
    // not with a fixed number.
    QCOMPARE(window->zoomlabel->text(), QStringLiteral("%1%").arg(canvas->zoom()));

    zoomin->trigger();
    // The step reached from a fitted zoom is not known beforehand, so it is read before the window
    // closes.
    const int kept = canvas->zoom();
    QVERIFY(window->close());
    // A fresh object loaded from the file shows that the value was written, not merely held in the
    // shared settings.
    Settings written;
    written.load(settingspath());
    QCOMPARE(written.zoom(), std::optional<int>(kept));
}

void TestMainWindow::zoomfromsettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("zoom");
    QTest::newRow("none") << QByteArray() << 100;
    QTest::newRow("a step") << QByteArray("zoom: 300\n") << 300;
    // A value within the limits is taken as it is, not rounded to the nearest step.
    QTest::newRow("between steps") << QByteArray("zoom: 137\n") << 137;
    // Numbers outside the range are held to its ends, 400 and 10, while text that is no number
    // gives the default of 100.
    QTest::newRow("too large") << QByteArray("zoom: 5000\n") << 400;
    QTest::newRow("too small") << QByteArray("zoom: 1\n") << 10;
    QTest::newRow("not a number") << QByteArray("zoom: large\n") << 100;
}

void TestMainWindow::zoomfromsettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, zoom);
    const auto window = makewindow(settings);
    // Read before the window is shown: the stored zoom is in use from construction on.
    QCOMPARE(window->mainframe->mapframe->zoom(), zoom);
    QCOMPARE(window->zoomlabel->text(), QStringLiteral("%1%").arg(zoom));
}

void TestMainWindow::closewritessettings_data()
{
    // Closing the window and using the exit item are separate ways out, and both have to save the
    // settings.
    QTest::addColumn<bool>("throughexititem");
    QTest::newRow("window closed") << false;
    QTest::newRow("exit item") << true;
}

void TestMainWindow::closewritessettings()
{
    QFETCH(bool, throughexititem);
    // The first key is one the program does not know. It has to survive reading and writing with
    // its nested list, so that settings it does not understand are not lost.
    const auto window = makewindow(QByteArray("someFutureKey:\n  nested: [1, 2]\n"
                                              "projectUrl: https://example.net/k/\n"
                                              "windowSize:\n  height: 300\n  width: 400\n"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Differs from the stored 400 x 300, so the file shows whether the size at closing was saved
    // or the old one kept.
    window->resize(523, 377);
    // Confirms that no minimum size altered the request; otherwise the comparison with the file
    // below would mislead.
    QCOMPARE(window->size(), QSize(523, 377));

    if (throughexititem)
        window->findChild<QAction *>(QStringLiteral("exitact"))->trigger();
    else
        QVERIFY(window->close());
    QVERIFY(!window->isVisible());

    QVERIFY(QFile::exists(settingspath()));
    Settings written;
    written.load(settingspath());
    QCOMPARE(written.windowsize(), std::optional<QSize>(QSize(523, 377)));
    QCOMPARE(written.text(QStringLiteral("projectUrl"), QString()),
             QStringLiteral("https://example.net/k/"));
    const YamlNode::Ptr future = written.root()->get(QStringLiteral("someFutureKey"));
    QVERIFY(future && future->ismapping());
    const YamlNode::Ptr nested = future->get(QStringLiteral("nested"));
    QVERIFY(nested && nested->issequence());
    // The list had two items, 1 and 2; both have to be there after the round trip.
    QCOMPARE(nested->items.size(), 2);
}

void TestMainWindow::failedsettingswritestillcloses()
{
    const auto window = makewindow();
    // The directories do not exist, so the write fails. The name is changed after the window is
    // built, so that only the saving meets it.
    configfilename() = _dir->filePath(QStringLiteral("missing/dir/Karvelo.config"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Said in the window, naming the file; the window closes all the same.
    QString warning;
    // Installed before close(), which waits for the message box.
    modaldriver::whenmodal<QMessageBox>([&](QMessageBox *box) {
        // Title and text are joined with a bar, so the prefix test below matches the whole title
        // and not just its beginning. If no box appears, the string stays empty and that test
        // fails.
        warning = box->windowTitle() + QLatin1Char('|') + box->text();
        box->close();
    });
    QVERIFY(window->close());
    QVERIFY2(warning.startsWith(QStringLiteral("設定|")), qPrintable(warning));
    // The message shows the path with the platform's separators, so the expected name is converted
    // in the same way.
    QVERIFY2(warning.contains(QDir::toNativeSeparators(configfilename())), qPrintable(warning));
    QVERIFY(!window->isVisible());
    // The missing directories must not have been created just to save the settings.
    QVERIFY(!QFile::exists(configfilename()));
}

void TestMainWindow::updatenotice_data()
{
    QTest::addColumn<QString>("latestversion");
    QTest::addColumn<bool>("shown");

    // A null version means that no release was looked up.
    QTest::newRow("no lookup") << QString() << false;
    QTest::newRow("same version") << projectversion << false;
    QTest::newRow("newer") << "1.3.0" << true;
    QTest::newRow("older") << "1.0.0" << true;
    QTest::newRow("same, written differently") << "1.2.1.0" << true;
}

void TestMainWindow::updatenotice()
{
    QFETCH(QString, latestversion);
    QFETCH(bool, shown);
    // The window makes the tile set and the map the canvas needs.
    const auto window = makewindow();
    // The panel is made directly with a given version, so the notice is tested without a lookup.
    MainFrame panel(nullptr, latestversion);
    auto *grid = qobject_cast<QGridLayout *>(panel.layout());
    QVERIFY(grid);

    if (!shown) {
        QVERIFY(!panel.update);
        QVERIFY(!panel.findChild<QLabel *>(QStringLiteral("update")));
        QCOMPARE(grid->count(), 8);
        // Rows 0 to 5; a notice takes row 6, below them and across the three columns.
        QCOMPARE(grid->rowCount(), 6);
        return;
    }
    QVERIFY(panel.update);
    QCOMPARE(panel.update->text(),
             QStringLiteral("<a href='%1'>最新のKarvelo(%2)がダウンロードできます。</a>")
                 .arg(projecturl(), latestversion));
    QCOMPARE(panel.update->alignment(), Qt::AlignTop | Qt::AlignLeft);
    // Without this the label would only emit a signal when its link is clicked.
    QVERIFY(panel.update->openExternalLinks());
    int r, c, rs, cs;
    grid->getItemPosition(grid->indexOf(panel.update), &r, &c, &rs, &cs);
    QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({6, 0, 1, 3}));
}

// The window opens with the keys on the map: a walk charts at once, and the
// cursor starts on the top-left cell.
void TestMainWindow::canvastakesthekeys()
{
    const auto window = makewindow();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    MapFrame *canvas = window->mainframe->mapframe;
    // Checked before any key is sent, since the keys below go to whichever widget has the focus.
    QCOMPARE(QApplication::focusWidget(), canvas);

    // Sent to the focus widget, through the shortcut handling of the window.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Right, Qt::ShiftModifier);
    // The cast chooses the widget overload of keyClick(), and a null widget means the one that has
    // the focus.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_2);
    // The walk goes from cell (0, 0) to (1, 0) and leaves 0 on the edge it crossed and 1 on the
    // next. The digit then turns that 1 into 2.
    QCOMPARE(windowmap()->getdata(1, 0, QLatin1Char('v')), 0);
    QCOMPARE(windowmap()->getdata(2, 0, QLatin1Char('v')), 2);
    QCOMPARE(windowmap()->getdata(1, 0, QLatin1Char('h')), 1);
    QVERIFY(window->undoact->isEnabled());

    // Undo from the menu's key takes back the digit alone; the keys stay
    // with the map.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Z, Qt::ControlModifier);
    // Back to 1, the value the walk left, so the walk and the digit are separate steps of the
    // history.
    QCOMPARE(windowmap()->getdata(2, 0, QLatin1Char('v')), 1);
    QCOMPARE(QApplication::focusWidget(), canvas);
}

// The label under the map shows the cursor cell's note as it is after
// Delete, Undo and Redo, without the pointer moving.
void TestMainWindow::detaillabelfollowshistory()
{
    const auto window = makewindow();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    MapFrame *canvas = window->mainframe->mapframe;
    QLabel *label = window->mainframe->detail;
    // The note is put straight into the map, so the state is recorded by hand to give Undo
    // something to come back to.
    windowmap()->setdetail(0, 0, QStringLiteral("stairs"));
    window->floor()->record();
    // After the pointer has left the canvas, the label describes the cursor's cell; the event also
    // brings the new note into it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    const QString withnote = QStringLiteral("(0, 19)\nstairs");
    // The line break stays when the note is gone, so the label is not just the bare coordinates.
    const QString without = QStringLiteral("(0, 19)\n");
    QCOMPARE(label->text(), withnote);

    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Delete);
    QCOMPARE(label->text(), without);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(label->text(), withnote);
    // Redo and Undo go through the actions this time, so the label has to follow them as well as
    // the keys.
    window->redoact->trigger();
    QCOMPARE(label->text(), without);
    window->undoact->trigger();
    QCOMPARE(label->text(), withnote);
}

void TestMainWindow::firstwindowshowsthemap_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("whole"); // shown whole on the test platform's 800 x 600 screen

    QTest::newRow("50 %") << 50 << true;
    QTest::newRow("100 %") << 100 << false;
    QTest::newRow("400 %") << 400 << false;
}

// With no stored size the window opens at the size that shows the whole map
// at the zoom in use, where the screen's free area has room for it; along a
// side where it has not, the window takes nearly all of that area.
void TestMainWindow::firstwindowshowsthemap()
{
    QFETCH(int, zoom);
    QFETCH(bool, whole);
    const auto window = makewindow("zoom: " + QByteArray::number(zoom) + "\n");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The rows are worked out for this screen. On another one the test stops here instead of
    // failing on sizes further down.
    QCOMPARE(available.size(), QSize(800, 600));
    // Includes the title bar and borders, which count when the window has to fit the free area.
    const QRect frame = window->frameGeometry();
    QVERIFY2(frame.width() <= available.width() && frame.height() <= available.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height())));
    const QSize canvas = window->mainframe->mapframe->size();
    const QSize shown = window->mainframe->scrollarea()->viewport()->size();
    const QString sizes = QStringLiteral("%1 x %2 of %3 x %4")
                              .arg(shown.width())
                              .arg(shown.height())
                              .arg(canvas.width())
                              .arg(canvas.height());
    // Where the map is not expected to fit, nothing is demanded here; the two checks below judge
    // the sides separately.
    if (whole)
        QVERIFY2(shown.width() >= canvas.width() && shown.height() >= canvas.height(),
                 qPrintable(sizes));
    // A side that cuts the map off has to use at least nine tenths of the screen: 720 of 800
    // across, 540 of 600 down.
    if (shown.width() < canvas.width())
        QVERIFY2(frame.width() >= available.width() * 9 / 10, qPrintable(sizes));
    if (shown.height() < canvas.height())
        QVERIFY2(frame.height() >= available.height() * 9 / 10, qPrintable(sizes));
}

// None of the canvas's keys is a shortcut of the window's enabled actions,
// which would take it before the canvas sees it. (Delete and Space act on
// the selection only in selection mode, where their actions are enabled.)
void TestMainWindow::chartingkeysfreeofshortcuts()
{
    const auto window = makewindow();
    QList<QKeySequence> taken;
    // The search covers all descendants, so the actions of the panel and the docks are included.
    for (const QAction *action : window->findChildren<QAction *>())
        if (action->isEnabled())
            taken << action->shortcuts();
    QList<QKeySequence> keys;
    for (const int key :
         {int(Qt::Key_Up), int(Qt::Key_Down), int(Qt::Key_Left), int(Qt::Key_Right)}) {
        // The arrows are tested with and without Shift, because canvastakesthekeys() charts a walk
        // with Shift and an arrow.
        keys << QKeySequence(key) << QKeySequence(int(Qt::SHIFT) | key);
    }
    // The digit keys have consecutive codes, so counting through them is enough.
    for (int digit = Qt::Key_0; digit <= Qt::Key_9; ++digit)
        keys << QKeySequence(digit);
    // Return and Enter are separate keys in Qt, the second being on the keypad, so both are
    // listed.
    for (const int key : {int(Qt::Key_Home), int(Qt::Key_End), int(Qt::Key_Return),
                          int(Qt::Key_Enter), int(Qt::Key_Space), int(Qt::Key_Delete)})
        keys << QKeySequence(key);
    for (const QKeySequence &key : keys)
        QVERIFY2(!taken.contains(key), qPrintable(key.toString()));
}

// The window's 編集 menu holds the map's region actions; the search dock's
// field still keeps Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Delete for its own
// text while the map has a selection in selection mode.
void TestMainWindow::searchfieldkeepsitsshortcuts()
{
    const auto window = makewindow();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Draws inside the area selected below, so a Delete or Cut that reached the map would show in
    // its saved text.
    windowmap()->growwall(1, 1, 3, 2, false, true);
    window->floor()->record();
    MainFrame *panel = window->mainframe;
    panel->selectbutton->setChecked(true);
    panel->mapframe->selection()->select(QRect(1, 1, 3, 2));
    // Makes sure that the competing actions are really enabled; with them disabled the field would
    // keep its keys without a contest.
    QVERIFY(panel->regioncommands->deleteact->isEnabled());
    // Taken before the field is used and compared at the end, as proof that the keys left the map
    // alone.
    const QString before = windowmap()->savestring();
    auto *dock = window->findChild<SearchDock *>();
    QVERIFY(dock);
    dock->focusquery();
    QLineEdit *field = dock->queryfield();
    // Focus may arrive only after further events, so the check is repeated until it does or time
    // runs out.
    QTRY_VERIFY(field->hasFocus());

    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(static_cast<QWidget *>(nullptr), k, modifiers);
    };
    QTest::keyClicks(field, QStringLiteral("abc"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    // If the map's copy action had taken the key, the clipboard would not hold the field's text.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(field->text(), QString());
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    // The field was empty after the cut, so two pastes of "abc" give "abcabc"; Home and Delete
    // then remove the first letter.
    QCOMPARE(field->text(), QStringLiteral("abcabc"));
    key(Qt::Key_Home);
    key(Qt::Key_Delete);
    QCOMPARE(field->text(), QStringLiteral("bcabc"));

    QCOMPARE(windowmap()->savestring(), before);
    // The selection has to be where it was, and the empty status bar shows that no region command
    // reported anything.
    QCOMPARE(panel->mapframe->selection()->rect(), std::optional<QRect>(QRect(1, 1, 3, 2)));
    QCOMPARE(window->statusBar()->currentMessage(), QString());

    // The field's clear button fades in and out in an animation that deletes
    // itself only when it ends: the window outlives it, or it is left over.
    QTest::qWait(400);
}

// Creates the QApplication that windows and keys need, then runs the private slots. The moc file
// is included because the test class is declared in a source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
