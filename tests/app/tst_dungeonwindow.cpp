/*
 * Drives a real MainWindow with key presses, clicks and actions to check how it treats a folder of
 * floor files as one dungeon: moving between floors, undo and saving per floor, closing, folder
 * changes and the docks. Tests write their floors into a fresh temporary folder, open one in a
 * window, then compare the window, the panel's list and the files on disk. Settings live in the
 * global config(), which init() and cleanup() reset around each test, while tests that open a
 * second window rely on them lasting in between. Answers to modal dialogs are set up before the
 * action that opens them.
 */
#include "mainwindow.h"

#include "dungeon.h"
#include "floor.h"
#include "floorcommands.h"
#include "floorlist.h"
#include "karveloasksavedialog.h"
#include "mainframe.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapscrollarea.h"
#include "modaldriver.h"
#include "searchdock.h"
#include "searchresults.h"
#include "settings.h"
#include "undomanager.h"
#include "windowtitle.h"
#include "yamlnode.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using modaldriver::ModalGuard;
using modaldriver::whenmodal;

namespace {

// Returns the raw bytes, so files can be compared exactly. A file that can't be opened gives an
// empty array, the same as an empty file.
QByteArray readfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Labels in panel order, including the "*" that marks a floor with unsaved changes, so one
// comparison checks order and state together.
QStringList listed(const MainWindow &window)
{
    QStringList labels;
    for (int i = 0; i < window.floorlist->count(); ++i)
        labels.append(window.floorlist->item(i)->text());
    return labels;
}

// Takes the name from the floor the window holds, not from the panel, so the two can be checked
// against each other: ".../b1f.karvelo" gives "b1f". A floor without a file name gives an empty
// string.
QString shown(const MainWindow &window)
{
    return QFileInfo(window.floor()->filename()).completeBaseName();
}

} // namespace

// init() and cleanup() run around each data row too, so the nine rows of closeasksonce, for
// instance, each start from their own empty folder and cleared settings.
class TestDungeonWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void walkfloors_data();
    void walkfloors();
    void eachfloorundoesandsavesitsown();
    void cursorkeepsviewcoordinates_data();
    void cursorkeepsviewcoordinates();
    void closeasksonce_data();
    void closeasksonce();
    void openingafloorofthedungeonshowsit();
    void folderchangesshow();
    void newfloor();
    void panelshownandremembered();
    void searchdockremembered();
    void searchinthepanelsorder();

private:
    // Only builds the path inside the test's folder; the file need not exist. Valid between init()
    // and cleanup(), while _dir is set.
    QString path(const QString &name) const { return _dir->filePath(name); }
    // Writes floor name (".karvelo" added) of w x h cells with these signs and offsets.
    // A map the reader would refuse is not written (false).
    bool writefloor(const QString &name, int w = 6, int h = 5, int signx = 1, int signy = -1,
                    int offsetx = 0, int offsety = 4);
    std::unique_ptr<MainWindow> showwindow(const QString &file);
    // A wall drawn by Shift+Right from the cursor cell: an edit through the keys.
    void drawwall(MainWindow &window);
    static void key(MainWindow &window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The folder that serves as the dungeon, and that also holds the settings file. Resetting the
    // pointer deletes it with its contents.
    std::unique_ptr<QTemporaryDir> _dir;
};

void TestDungeonWindow::initTestCase()
{
    // Recovery copies and settings go to a scratch home, never the user's.
    static QTemporaryDir home;
    // home is static because a local QTemporaryDir would delete its folder when this function
    // returns, while the variables would still point there.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
}

void TestDungeonWindow::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // The settings file goes into this test's own folder, so what one test's window saves is not
    // there for the next.
    configfilename() = path(QStringLiteral("Karvelo.config"));
    config().clear();
    // Set after clear(), so that the entry is still there when the test builds its window.
    config().root()->set(QStringLiteral("checkForUpdates"),
                         YamlNode::scalar(QStringLiteral("false")));
}

void TestDungeonWindow::cleanup()
{
    // newfloor() installs a lambda that refers to a local list. Putting the real dialog back here,
    // and not at the end of that test, also covers a check failing halfway, since cleanup() still
    // runs then.
    FloorCommands::namedialog = &FloorCommands::runnamedialog;
    config().clear();
    _dir.reset();
}

bool TestDungeonWindow::writefloor(const QString &name, int w, int h, int signx, int signy,
                                   int offsetx, int offsety)
{
    // With the default signs and offsets, the view coordinate of row y is -y + 4, so in a floor 5
    // cells high row 0 reads 4 and row 4 reads 0.
    MapEngine map(w, h, signx, signy, offsetx, offsety);
    // The floor's own name as a mark lets a test tell from the map's content which floor is shown,
    // and gives the search one note per floor to find.
    map.setmark(0, 0, name);
    const QString file = path(name + QStringLiteral(".karvelo"));
    // Read back as the window will: a floor it refuses would stop the test
    // at a message box.
    MapEngine read(1, 1, 1, 1, 0, 0);
    return map.save(file) && read.load(file);
}

// Callers get a window that is shown and has its focus on the map. The window is theirs to
// destroy, and the remembering tests do so before opening a second one.
std::unique_ptr<MainWindow> TestDungeonWindow::showwindow(const QString &file)
{
    auto window = std::make_unique<MainWindow>(file);
    window->show();
    QApplication::setActiveWindow(window.get());
    window->mainframe->mapframe->setFocus();
    // An inactive window gives a warning and not a failure here. The focusWidget() checks in
    // walkfloors() still depend on activation, so this warning is the first thing to look for when
    // they fail.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the window did not become active");
    return window;
}

void TestDungeonWindow::key(MainWindow &window, int key, Qt::KeyboardModifiers modifiers)
{
    // The key goes straight to the map widget, whichever widget has the focus. Tests of the list's
    // own keys therefore send them to the list directly.
    QTest::keyClick(window.mainframe->mapframe, Qt::Key(key), modifiers);
}

void TestDungeonWindow::drawwall(MainWindow &window)
{
    // The edit lands on the floor shown at the moment of the call, so a test switches floors first
    // and then draws.
    key(window, Qt::Key_Right, Qt::ShiftModifier);
}

void TestDungeonWindow::walkfloors_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QStringList>("walk"); // after each Ctrl+PageDown, then Ctrl+PageUp back
    // The third step wraps from the last floor to the first. Each walk ends on the floor it began
    // with, which the way back in walkfloors() relies on.
    QTest::newRow("from b1f") << "b1f" << QStringList{"b2f", "b10f", "b1f"};
    QTest::newRow("from b2f") << "b2f" << QStringList{"b10f", "b1f", "b2f"};
    QTest::newRow("from b10f") << "b10f" << QStringList{"b1f", "b2f", "b10f"};
}

void TestDungeonWindow::walkfloors()
{
    QFETCH(QString, first);
    QFETCH(QStringList, walk);
    // Written in neither panel order nor text order. Plain text sorting would give b10f, b1f, b2f,
    // so the expected b1f, b2f, b10f shows that the numbers are compared as numbers.
    for (const char *name : {"b10f", "b2f", "b1f"})
        QVERIFY(writefloor(QLatin1String(name)));
    const auto window = showwindow(path(first + QStringLiteral(".karvelo")));
    QCOMPARE(listed(*window), (QStringList{"b1f", "b2f", "b10f"}));
    QCOMPARE(window->floorlist->currentItem()->text(), first);
    QCOMPARE(showntitle(window.get()), first + QStringLiteral(" - Karvelo"));
    for (const QString &next : walk) {
        key(*window, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(shown(*window), next);
        QCOMPARE(window->floorlist->currentItem()->text(), next);
        // The mark written by writefloor() shows that the map itself was switched, not just the
        // label and the title.
        QCOMPARE(window->floor()->map()->getmark(0, 0), next);
        QCOMPARE(showntitle(window.get()), next + QStringLiteral(" - Karvelo"));
    }
    // The walk has come full circle, so going up visits it backwards from the last entry but one.
    // From b1f: i = 1 is b10f, i = 0 is b2f, and i = -1 stands for the start, b1f, which is
    // walk.last().
    for (int i = walk.size() - 2; i >= -1; --i) {
        key(*window, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(shown(*window), i >= 0 ? walk.at(i) : walk.last());
    }
    // A click in the panel shows the floor clicked.
    QListWidget *list = window->floorlist;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QCOMPARE(shown(*window), QStringLiteral("b2f"));
    // The map has the keys again: an arrow moves the cursor, not the list.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window->mainframe->mapframe));
    // Enter on a floor the arrows went to in the list shows it too.
    list->setFocus();
    // Moving the current row is not enough to switch floors: the list stands on b10f while the
    // window still shows b2f, until Enter is pressed.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(shown(*window), QStringLiteral("b2f"));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(shown(*window), QStringLiteral("b10f"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window->mainframe->mapframe));
}

void TestDungeonWindow::eachfloorundoesandsavesitsown()
{
    for (const char *name : {"b1f", "b2f", "b10f"})
        QVERIFY(writefloor(QLatin1String(name)));
    // Taken before the window opens, to prove later that the floor never edited was not rewritten.
    const QByteArray b10f = readfile(path("b10f.karvelo"));
    const auto window = showwindow(path("b1f.karvelo"));
    drawwall(*window);
    const QString b1edited = window->floor()->map()->savestring();
    key(*window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(shown(*window), QStringLiteral("b2f"));
    // b1f has a change to undo, but b2f was just opened and has none, so the action must follow
    // the floor shown.
    QVERIFY(!window->undoact->isEnabled());
    drawwall(*window);
    drawwall(*window);
    const QString b2edited = window->floor()->map()->savestring();
    QCOMPARE(listed(*window), (QStringList{"b1f*", "b2f*", "b10f"}));
    QCOMPARE(showntitle(window.get()), QStringLiteral("b2f* - Karvelo"));

    // Undo and Redo act on the floor shown only.
    window->undoact->trigger();
    // b2f got two walls, so one Undo leaves it different from b2edited and Redo brings it back
    // exactly.
    QVERIFY(window->floor()->map()->savestring() != b2edited);
    window->redoact->trigger();
    QCOMPARE(window->floor()->map()->savestring(), b2edited);
    key(*window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(window->floor()->map()->savestring(), b1edited);
    QVERIFY(window->undoact->isEnabled());
    window->undoact->trigger();
    // b1f got a single wall, so one Undo empties its history. The edits made on b2f must not be
    // reachable from here.
    QVERIFY(!window->undoact->isEnabled());
    window->redoact->trigger();
    QCOMPARE(window->floor()->map()->savestring(), b1edited);

    // すべて保存 writes the two floors with changes and nothing else.
    QAction *saveall = window->findChild<QAction *>(QStringLiteral("saveallact"));
    QCOMPARE(saveall->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    // Every floor already has a file, so saving them all has nothing to ask; opened() has to stay
    // 0.
    ModalGuard guard;
    saveall->trigger();
    QCOMPARE(guard.opened(), 0);
    QCOMPARE(QString::fromUtf8(readfile(path("b1f.karvelo"))), b1edited);
    QCOMPARE(QString::fromUtf8(readfile(path("b2f.karvelo"))), b2edited);
    QCOMPARE(readfile(path("b10f.karvelo")), b10f);
    QCOMPARE(listed(*window), (QStringList{"b1f", "b2f", "b10f"}));
    QCOMPARE(showntitle(window.get()), QStringLiteral("b1f - Karvelo"));
    // Saving must not leave extra floor files in the folder, since they would count as floors of
    // the dungeon.
    QCOMPARE(QDir(_dir->path()).entryList({"*.karvelo"}, QDir::Files).size(), 3);
}

void TestDungeonWindow::cursorkeepsviewcoordinates_data()
{
    // Floor a and floor b: signs and offsets; the cursor's cell on a, and the
    // cell it lands on in b (nearest cell when outside).
    QTest::addColumn<QVector<int>>("a"); // signx, signy, offsetx, offsety
    QTest::addColumn<QVector<int>>("b");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QPoint>("landed");
    // A cell's view coordinate is sign * cell + offset, and the cursor lands on the cell of b with
    // the same view coordinate. In "x mirrored", x = 1 on a reads 1; on b, -1 * 4 + 5 is also 1,
    // so it lands on x = 4.
    QTest::newRow("same") << QVector<int>{1, -1, 0, 4} << QVector<int>{1, -1, 0, 4} << QPoint(3, 2)
                          << QPoint(3, 2);
    QTest::newRow("shifted") << QVector<int>{1, 1, 0, 0} << QVector<int>{1, 1, 2, 1} << QPoint(4, 3)
                             << QPoint(2, 2);
    QTest::newRow("x mirrored") << QVector<int>{1, 1, 0, 0} << QVector<int>{-1, 1, 5, 0}
                                << QPoint(1, 2) << QPoint(4, 2);
    QTest::newRow("y mirrored") << QVector<int>{1, -1, 0, 4} << QVector<int>{1, 1, 0, 0}
                                << QPoint(2, 1) << QPoint(2, 3);
    // View (1, 1) would be cell (11, -19) on b. Each axis is brought to the nearest edge of the 6
    // x 5 floor by itself, which gives (5, 0).
    QTest::newRow("outside: nearest")
        << QVector<int>{1, 1, 0, 0} << QVector<int>{1, 1, -10, 20} << QPoint(1, 1) << QPoint(5, 0);
    // The farthest offsets a file may hold: the view coordinate taken from one
    // floor to the other overflows 32 bits on the way.
    QTest::newRow("far offsets") << QVector<int>{1, 1, 1000000000, 0}
                                 << QVector<int>{-1, 1, -1000000000, 0} << QPoint(2, 0)
                                 << QPoint(0, 0);
}

void TestDungeonWindow::cursorkeepsviewcoordinates()
{
    QFETCH(QVector<int>, a);
    QFETCH(QVector<int>, b);
    QFETCH(QPoint, cell);
    QFETCH(QPoint, landed);
    QVERIFY(writefloor(QStringLiteral("a"), 6, 5, a[0], a[1], a[2], a[3]));
    QVERIFY(writefloor(QStringLiteral("b"), 6, 5, b[0], b[1], b[2], b[3]));
    const auto window = showwindow(path("a.karvelo"));
    MapFrame *canvas = window->mainframe->mapframe;
    window->mainframe->scrollarea()->zoomto(400);
    // The presses are counted from cell (0, 0), where the cursor stands in a newly opened window;
    // the comparison below confirms the start and the moves.
    for (int i = 0; i < cell.x(); ++i)
        key(*window, Qt::Key_Right);
    for (int i = 0; i < cell.y(); ++i)
        key(*window, Qt::Key_Down);
    QCOMPARE(QPoint(canvas->cursor().x(), canvas->cursor().y()), cell);
    key(*window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(shown(*window), QStringLiteral("b"));
    QCOMPARE(QPoint(canvas->cursor().x(), canvas->cursor().y()), landed);
    // Zoom is the window's; the view is scrolled to the cursor.
    QCOMPARE(canvas->zoom(), 400);
    // The canvas moves inside the viewport as it scrolls, so its negated position is the top left
    // corner of the visible part in canvas coordinates: a canvas at (-120, -40) shows from (120,
    // 40) on.
    const QRect view(-canvas->pos(), window->mainframe->scrollarea()->viewport()->size());
    QVERIFY(view.intersects(canvas->canvasrect(landed.x(), landed.y())));
    // And back: where the cursor was, when both floors hold the cell.
    key(*window, Qt::Key_PageUp, Qt::ControlModifier);
    // (5, 0) and (0, 0) are the landings of the two rows where the cursor was moved to the nearest
    // cell. The original view coordinate is lost there, so the way back need not reach the
    // starting cell.
    if (landed != QPoint(5, 0) && landed != QPoint(0, 0))
        QCOMPARE(QPoint(canvas->cursor().x(), canvas->cursor().y()), cell);
}

void TestDungeonWindow::closeasksonce_data()
{
    // What the user does with two floors unsaved (b1f, b2f) while b3f is
    // shown: close the window, 新規, or open a floor of another dungeon.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    // Three actions times three answers give nine rows, since each way of leaving a dungeon has to
    // treat the unsaved floors alike.
    for (const char *action : {"close", "new", "open other"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, save all").arg(action)))
            << action << int(QMessageBox::Save);
        QTest::newRow(qPrintable(QStringLiteral("%1, discard").arg(action)))
            << action << int(QMessageBox::Discard);
        QTest::newRow(qPrintable(QStringLiteral("%1, cancel").arg(action)))
            << action << int(QMessageBox::Cancel);
    }
}

void TestDungeonWindow::closeasksonce()
{
    QFETCH(QString, action);
    QFETCH(int, answer);
    for (const char *name : {"b1f", "b2f", "b3f"})
        QVERIFY(writefloor(QLatin1String(name)));
    // A separate folder makes x1f a floor of another dungeon. In the test's own folder, opening it
    // would merely switch floors without a question, as openingafloorofthedungeonshowsit() shows.
    QTemporaryDir other;
    const QString otherfloor = other.filePath(QStringLiteral("x1f.karvelo"));
    QVERIFY(MapEngine(3, 3, 1, -1, 0, 2).save(otherfloor));
    const QByteArray b1before = readfile(path("b1f.karvelo"));
    const QByteArray b2before = readfile(path("b2f.karvelo"));
    auto window = showwindow(path("b1f.karvelo"));
    drawwall(*window);
    const QString b1edited = window->floor()->map()->savestring();
    key(*window, Qt::Key_PageDown, Qt::ControlModifier);
    drawwall(*window);
    const QString b2edited = window->floor()->map()->savestring();
    // Leaves b3f on screen without changes, so the question must be about floors that are not
    // shown.
    key(*window, Qt::Key_PageDown, Qt::ControlModifier);

    int asked = 0;
    QString text;
    std::function<void(KarveloAskSaveDialog *)> answerit = [&](KarveloAskSaveDialog *dialog) {
        ++asked;
        // Both parts of the message are joined, so the checks below don't depend on which of them
        // names the floors.
        text = dialog->text() + QLatin1Char('\n') + dialog->informativeText();
        dialog->done(answer);
    };
    // Must be set up before the action: the call that opens the dialog does not return until the
    // dialog is answered.
    whenmodal<KarveloAskSaveDialog>(answerit);
    bool done = false;
    if (action == QLatin1String("close"))
        done = window->close();
    else if (action == QLatin1String("new"))
        done = window->new_triggered();
    else
        done = window->document()->openasked(otherfloor);
    QCOMPARE(asked, 1);
    QVERIFY(text.contains(QStringLiteral("b1f")));
    QVERIFY(text.contains(QStringLiteral("b2f")));
    QVERIFY(!text.contains(QStringLiteral("b3f")));
    // All three calls report whether the user let them go ahead, so Cancel alone gives false.
    QCOMPARE(done, answer != QMessageBox::Cancel);
    if (answer == QMessageBox::Save) {
        QCOMPARE(QString::fromUtf8(readfile(path("b1f.karvelo"))), b1edited);
        QCOMPARE(QString::fromUtf8(readfile(path("b2f.karvelo"))), b2edited);
    } else {
        // Discard and Cancel both leave the files byte for byte as they were; they differ in
        // whether the changes live on in the window, checked next.
        QCOMPARE(readfile(path("b1f.karvelo")), b1before);
        QCOMPARE(readfile(path("b2f.karvelo")), b2before);
    }
    if (answer == QMessageBox::Cancel) {
        QVERIFY(window->isVisible());
        // The edits on b1f and b2f are both still pending after Cancel, and the floor shown has
        // not moved.
        QCOMPARE(window->dungeon()->unsaved().size(), 2);
        QCOMPARE(shown(*window), QStringLiteral("b3f"));
        return;
    }
    if (action == QLatin1String("close")) {
        QVERIFY(!window->isVisible());
        return;
    }
    // The dungeon left behind is gone with its changes.
    QVERIFY(window->dungeon()->unsaved().isEmpty());
    if (action == QLatin1String("new")) {
        QVERIFY(window->floor()->filename().isEmpty());
        QCOMPARE(listed(*window), QStringList{"無題"});
    } else if (action == QLatin1String("open other")) {
        QCOMPARE(shown(*window), QStringLiteral("x1f"));
        QCOMPARE(listed(*window), QStringList{"x1f"});
    }
}

void TestDungeonWindow::openingafloorofthedungeonshowsit()
{
    for (const char *name : {"b1f", "b2f"})
        QVERIFY(writefloor(QLatin1String(name)));
    const auto window = showwindow(path("b1f.karvelo"));
    drawwall(*window);
    // No question: nothing is discarded, the edit stays on its floor.
    ModalGuard guard;
    QVERIFY(window->document()->openasked(path("b2f.karvelo")));
    QCOMPARE(guard.opened(), 0);
    QCOMPARE(shown(*window), QStringLiteral("b2f"));
    // The one unsaved floor is b1f, which is no longer shown.
    QCOMPARE(window->dungeon()->unsaved().size(), 1);
}

void TestDungeonWindow::folderchangesshow()
{
    for (const char *name : {"b1f", "b2f", "b3f"})
        QVERIFY(writefloor(QLatin1String(name)));
    const auto window = showwindow(path("b1f.karvelo"));
    key(*window, Qt::Key_PageDown, Qt::ControlModifier);
    drawwall(*window);
    // Back to b1f, so that the floor with changes is not the one shown when the folder changes.
    key(*window, Qt::Key_PageUp, Qt::ControlModifier);

    QVERIFY(writefloor(QStringLiteral("b4f")));
    // The window notices folder changes some time later, so these checks keep running the event
    // loop until the list matches or the time runs out.
    QTRY_COMPARE(listed(*window), (QStringList{"b1f", "b2f*", "b3f", "b4f"}));
    QVERIFY(QFile::rename(path("b3f.karvelo"), path("b30f.karvelo")));
    // The renamed floor also moves in the list: 30 comes after 4, so b30f follows b4f.
    QTRY_COMPARE(listed(*window), (QStringList{"b1f", "b2f*", "b4f", "b30f"}));
    QVERIFY(QFile::remove(path("b4f.karvelo")));
    QTRY_COMPARE(listed(*window), (QStringList{"b1f", "b2f*", "b30f"}));
    // A floor with unsaved changes whose file vanished stays, changes and all.
    QVERIFY(QFile::remove(path("b2f.karvelo")));
    // A retrying check would prove nothing here, because the expected list equals the present one
    // and would match at once. The fixed wait gives the window time to notice the removal before
    // the list is compared.
    QTest::qWait(300);
    QCOMPARE(listed(*window), (QStringList{"b1f", "b2f*", "b30f"}));
    key(*window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(shown(*window), QStringLiteral("b2f"));
    QVERIFY(window->undoact->isEnabled());
}

void TestDungeonWindow::newfloor()
{
    // None of these values is writefloor()'s default, so the final comparison shows that the new
    // floor takes its size, signs and offsets from the floor shown.
    QVERIFY(writefloor(QStringLiteral("b1f"), 9, 7, -1, 1, 12, -3));
    const auto window = showwindow(path("b1f.karvelo"));
    // One name per trigger of the action: the first is already taken, the second is free. Once
    // both are used, the replacement dialog returns an empty name.
    QStringList answers{QStringLiteral("b1f"), QStringLiteral("b2f")};
    FloorCommands::namedialog = [&](QWidget *, const QString &, const QString &) {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    QAction *act = window->findChild<QAction *>(QStringLiteral("newflooract"));
    // An existing name is refused with a message, and nothing is made.
    QString warning;
    // Set up before the first trigger, which doesn't return until the message box is closed.
    whenmodal<QMessageBox>([&](QMessageBox *box) {
        warning = box->text();
        box->accept();
    });
    act->trigger();
    QVERIFY(warning.contains(QStringLiteral("b1f.karvelo")));
    QCOMPARE(listed(*window), QStringList{"b1f"});
    act->trigger();
    QCOMPARE(listed(*window), (QStringList{"b1f", "b2f"}));
    QCOMPARE(shown(*window), QStringLiteral("b2f"));
    const MapEngine &made = *window->floor()->map();
    QCOMPARE((QVector<int>{made.width(), made.height(), made.signx(), made.signy(), made.offsetx(),
                           made.offsety()}),
             (QVector<int>{9, 7, -1, 1, 12, -3}));
    // The file is there as soon as the floor is made, without a save.
    QVERIFY(QFileInfo::exists(path("b2f.karvelo")));
}

void TestDungeonWindow::panelshownandremembered()
{
    QVERIFY(writefloor(QStringLiteral("b1f")));
    auto window = showwindow(path("b1f.karvelo"));
    QCOMPARE(window->dockWidgetArea(window->floordock), Qt::LeftDockWidgetArea);
    QVERIFY(window->floordock->isVisible());
    QAction *toggle = window->findChild<QAction *>(QStringLiteral("floorpanelact"));
    QCOMPARE(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    toggle->trigger();
    QVERIFY(!window->floordock->isVisible());
    QVERIFY(window->close());
    // Destroys the first window before the second is built, so the state can only come through the
    // settings. toggle pointed into the old window and has to be looked up again below.
    window.reset();
    // The fallback is true, so a missing entry would fail this check; it passes only if closing
    // the window really stored false.
    QCOMPARE(config().boolean(QStringLiteral("floorPanel"), true), false);
    window = showwindow(path("b1f.karvelo"));
    QVERIFY(!window->floordock->isVisible());
    toggle = window->findChild<QAction *>(QStringLiteral("floorpanelact"));
    toggle->trigger();
    QVERIFY(window->floordock->isVisible());
}

// The 検索 dock is one of the docks: shown at closing, shown at the next start.
void TestDungeonWindow::searchdockremembered()
{
    QVERIFY(writefloor(QStringLiteral("b1f")));
    auto window = showwindow(path("b1f.karvelo"));
    auto *search = window->findChild<SearchDock *>();
    QVERIFY(!search->isVisible());
    // The dock starts hidden and the find action shows it, so its being visible in the second
    // window must come from the remembered state.
    window->findChild<QAction *>(QStringLiteral("findact"))->trigger();
    QVERIFY(search->isVisible());
    QVERIFY(window->close());
    // search belongs to this window and is dangling from here on, hence the new findChild() below.
    window.reset();
    window = showwindow(path("b1f.karvelo"));
    QVERIFY(window->findChild<SearchDock *>()->isVisible());
    QVERIFY(window->floordock->isVisible());
}

// The search lists its floors as the panel does: b10f after b2f.
void TestDungeonWindow::searchinthepanelsorder()
{
    for (const char *name : {"b10f", "b2f", "b1f"})
        QVERIFY(writefloor(QLatin1String(name)));
    // Opens on the middle floor, so a search that put the shown floor first would give a different
    // order from the panel's.
    const auto window = showwindow(path("b2f.karvelo"));
    auto *search = window->findChild<SearchDock *>();
    window->findChild<QAction *>(QStringLiteral("findact"))->trigger();
    // The empty query lists every note: each floor's mark at (0, 0).
    QTRY_COMPARE(search->results()->rowCount(), 3);
    QStringList floors;
    for (int row = 0; row < 3; ++row)
        floors << search->results()->linetext(row).section(QLatin1Char(' '), 0, 0);
    QCOMPARE(floors, listed(*window));
}

// The class has Q_OBJECT but is defined in this .cpp, so the moc output has to be included after
// it.
QTEST_MAIN(TestDungeonWindow)
#include "tst_dungeonwindow.moc"
