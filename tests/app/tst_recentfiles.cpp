/*
 * Drives a real main window to check which maps enter the recent list, how the menu shows them,
 * whether the list survives in the settings file, and what happens to unsaved changes when a map
 * is opened from the menu or by a drop. The tests share the program-wide settings, map, history
 * and file dialog hook, so each one starts with a new temporary folder and a scripted file dialog,
 * and the hook and settings are put back afterwards. Answers to dialogs have to be prepared before
 * the action that asks for them.
 */
#include "documentcommands.h"
#include "filename.h"
#include "karveloasksavedialog.h"
#include "mainwindow.h"
#include "windowfloor.h"
#include "mapengine.h"
#include "modaldriver.h"
#include "settings.h"
#include "windowsettings.h"
#include "undomanager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <memory>

using modaldriver::ModalGuard;
using modaldriver::whenmodal;

class TestRecentFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openandsavekeepthelist();
    void tennewestinthesettingsfile();
    void menushowsmissingmapsdisabled();
    void namenotutf8survivesarestart();
    void entryopensaftertheprompt_data();
    void entryopensaftertheprompt();
    void droppedmapopensaftertheprompt_data();
    void droppedmapopensaftertheprompt();

private:
    QString map(const QString &name) const;
    // The texts of the recent-files menu as it opens, "-" for a separator,
    // "(off)" after a disabled entry.
    QStringList menutexts(MainWindow &window) const;
    void edit();
    bool drop(MainWindow &window, const QList<QUrl> &urls);

    std::unique_ptr<QTemporaryDir> _dir;
    // Paths the scripted file dialog returns, taken from the front; once they run out it returns
    // an empty string.
    QStringList _fileanswers;
};

void TestRecentFiles::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // Points the settings at the temporary folder, so a test neither reads nor overwrites the
    // user's own list.
    usewindowsettings(_dir->path());
    _fileanswers.clear();
    // The hook is static and the lambda holds this, so cleanup() has to replace it before the test
    // object goes away.
    DocumentCommands::filedialog = [this](const DocumentCommands::FileDialogRequest &) {
        return _fileanswers.isEmpty() ? QString() : _fileanswers.takeFirst();
    };
}

void TestRecentFiles::cleanup()
{
    DocumentCommands::filedialog = &DocumentCommands::runfiledialog;
    // The settings object outlives the test, so the list is emptied here to keep its paths, which
    // are about to vanish with the folder, out of the next test.
    config().clear();
    _dir.reset();
}

// Returns the path of a file in the temporary folder, copying the example map there if the name is
// new. The content is the same for each name, even "notes.txt", so a test that expects a refusal
// there depends on the name alone.
QString TestRecentFiles::map(const QString &name) const
{
    const QString path = _dir->filePath(name);
    if (!QFile::exists(path))
        QFile::copy(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"), path);
    return path;
}

QStringList TestRecentFiles::menutexts(MainWindow &window) const
{
    // Emitting the signal by name runs the slots that prepare the menu without popping it up.
    // Tests that trigger an entry call this function first for that effect, even when they ignore
    // the texts.
    QMetaObject::invokeMethod(window.recentmenu, "aboutToShow");
    QStringList texts;
    for (QAction *action : window.recentmenu->actions())
        texts << (action->isSeparator()
                      ? QStringLiteral("-")
                      : action->text() +
                            (action->isEnabled() ? QString() : QStringLiteral("(off)")));
    return texts;
}

// Changes the map and records the new state in the history, which leaves the document with unsaved
// changes and makes a later open ask first.
void TestRecentFiles::edit()
{
    windowmap()->setmark(1, 1, QStringLiteral("x"));
    windowhistory()->save(windowmap()->savestring());
}

// Plays the two events of a drop straight into the window, in the order Qt sends them. If the drag
// is refused on entry, no drop follows and the result is false; otherwise the result tells whether
// the drop itself was accepted.
bool TestRecentFiles::drop(MainWindow &window, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    return dropped.isAccepted();
}

// Every open and save puts its map first, as an absolute path, once.
void TestRecentFiles::openandsavekeepthelist()
{
    const QString a = map(QStringLiteral("a.karvelo"));
    const QString b = _dir->filePath(QStringLiteral("b.karvelo"));
    MainWindow window;
    QVERIFY(window.open(a));
    // Queued before the call, because saving under a new name asks the file dialog for its path at
    // once.
    _fileanswers << b;
    QVERIFY(window.saveas_triggered());
    QCOMPARE(config().recentfiles(), QStringList({b, a}));

    // A relative path names the same map: it moves up, it is not added twice.
    const QString oldcwd = QDir::currentPath();
    QDir::setCurrent(_dir->path());
    const bool opened = window.open(QStringLiteral("a.karvelo"));
    // The working directory belongs to the whole process, so it is restored before the check,
    // which would leave the function on failure.
    QDir::setCurrent(oldcwd);
    QVERIFY(opened);
    QCOMPARE(config().recentfiles(), QStringList({a, b}));

    // A map that could not be opened does not enter the list.
    QFile bad(_dir->filePath(QStringLiteral("bad.karvelo")));
    // Opening for writing and closing leaves an empty file: it exists, but holds no map to read.
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.close();
    ModalGuard guard;
    QVERIFY(!window.open(bad.fileName()));
    QCOMPARE(config().recentfiles(), QStringList({a, b}));
}

// Only the ten newest are kept, and they reach the settings file at the close.
void TestRecentFiles::tennewestinthesettingsfile()
{
    auto window = std::make_unique<MainWindow>();
    QStringList opened;
    // Opens m0 to m11 and prepends each, so the expected order runs from m11 down; with ten kept,
    // the list ends at m2 and drops m1 and m0.
    for (int i = 0; i < 12; ++i) {
        opened.prepend(map(QStringLiteral("m%1.karvelo").arg(i)));
        QVERIFY(window->open(opened.first()));
    }
    QVERIFY(window->close());
    window.reset();
    // A separate Settings object reads the file, so the check sees what was written at the close
    // and not the list still in memory.
    Settings written;
    written.load(configfilename());
    QCOMPARE(written.recentfiles(), opened.mid(0, MainWindow::maxrecentfiles));
}

void TestRecentFiles::menushowsmissingmapsdisabled()
{
    const QString a = map(QStringLiteral("a.karvelo"));
    // The "&" in the name tests escaping: a menu takes a single one as a shortcut mark, so the
    // entry must show "&&".
    const QString gone = map(QStringLiteral("gone & back.karvelo"));
    MainWindow window;
    QCOMPARE(menutexts(window), QStringList({QStringLiteral("履歴を消去(off)")}));
    QVERIFY(window.open(gone));
    QVERIFY(window.open(a));
    // Removed only after both maps were opened, so the path is still in the list and its entry
    // must appear disabled rather than disappear.
    QVERIFY(QFile::remove(gone));
    const QString native = QDir::toNativeSeparators(_dir->path());
    QCOMPARE(menutexts(window),
             QStringList({QStringLiteral("&1 %1/a.karvelo").arg(native),
                          QStringLiteral("&2 %1/gone && back.karvelo(off)").arg(native),
                          QStringLiteral("-"), QStringLiteral("履歴を消去")}));

    QAction *clear = window.recentmenu->findChild<QAction *>(QStringLiteral("clearrecentact"));
    QVERIFY(clear);
    clear->trigger();
    QCOMPARE(config().recentfiles(), QStringList());
    QCOMPARE(menutexts(window), QStringList({QStringLiteral("履歴を消去(off)")}));
}

// A map whose name is not UTF-8 (Latin-1 "é") is listed after a restart
// under its own bytes, and opens from the list.
void TestRecentFiles::namenotutf8survivesarestart()
{
    // The name is built as bytes because a lone 0xE9 is not valid UTF-8.
    const QByteArray bytes = QFile::encodeName(_dir->path()) + "/caf\xe9.karvelo";
    QVERIFY(QFile::copy(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"),
                        _dir->filePath(QStringLiteral("copy.karvelo"))));
    // The C rename takes the bytes as they are, while a QString path would first pass through Qt's
    // own encoding.
    QVERIFY(::rename(QFile::encodeName(_dir->filePath(QStringLiteral("copy.karvelo"))).constData(),
                     bytes.constData()) == 0);
    // The decoded name has to turn back into the same bytes with FileName::encode(), which the
    // checks below rely on.
    const QString name = FileName::decode(bytes);
    auto window = std::make_unique<MainWindow>();
    QVERIFY(window->open(name));
    QVERIFY(window->close());
    window.reset();

    // Emptying the list before loading proves that the path comes from the file, as it would in a
    // new process.
    config().clear();
    QVERIFY(config().load(configfilename()));
    const QStringList paths = config().recentfiles();
    QCOMPARE(paths.size(), 1);
    QCOMPARE(FileName::encode(paths.first()), bytes);
    window = std::make_unique<MainWindow>();
    const QStringList texts = menutexts(*window);
    QVERIFY2(!texts.first().endsWith(QStringLiteral("(off)")), qPrintable(texts.first()));
    // The menu shows the replacement character for the odd byte, while the stored path keeps the
    // byte itself.
    QVERIFY2(texts.first().endsWith(QStringLiteral("caf\uFFFD.karvelo")),
             qPrintable(texts.first()));
    // Opening must therefore use the stored path: the text shown no longer says which byte the
    // name held.
    window->recentmenu->actions().first()->trigger();
    QCOMPARE(FileName::encode(windowmap()->filename), bytes);
}

void TestRecentFiles::entryopensaftertheprompt_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("discard") << "discard" << true;
    QTest::newRow("cancel") << "cancel" << false;
}

void TestRecentFiles::entryopensaftertheprompt()
{
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    const QString a = map(QStringLiteral("a.karvelo"));
    MainWindow window;
    QVERIFY(window.open(a));
    // Leaves an unnamed new map in the window while a.karvelo stays first in the list, so a
    // changed file name can only come from the entry.
    QVERIFY(window.new_triggered());
    edit();
    const QString edited = windowmap()->savestring();
    int asked = 0;
    // Registered before the trigger, because the question is modal and the trigger does not return
    // until it is answered.
    whenmodal<KarveloAskSaveDialog>([&](KarveloAskSaveDialog *box) {
        ++asked;
        box->button(answer == QLatin1String("discard") ? QMessageBox::Discard : QMessageBox::Cancel)
            ->click();
    });
    menutexts(window);
    window.recentmenu->actions().first()->trigger();
    QCOMPARE(asked, 1);
    // After a discard the map is a.karvelo with nothing unsaved; after a cancel the name stays
    // empty and the edit is still there, still unsaved.
    QCOMPARE(windowmap()->filename, opens ? a : QString());
    QCOMPARE(windowhistory()->commited(), opens);
    if (!opens)
        QCOMPARE(windowmap()->savestring(), edited);
}

void TestRecentFiles::droppedmapopensaftertheprompt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a map, changes discarded") << "a.karvelo"
                                              << "discard" << true;
    QTest::newRow("a map, prompt cancelled") << "a.karvelo"
                                             << "cancel" << false;
    QTest::newRow("upper-case extension") << "B.KARVELO"
                                          << "discard" << true;
    // The empty answer marks the row where the drop must be refused and no question may come.
    QTest::newRow("not a map") << "notes.txt" << QString() << false;
}

void TestRecentFiles::droppedmapopensaftertheprompt()
{
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    const QString file = map(name);
    MainWindow window;
    edit();
    int asked = 0;
    if (!answer.isEmpty())
        whenmodal<KarveloAskSaveDialog>([&](KarveloAskSaveDialog *box) {
            ++asked;
            box->button(answer == QLatin1String("discard") ? QMessageBox::Discard
                                                           : QMessageBox::Cancel)
                ->click();
        });
    // The drop is accepted even in the row where the prompt is then cancelled, since the question
    // only comes after the drop has returned.
    QCOMPARE(drop(window, {QUrl::fromLocalFile(file)}), !answer.isEmpty());
    // The map opens once the drop has finished.
    QTRY_COMPARE(asked, answer.isEmpty() ? 0 : 1);
    // Keeps the event loop running a little longer, so that an open started after the answer, or
    // wrongly started for a refused file, has time to show in the checks below.
    QTest::qWait(20);
    QCOMPARE(windowmap()->filename, opens ? file : QString());
    QCOMPARE(windowhistory()->commited(), opens);
}

QTEST_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
