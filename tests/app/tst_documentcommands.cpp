/*
 * Drives a real MainWindow through New, Open, Save, Save As, Undo, Redo, close, map resizing and
 * origin setting, and checks the map's text, file name, title and history afterwards. A command
 * that opens a modal box does not return until the box closes, so a test queues the handler that
 * will answer it before it calls the command. File dialogs are replaced: the command's request is
 * logged in _filerequests and the next path in _fileanswers is its answer. The map and the history
 * are reached through windowmap() and windowhistory(), which take no window, so a test makes its
 * window first. Files and settings live in a temporary directory that is made and removed around
 * each test.
 */
#include "documentcommands.h"
#include "filename.h"
#include "karveloasksavedialog.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "windowfloor.h"
#include "windowtitle.h"
#include "mapengine.h"
#include "mapframe.h"
#include "modaldriver.h"
#include "setoriginedialog.h"
#include "setsizedialog.h"
#include "settings.h"
#include "uifont.h"
#include "undomanager.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using modaldriver::ModalGuard;
using modaldriver::whenmodal;

namespace {

// What a message box showed, read while it was open.
struct Shown
{
    // Incremented, not set, so one Shown can follow several boxes through a test: originmode
    // expects 1, 2 and 3 in turn. Zero means no box was answered.
    int count = 0;
    QString title;
    QString text;
    // Held to be compared with the window under test; Shown does not own it.
    QWidget *parent = nullptr;
    QMessageBox::StandardButtons buttons;
    QFont font;
};

// Answers the next message box that is not the unsaved-changes prompt (a
// warning or an information box) with answer, and records what it showed.
// Polls, so it finds a box that opens after another modal one has closed.
void onmessagebox(Shown *shown, QMessageBox::StandardButton answer = QMessageBox::Ok,
                  int tries = 500, int delay = 0)
{
    // The timer fires inside an event loop, here the one the box itself runs. The lambda copies
    // the pointer, not the Shown, so the Shown has to live until the box is answered or the
    // polling ends: 500 tries 10 ms apart, about five seconds.
    QTimer::singleShot(delay, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // With no modal widget active the cast gives null and the same branch polls again. The
        // unsaved-changes prompt is passed over so that answerprompt can deal with it; both
        // handlers can then be queued for one command.
        if (!box || qobject_cast<KarveloAskSaveDialog *>(box)) {
            // When the tries run out nothing is reported here: count stays as it was, and the
            // test's own comparison of count fails.
            if (tries > 0)
                onmessagebox(shown, answer, tries - 1, 10);
            return;
        }
        // The box is read before the click, because the click ends it and the command may then
        // destroy it.
        ++shown->count;
        shown->title = box->windowTitle();
        shown->text = box->text();
        shown->parent = box->parentWidget();
        shown->buttons = box->standardButtons();
        shown->font = box->font();
        // button() gives null when the box has no such button. Closing the box instead still ends
        // its event loop, so the command returns and the test can go on to its checks.
        if (QAbstractButton *button = box->button(answer))
            button->click();
        else
            box->close();
    });
}

// Answers the next unsaved-changes prompt: "save", "discard" or "cancel"
// click that button, "escape" presses Escape, "close" closes the box.
void answerprompt(const QString &answer, Shown *shown)
{
    // answer is copied into the handler, which runs after this function has returned. shown is a
    // plain pointer, so the caller's Shown must still exist when the prompt opens.
    whenmodal<KarveloAskSaveDialog>([answer, shown](KarveloAskSaveDialog *box) {
        ++shown->count;
        shown->text = box->text();
        shown->parent = box->parentWidget();
        // The texts are tried in turn and the last branch has no test of its own, so a misspelt
        // answer closes the box just as "close" does.
        if (answer == QLatin1String("save"))
            box->button(QMessageBox::Save)->click();
        else if (answer == QLatin1String("discard"))
            box->button(QMessageBox::Discard)->click();
        else if (answer == QLatin1String("cancel"))
            box->button(QMessageBox::Cancel)->click();
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
}

// Gives an empty array both for an empty file and for one that cannot be opened. Line ends are
// folded to "\n", so a file can be compared with savestring() whichever line ends it was written
// with.
QByteArray readfile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().replace("\r\n", "\n");
}

// True only if the file opened and took all the bytes. Missing folders are made first, and old
// content is cut off by the open. The file is closed on return, so its modification time can be
// set afterwards.
bool writefile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The document as one comparable state: its text, file name, title and history.
struct DocumentState
{
    QString text;
    QString filename;
    QString title;
    // True after a new map, an open or a save. It says more than the text does: undoing back to
    // the saved text leaves it false.
    bool commited;
    bool canundo;
    bool canredo;
    // QCOMPARE uses this for whole states, so one line shows that a refused or failed command
    // changed nothing a user could see.
    bool operator==(const DocumentState &o) const
    {
        return text == o.text && filename == o.filename && title == o.title &&
               commited == o.commited && canundo == o.canundo && canredo == o.canredo;
    }
};

// The values fill the struct by position, so their order must follow the fields; the three bools
// at the end could be swapped without a compile error. Map and history come from the global
// accessors, only the title from the window passed in.
DocumentState documentstate(MainWindow &window)
{
    return {windowmap()->savestring(),   windowmap()->filename,      showntitle(&window),
            windowhistory()->commited(), windowhistory()->canundo(), windowhistory()->canredo()};
}

} // namespace

namespace QTest {
// QCOMPARE calls this to print a mismatch and frees the result with delete[], which is why it
// comes from qstrdup. The specialization must stand before the first comparison that uses it. The
// map text is left out: if the two printed states look the same, the texts differ.
template <> char *toString(const DocumentState &s)
{
    return qstrdup(QStringLiteral("file '%1', title '%2', commited %3, undo %4, redo %5")
                       .arg(s.filename, s.title)
                       .arg(s.commited)
                       .arg(s.canundo)
                       .arg(s.canredo)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, and init and cleanup run around each row as well. The
// helpers further down are not slots, so they are not run as tests.
class TestDocumentCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void promptdialog_data();
    void promptdialog();
    void newonacleanhistoryasksnothing();
    void promptanswers_data();
    void promptanswers();
    void discardthencancelopenkeepsthechanges();
    void openstartsafreshhistory();
    void savewithafilewriteswithoutadialog();
    void saveasretitlesandlatersavesgothere();
    void saveasaddstheextension_data();
    void saveasaddstheextension();
    void savedialogaddstheextension();
    void undoredobacktothesavedtextisstillchanged();
    void titlemarksunsavedchanges();
    void changedondisk_data();
    void changedondisk();
    void titlekeepsaplaceholderinthename();
    void undoredoenabledonlywhentheycanact();
    void filedialogsstartinthefilesdirectory_data();
    void filedialogsstartinthefilesdirectory();
    void badfileatstartup_data();
    void badfileatstartup();
    void badfilethroughopen_data();
    void badfilethroughopen();
    void failedsavewarnsandstaysunsaved();
    void failedsaveinthepromptstopstheclose();
    void mapsize_data();
    void mapsize();
    void originmode();
    void namenotinutf8();
    void resizebeyondthereaderrefused();
    void rebasebeyondthereaderrefused();
    void snapshotthatdoesnotloadwarns();

private:
    // The caller owns the window. It is a local of the test, so it is gone before cleanup takes
    // the settings and the directory away.
    std::unique_ptr<MainWindow> makewindow(const QString &mapfile = QString());
    QString path(const QString &name) const { return _dir->filePath(name); }
    QString examplecopy(const QString &name);
    void edit();
    void badfile(const QString &kind, QString *path, QString *reason);

    // Owns the directory on disk: resetting the pointer deletes the files in it.
    std::unique_ptr<QTemporaryDir> _dir;
    // The file dialogs' answers, taken in turn (none left: cancelled), and
    // what they were asked.
    QStringList _fileanswers;
    // init does not reset this, so the marks go on counting from one test to the next. A test may
    // rely on two edits giving different texts, but not on which number is written.
    int _edits = 0;
    // One entry for each time a file dialog was asked for, so its size tells whether a command
    // went to a dialog at all.
    QList<DocumentCommands::FileDialogRequest> _filerequests;
};

// Runs before each test and each data row, so that no row sees the files, settings or unused
// answers of the one before.
void TestDocumentCommands::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    // configfilename() hands out a reference, and assigning to it moves the settings file into the
    // temporary directory. The close tests later check that no file appeared at this path.
    configfilename() = path(QStringLiteral("Karvelo.config"));
    config().clear();
    // No release-feed lookup: it would reach out to the network.
    config().root()->set(QStringLiteral("checkForUpdates"),
                         YamlNode::scalar(QStringLiteral("false")));
    _fileanswers.clear();
    _filerequests.clear();
    // The lambda holds this, and cleanup puts the real function back. It returns at once without
    // opening a window, so ModalGuard counts no box for a file dialog.
    DocumentCommands::filedialog = [this](const DocumentCommands::FileDialogRequest &request) {
        _filerequests << request;
        return _fileanswers.isEmpty() ? QString() : _fileanswers.takeFirst();
    };
}

// Runs after a failed test too, so it also tidies up after a test that returned early.
void TestDocumentCommands::cleanup()
{
    // Cancels the alarm that badfile sets for the fifo rows. Left running, its signal would end
    // the program in the middle of some later test.
    alarm(0);
    DocumentCommands::filedialog = &DocumentCommands::runfiledialog;
    config().clear();
    _dir.reset();
}

// Without a file name the window gets an empty string and starts on a new map, 20 by 20 and titled
// 無題.
std::unique_ptr<MainWindow> TestDocumentCommands::makewindow(const QString &mapfile)
{
    return std::make_unique<MainWindow>(mapfile);
}

// The name may hold folders, as in "maps/deeper/b2.karvelo", and they are made first because
// QFile::copy does not make them. It does not replace an existing file either, so a name is to be
// used once in a test.
QString TestDocumentCommands::examplecopy(const QString &name)
{
    const QString copy = path(name);
    QDir().mkpath(QFileInfo(copy).path());
    QFile::copy(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"), copy);
    return copy;
}

// An edit as an accepted cell detail dialog makes it: the map changed, a
// snapshot taken. Every edit gives a new text.
void TestDocumentCommands::edit()
{
    // The counter goes up before it is written: if the last mark was "4", this one is "5". Writing
    // the same mark twice would leave the text unchanged, and the undo tests could not tell one
    // state from the next.
    windowmap()->setmark(0, 0, QString::number(++_edits));
    // The snapshot holds the map after the change, so this has to follow setmark. Undo then goes
    // back to the snapshot before it.
    windowhistory()->save(windowmap()->savestring());
}

// The prompt names a file without its folder and without its last extension:
// "/maps/b3f.old.karvelo" is shown as "b3f.old". These files need not exist, as the test sets the
// name and reads nothing.
void TestDocumentCommands::promptdialog_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("text");

    QTest::newRow("no file") << QString() << "無題 への変更を保存しますか?";
    QTest::newRow("a file") << "/maps/b1.karvelo"
                            << "b1 への変更を保存しますか?";
    QTest::newRow("several dots") << "/maps/b3f.old.karvelo"
                                  << "b3f.old への変更を保存しますか?";
}

// The prompt as the window makes it, for a map with and without a file.
void TestDocumentCommands::promptdialog()
{
    QFETCH(QString, filename);
    QFETCH(QString, text);
    const auto window = makewindow();
    // Sets the name on the map directly, past Open and Save As, so that the prompt's wording can
    // be tried for a file that is not there.
    windowmap()->filename = filename;
    edit();

    // A QCOMPARE that fails inside the handler returns from the handler, not from the test. The
    // flag is set after the comparisons, so it shows that they were all reached and passed.
    bool checked = false;
    whenmodal<KarveloAskSaveDialog>([&](KarveloAskSaveDialog *box) {
        QCOMPARE(box->text(), text);
        QCOMPARE(box->parentWidget(), window.get());
        QCOMPARE(box->font().family(), defaultfontname);
        QCOMPARE(box->font().pointSize(), 9);
        QCOMPARE(box->windowTitle(), QString());
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->standardButtons(),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Save));
        QCOMPARE(box->button(QMessageBox::Save)->text(), QStringLiteral("保存する(&S)"));
        QCOMPARE(box->button(QMessageBox::Discard)->text(), QStringLiteral("保存しない(&N)"));
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
        checked = true;
        box->button(QMessageBox::Cancel)->click();
    });
    // False tells the calling command to stop. The handler clicked Cancel, and it ran inside this
    // call.
    QVERIFY(!window->confirmdiscarding());
    QVERIFY(checked);
}

void TestDocumentCommands::newonacleanhistoryasksnothing()
{
    const auto window = makewindow(examplecopy(QStringLiteral("example.karvelo")));
    // Kept to be compared as an address. New puts another MapEngine in its place, so it is not to
    // be read afterwards.
    const MapEngine *old = windowmap();
    // Must exist before the command runs. It closes a box that opens against expectation, which
    // would otherwise keep the command from returning, and counts it.
    ModalGuard guard;
    QVERIFY(window->new_triggered());
    QCOMPARE(guard.opened(), 0);
    QVERIFY(windowmap() != old);
    QCOMPARE(windowmap()->width(), 20);
    QCOMPARE(windowmap()->height(), 20);
    QVERIFY(windowmap()->filename.isEmpty());
    QCOMPARE(showntitle(window.get()), QStringLiteral("無題 - Karvelo"));
    QVERIFY(windowhistory()->commited());
    QVERIFY(!window->undoact->isEnabled());
    QVERIFY(!window->redoact->isEnabled());
}

// goeson is both the value New must return and the sign that the map was replaced. Choosing Save
// is not enough for that: if the Save As dialog it leads to is cancelled, New stops as well.
void TestDocumentCommands::promptanswers_data()
{
    QTest::addColumn<QString>("answer");
    // What the Save As dialog answers when the prompt's Save leads there.
    QTest::addColumn<QString>("saveas");
    QTest::addColumn<bool>("goeson");

    QTest::newRow("cancel") << "cancel" << QString() << false;
    QTest::newRow("escape") << "escape" << QString() << false;
    QTest::newRow("box closed") << "close" << QString() << false;
    QTest::newRow("discard") << "discard" << QString() << true;
    QTest::newRow("save, save as cancelled") << "save" << QString() << false;
    QTest::newRow("save, save as written") << "save"
                                           << "saved.karvelo" << true;
}

// New after an edit on a map without a file, with each answer to the prompt.
void TestDocumentCommands::promptanswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, saveas);
    QFETCH(bool, goeson);
    const auto window = makewindow();
    edit();
    const MapEngine *old = windowmap();
    // Taken as text now, because after a New that goes on, the old map is no longer there to be
    // asked.
    const QString edited = old->savestring();
    const DocumentState before = documentstate(*window);
    // For the row "save, save as cancelled" nothing is queued here, and the replaced file dialog
    // then answers with a null string, which counts as Cancel.
    if (!saveas.isEmpty())
        _fileanswers << path(saveas);

    Shown prompt;
    answerprompt(answer, &prompt);
    QCOMPARE(window->new_triggered(), goeson);
    QCOMPARE(prompt.count, 1);
    QCOMPARE(prompt.text, QStringLiteral("無題 への変更を保存しますか?"));
    // The map has no file, so Save in the prompt has to ask for a name, once. With the other
    // answers no file dialog may appear.
    QCOMPARE(_filerequests.size(), answer == QLatin1String("save") ? 1 : 0);
    if (!_filerequests.isEmpty())
        QVERIFY(_filerequests.first().save);

    if (!goeson) {
        // No new map: the same object with its edit, history and title.
        QCOMPARE(windowmap(), old);
        QCOMPARE(documentstate(*window), before);
        QVERIFY(window->undoact->isEnabled());
        return;
    }
    // From here on New went through: the history starts afresh, so the edit cannot be undone back
    // into the new map.
    QVERIFY(windowmap() != old);
    QCOMPARE(showntitle(window.get()), QStringLiteral("無題 - Karvelo"));
    QVERIFY(windowhistory()->commited());
    QVERIFY(!window->undoact->isEnabled());
    if (!saveas.isEmpty())
        QCOMPARE(QString::fromUtf8(readfile(path(saveas))), edited);
}

// Pins down that choosing Discard does not throw anything away by itself. The changes go when
// another map has really been loaded.
void TestDocumentCommands::discardthencancelopenkeepsthechanges()
{
    const auto window = makewindow();
    edit();
    const MapEngine *map = windowmap();
    const DocumentState before = documentstate(*window);

    // The file is asked first (a floor of the dungeon open needs no
    // question): cancelling it asks nothing and changes nothing.
    {
        ModalGuard guard;
        window->open_triggered();
        QCOMPARE(guard.opened(), 0);
    }
    QCOMPARE(_filerequests.size(), 1);
    QVERIFY(!_filerequests.first().save);
    QCOMPARE(windowmap(), map);
    QCOMPARE(documentstate(*window), before);

    // Discard, then a file that cannot be read: the map keeps its changes,
    // and the next command asks again.
    Shown prompt;
    // Two handlers wait for one command. The prompt comes first and is taken by answerprompt,
    // while onmessagebox passes over it and goes on polling until the warning opens.
    answerprompt(QStringLiteral("discard"), &prompt);
    Shown warning;
    onmessagebox(&warning);
    // Nothing was written under this name, so the open fails after the prompt has been answered.
    _fileanswers << path(QStringLiteral("missing.karvelo"));
    window->open_triggered();
    QCOMPARE(prompt.count, 1);
    QCOMPARE(warning.count, 1);
    QCOMPARE(windowmap(), map);
    QCOMPARE(documentstate(*window), before);
    answerprompt(QStringLiteral("cancel"), &prompt);
    QVERIFY(!window->new_triggered());
    // The same Shown is used again, so the second prompt takes the count from 1 to 2. That a
    // prompt came at all shows the earlier Discard did not mark the changes as saved.
    QCOMPARE(prompt.count, 2);
    QCOMPARE(documentstate(*window), before);
}

void TestDocumentCommands::openstartsafreshhistory()
{
    const QString file = examplecopy(QStringLiteral("maps/b1.old.karvelo"));
    const auto window = makewindow();
    edit();

    Shown prompt;
    answerprompt(QStringLiteral("discard"), &prompt);
    _fileanswers << file;
    window->open_triggered();
    QCOMPARE(prompt.count, 1);

    // The reference is read by an engine of its own, and both sides are compared through
    // savestring(), so the check does not depend on how the file's text is laid out.
    MapEngine expected(1, 1, 1, 1, 0, 0);
    QVERIFY(expected.load(file));
    QCOMPARE(windowmap()->savestring(), expected.savestring());
    QCOMPARE(windowmap()->filename, file);
    QCOMPARE(showntitle(window.get()), QStringLiteral("b1.old - Karvelo"));
    QVERIFY(windowhistory()->commited());
    QVERIFY(!window->undoact->isEnabled());
    QVERIFY(!window->redoact->isEnabled());
    // The canvas follows the opened map's size.
    QCOMPARE(window->mainframe->mapframe->size(), window->mainframe->mapframe->mapsize());

    // The file already open is a floor of the dungeon open: it is shown as
    // it is, edits and history kept, and nothing is asked.
    edit();
    const QString edited = windowmap()->savestring();
    QVERIFY(window->undoact->isEnabled());
    ModalGuard guard;
    _fileanswers << file;
    window->open_triggered();
    QCOMPARE(guard.opened(), 0);
    QCOMPARE(windowmap()->savestring(), edited);
    QVERIFY(!windowhistory()->commited());
    QVERIFY(window->undoact->isEnabled());
}

// Saving must not cut the history: both Undo and Redo still have a step to take afterwards.
void TestDocumentCommands::savewithafilewriteswithoutadialog()
{
    const QString file = examplecopy(QStringLiteral("example.karvelo"));
    const auto window = makewindow(file);
    edit();
    edit();
    // After edits n and n+1 this leaves the map at n, with one step back and one forward. Save has
    // to write the map as it stands, n, and not the newest snapshot.
    window->undo_triggered();
    QVERIFY(window->undoact->isEnabled());
    QVERIFY(window->redoact->isEnabled());

    ModalGuard guard;
    QVERIFY(window->save_triggered());
    QCOMPARE(guard.opened(), 0);
    QVERIFY(_filerequests.isEmpty());
    QCOMPARE(QString::fromUtf8(readfile(file)), windowmap()->savestring());
    QVERIFY(windowhistory()->commited());
    QVERIFY(window->undoact->isEnabled());
    QVERIFY(window->redoact->isEnabled());
    QCOMPARE(showntitle(window.get()), QStringLiteral("example - Karvelo"));
}

void TestDocumentCommands::saveasretitlesandlatersavesgothere()
{
    const QString first = examplecopy(QStringLiteral("example.karvelo"));
    // Read before the edit, to show at the end that neither Save As nor the later Save touched the
    // first file.
    const QByteArray original = readfile(first);
    const auto window = makewindow(first);
    edit();

    // A name with an extension of its own is written as the dialog gives it.
    const QString second = path(QStringLiteral("other/地下 二階.map"));
    // The folder must be there beforehand: a save into a missing folder fails, as
    // failedsavewarnsandstaysunsaved shows.
    QDir().mkpath(QFileInfo(second).path());
    _fileanswers << second;
    QVERIFY(window->saveas_triggered());
    QCOMPARE(_filerequests.size(), 1);
    QVERIFY(_filerequests.first().save);
    QCOMPARE(showntitle(window.get()), QStringLiteral("地下 二階 - Karvelo"));
    QCOMPARE(windowmap()->filename, second);
    QCOMPARE(QString::fromUtf8(readfile(second)), windowmap()->savestring());
    // The name ends in ".map", so ".karvelo" must not be put after it.
    QVERIFY(!QFile::exists(second + QStringLiteral(".karvelo")));
    QVERIFY(windowhistory()->commited());

    edit();
    QVERIFY(!windowhistory()->commited());
    QVERIFY(window->save_triggered());
    // Still the one request from Save As. The second save took its file from the map's new name
    // and asked nothing.
    QCOMPARE(_filerequests.size(), 1);
    QCOMPARE(QString::fromUtf8(readfile(second)), windowmap()->savestring());
    QCOMPARE(readfile(first), original);
}

// The clean flag follows what was done, not what the text is. The history holds the opened map,
// the saved edit and a later edit; the test comes back to the saved one twice, by Undo from above
// and by Redo from below, and it counts as changed both times.
void TestDocumentCommands::undoredobacktothesavedtextisstillchanged()
{
    const QString file = examplecopy(QStringLiteral("example.karvelo"));
    const auto window = makewindow(file);
    edit();
    QVERIFY(window->save_triggered());
    const QString saved = windowmap()->savestring();

    edit();
    window->undo_triggered();
    QCOMPARE(windowmap()->savestring(), saved);
    QVERIFY(!windowhistory()->commited());
    window->undo_triggered();
    window->redo_triggered();
    QCOMPARE(windowmap()->savestring(), saved);
    QVERIFY(!windowhistory()->commited());
    // Undo and Redo keep the file and the name in the title, which marks
    // the changes.
    QCOMPARE(windowmap()->filename, file);
    QCOMPARE(showntitle(window.get()), QStringLiteral("example* - Karvelo"));

    // Closing asks; Cancel keeps the window and writes no settings.
    Shown prompt;
    answerprompt(QStringLiteral("cancel"), &prompt);
    // close() returns false when the window refuses the close event, as it must after Cancel.
    QVERIFY(!window->close());
    QCOMPARE(prompt.count, 1);
    QCOMPARE(prompt.text, QStringLiteral("example への変更を保存しますか?"));
    QVERIFY(!QFile::exists(configfilename()));
}

// The title as the window manager shows it, through a whole session: the
// marker follows the clean flag, also where the history's commit emits nothing.
void TestDocumentCommands::titlemarksunsavedchanges()
{
    const auto window = makewindow();
    // Reads the title anew at each call, so the same lambda serves before and after each command.
    const auto title = [&] { return showntitle(window.get()); };
    QCOMPARE(title(), QStringLiteral("無題 - Karvelo"));
    edit();
    QCOMPARE(title(), QStringLiteral("無題* - Karvelo"));

    const QString file = path(QStringLiteral("b1f.karvelo"));
    _fileanswers << file;
    QVERIFY(window->saveas_triggered());
    QCOMPARE(title(), QStringLiteral("b1f - Karvelo"));
    edit();
    QCOMPARE(title(), QStringLiteral("b1f* - Karvelo"));
    QVERIFY(window->save_triggered());
    QCOMPARE(title(), QStringLiteral("b1f - Karvelo"));
    // The map was clean after the save, and a step back makes it differ from the file again, so
    // the marker has to return.
    window->undo_triggered();
    QCOMPARE(title(), QStringLiteral("b1f* - Karvelo"));

    // New and Open start clean again, after the prompt.
    Shown prompt;
    answerprompt(QStringLiteral("discard"), &prompt);
    QVERIFY(window->new_triggered());
    QCOMPARE(title(), QStringLiteral("無題 - Karvelo"));
    edit();
    // Goes past the file dialog. The Discard queued above was used up by New, so this call is
    // expected to open the file over the new edit without a prompt.
    QVERIFY(window->open(file));
    QCOMPARE(title(), QStringLiteral("b1f - Karvelo"));
}

// What counts is the file's bytes, not its date or size. A newer time with the same bytes asks
// nothing, and other bytes under the same time and size do ask. A file that vanished has nothing
// to lose, so it is written without a question.
void TestDocumentCommands::changedondisk_data()
{
    // What happens to the file between this editor's open and its save.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("written");

    QTest::newRow("other editor saved, cancel") << "other editor"
                                                << "cancel" << true << false;
    QTest::newRow("other editor saved, escape") << "other editor"
                                                << "escape" << true << false;
    QTest::newRow("other editor saved, overwrite") << "other editor"
                                                   << "overwrite" << true << true;
    QTest::newRow("same size and time, other bytes") << "same size"
                                                     << "cancel" << true << false;
    QTest::newRow("touched, same bytes") << "touched" << QString() << false << true;
    QTest::newRow("vanished") << "vanished" << QString() << false << true;
    QTest::newRow("unchanged") << "none" << QString() << false << true;
}

// Two editors on one map: this window and a second editor's document, which
// loads and saves the same file as the window's commands do.
void TestDocumentCommands::changedondisk()
{
    QFETCH(QString, change);
    QFETCH(QString, answer);
    QFETCH(bool, asks);
    QFETCH(bool, written);
    const QString file = examplecopy(QStringLiteral("b1f.karvelo"));
    const auto window = makewindow(file);
    const QByteArray original = readfile(file);

    // Follows what the file should hold if this editor's save is refused.
    QByteArray theirs = original;
    if (change == QLatin1String("other editor")) {
        // Stands for the second editor: an engine that is not the window's loads the file, changes
        // a cell and writes it back.
        MapEngine other(1, 1, 1, 1, 0, 0);
        QVERIFY(other.load(file));
        other.setmark(3, 3, QStringLiteral("他"));
        QVERIFY(other.save(file));
        theirs = readfile(file);
    } else if (change == QLatin1String("same size")) {
        // Read before the write, which changes it, and put back below. "size:" and "sizf:" are
        // both five bytes long, so neither the size nor the time gives the change away.
        const QDateTime time = QFileInfo(file).lastModified();
        theirs = QByteArray(original).replace("size:", "sizf:");
        QVERIFY(theirs != original);
        QVERIFY(writefile(file, theirs));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("touched")) {
        QTest::qSleep(20);
        QVERIFY(writefile(file, original));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // A minute ahead, so that the time is surely another one even where the file system stores
        // times coarsely.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60),
                              QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("vanished")) {
        QVERIFY(QFile::remove(file));
    }

    // Comes after the change on disk, so this window now has changes of its own which the other
    // editor's file lacks.
    edit();
    const QString ours = windowmap()->savestring();
    Shown shown;
    // Closes any box that should not open; the guard's polling would race
    // the prompt's handler, so there is one or the other.
    std::unique_ptr<ModalGuard> guard;
    if (!asks)
        guard = std::make_unique<ModalGuard>();
    else
        whenmodal<QMessageBox>([&](QMessageBox *box) {
            ++shown.count;
            shown.title = box->windowTitle();
            shown.text = box->text();
            // The buttons are looked up by their text. QMap sorts its keys, so the list compared
            // next is in character order, with キ (U+30AD) before 上 (U+4E0A), however the box
            // arranges them.
            QMap<QString, QAbstractButton *> buttons;
            for (QAbstractButton *button : box->buttons())
                buttons.insert(button->text(), button);
            QCOMPARE(buttons.keys(),
                     QStringList({QStringLiteral("キャンセル"), QStringLiteral("上書きする")}));
            // Enter presses the default button, so a hasty Enter must not overwrite the other
            // editor's work.
            QCOMPARE(box->defaultButton(), buttons.value(QStringLiteral("キャンセル")));
            if (answer == QLatin1String("escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                buttons
                    .value(answer == QLatin1String("overwrite") ? QStringLiteral("上書きする")
                                                                : QStringLiteral("キャンセル"))
                    ->click();
        });
    // The handler queued above runs inside this call, so shown is filled in when it returns.
    const bool saved = window->save_triggered();
    if (guard)
        QCOMPARE(guard->opened(), 0);
    QCOMPARE(shown.count, asks ? 1 : 0);
    QCOMPARE(saved, written);
    if (asks) {
        QCOMPARE(shown.title, QStringLiteral("保存"));
        // The box shows the path with the platform's own separators, so the expected path is
        // converted before the comparison.
        QVERIFY2(shown.text.contains(QDir::toNativeSeparators(file)), qPrintable(shown.text));
    }
    if (written) {
        // Also covers the vanished file, which the save has made again.
        QCOMPARE(QString::fromUtf8(readfile(file)), ours);
        QVERIFY(windowhistory()->commited());
        // What this editor wrote is the new reference: the next save asks nothing.
        edit();
        guard = std::make_unique<ModalGuard>();
        QVERIFY(window->save_triggered());
        QCOMPARE(guard->opened(), 0);
    } else {
        // Cancel and Escape leave the other editor's bytes on disk and this editor's changes
        // unsaved in the window.
        QCOMPARE(readfile(file), theirs);
        QVERIFY(!windowhistory()->commited());
        QCOMPARE(showntitle(window.get()), QStringLiteral("b1f* - Karvelo"));
    }
}

// Qt reads "[*]" in a title as the marker's place; a file named with it
// keeps it as it is.
void TestDocumentCommands::titlekeepsaplaceholderinthename()
{
    const QString file = path(QStringLiteral("a[*]b.karvelo"));
    // Copied here with its result checked, since this test depends on the file system taking a
    // name with "[*]" in it.
    QVERIFY(QFile::copy(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"), file));
    const auto window = makewindow(file);
    QCOMPARE(showntitle(window.get()), QStringLiteral("a[*]b - Karvelo"));
    edit();
    QCOMPARE(showntitle(window.get()), QStringLiteral("a[*]b* - Karvelo"));
}

// Walks along three snapshots, t0, t1 and t2. At t2 only Undo can act, at t1 both, at t0 only
// Redo. QMap-like ordering plays no part: the pair is Undo first, then Redo.
void TestDocumentCommands::undoredoenabledonlywhentheycanact()
{
    const auto window = makewindow();
    const auto states = [&window] {
        return qMakePair(window->undoact->isEnabled(), window->redoact->isEnabled());
    };
    const QString t0 = windowmap()->savestring();
    QCOMPARE(states(), qMakePair(false, false));
    edit();
    const QString t1 = windowmap()->savestring();
    QVERIFY(t1 != t0);
    QCOMPARE(states(), qMakePair(true, false));
    edit();
    QCOMPARE(states(), qMakePair(true, false));

    window->undo_triggered();
    QCOMPARE(windowmap()->savestring(), t1);
    QCOMPARE(states(), qMakePair(true, true));
    window->undo_triggered();
    QCOMPARE(windowmap()->savestring(), t0);
    QCOMPARE(states(), qMakePair(false, true));
    // A disabled item cannot be chosen: triggering it runs nothing.
    window->undoact->trigger();
    QCOMPARE(windowmap()->savestring(), t0);

    // Goes through the action itself, so it also shows that the action is wired to Redo.
    window->redoact->trigger();
    QCOMPARE(windowmap()->savestring(), t1);
    QCOMPARE(states(), qMakePair(true, true));
    // A new edit drops what could be redone.
    edit();
    QCOMPARE(states(), qMakePair(true, false));
}

// A bare name would not show in the Open dialog, whose filter is *.karvelo.
void TestDocumentCommands::saveasaddstheextension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("bare name") << "b1f"
                               << "b1f.karvelo";
    QTest::newRow("bare name with a space") << "地下 二階"
                                            << "地下 二階.karvelo";
    QTest::newRow("folder with a dot") << "v1.2/b1f"
                                       << "v1.2/b1f.karvelo";
    QTest::newRow("own extension") << "b1f.map"
                                   << "b1f.map";
    QTest::newRow("the extension") << "b1f.karvelo"
                                   << "b1f.karvelo";
}

void TestDocumentCommands::saveasaddstheextension()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const auto window = makewindow();
    edit();
    // For "v1.2/b1f" this makes the folder v1.2; saving does not make it.
    QDir().mkpath(QFileInfo(path(typed)).path());
    _fileanswers << path(typed);
    QVERIFY(window->saveas_triggered());
    // The suffix is given without a dot. The replaced dialog ignores it and returns the name as
    // typed, so the extension checked below must have been added by the command itself.
    QCOMPARE(_filerequests.first().defaultsuffix, QStringLiteral("karvelo"));
    QCOMPARE(windowmap()->filename, path(written));
    QCOMPARE(QString::fromUtf8(readfile(path(written))), windowmap()->savestring());
    // Where an extension was added, no second file may be left under the bare name. Where the
    // names agree, the file is there by right.
    if (typed != written)
        QVERIFY(!QFile::exists(path(typed)));
    QCOMPARE(showntitle(window.get()), QFileInfo(written).completeBaseName() + " - Karvelo");
    QVERIFY(windowhistory()->commited());
}

// The save dialog itself adds the extension to a typed bare name, so that it
// asks before overwriting the file that will be written.
void TestDocumentCommands::savedialogaddstheextension()
{
    // Filled in by hand with the values the commands use, because this test calls runfiledialog
    // itself and skips the replacement set in init.
    DocumentCommands::FileDialogRequest request;
    request.save = true;
    request.directory = _dir->path();
    request.filter = DocumentCommands::filefilter;
    request.selectedfilter = DocumentCommands::selectedfilter;
    request.defaultsuffix = DocumentCommands::defaultsuffix;
    bool ran = false;
    whenmodal<QFileDialog>([&](QFileDialog *dialog) {
        ran = true;
        // "fileNameEdit" is the object name of the name field in Qt's own file dialog. A native
        // dialog has no such child, so the lookup depends on Qt's dialog being the one shown.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("b1f"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QString chosen = DocumentCommands::runfiledialog(request);
    QVERIFY(ran);
    QCOMPARE(QFileInfo(chosen).fileName(), QStringLiteral("b1f.karvelo"));
    // The temporary directory may be reached through a symbolic link, and the dialog may give the
    // path in another form. Both are resolved before they are compared.
    QCOMPARE(QFileInfo(QFileInfo(chosen).path()).canonicalFilePath(),
             QFileInfo(_dir->path()).canonicalFilePath());
}

void TestDocumentCommands::filedialogsstartinthefilesdirectory_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("saveas");

    QTest::newRow("open, no file") << QString() << false;
    QTest::newRow("save as, no file") << QString() << true;
    QTest::newRow("open, a file") << "maps/b1.karvelo" << false;
    QTest::newRow("save as, a file") << "maps/deeper/b2.karvelo" << true;
}

void TestDocumentCommands::filedialogsstartinthefilesdirectory()
{
    QFETCH(QString, file);
    QFETCH(bool, saveas);
    // Without a file the window is given an empty name, and the dialog request must then carry an
    // empty directory.
    const QString opened = file.isEmpty() ? QString() : examplecopy(file);
    const auto window = makewindow(opened);

    // No answer is queued, so the dialog counts as cancelled. Save As reports that as false.
    if (saveas)
        QVERIFY(!window->saveas_triggered());
    else
        window->open_triggered();
    QCOMPARE(_filerequests.size(), 1);
    // Points into _filerequests, so it holds only as long as no further dialog is asked for.
    const DocumentCommands::FileDialogRequest &request = _filerequests.first();
    QCOMPARE(request.save, saveas);
    QVERIFY(!request.parent);
    QCOMPARE(request.caption, QString());
    // The folder of the file that is open: for "maps/deeper/b2.karvelo" it is the folder ending in
    // maps/deeper.
    QCOMPARE(request.directory, opened.isEmpty() ? QString() : QFileInfo(opened).path());
    QCOMPARE(request.filter, QStringLiteral("*.karvelo;;*.*"));
    QCOMPARE(request.selectedfilter, QStringLiteral("*.karvelo"));
    // Cancelled: nothing changed.
    QCOMPARE(windowmap()->filename, opened);
}

// Files that cannot be opened as maps, with a word the warning must give.
void TestDocumentCommands::badfile(const QString &kind, QString *file, QString *reason)
{
    *file = path(QStringLiteral("bad/%1.karvelo").arg(kind));
    // Nothing is made for this kind: the path simply does not exist. For the others something is
    // put at the path, each meant to fail at another step of the reading.
    if (kind == QLatin1String("missing")) {
        *reason = QStringLiteral("読み込めません");
    } else if (kind == QLatin1String("fifo")) {
        QDir().mkpath(QFileInfo(*file).path());
        // A fifo exists and can be named like a file, but opening it for reading waits until
        // something opens it for writing, so a reader has to look at the kind of file first.
        // mkfifo is a system call and takes the name as bytes.
        QVERIFY(mkfifo(QFile::encodeName(*file).constData(), 0600) == 0);
        *reason = QStringLiteral("通常のファイルではありません");
        // Opening it must not block; if it does, the alarm ends the test.
        alarm(20);
    } else if (kind == QLatin1String("directory")) {
        // Makes the folder at the path itself, so the name ends in .karvelo but belongs to a
        // directory.
        QDir().mkpath(*file);
        *reason = QString();
    } else if (kind == QLatin1String("not yaml")) {
        // The bracket opens a YAML list that is not closed, so the text fails in the YAML parser,
        // before there is a document to look at.
        QVERIFY(writefile(*file, "map: [unclosed\n"));
        *reason = QString();
    } else if (kind == QLatin1String("no map")) {
        // Good YAML with a size but no "map" key, so it fails one step later, when the document is
        // read as a map.
        QVERIFY(writefile(*file, "size:\n  x: 2\n  y: 1\n"));
        *reason = QString();
    }
}

void TestDocumentCommands::badfileatstartup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("directory") << "directory";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("not yaml") << "not yaml";
    QTest::newRow("not a map document") << "no map";
}

void TestDocumentCommands::badfileatstartup()
{
    QFETCH(QString, kind);
    QString file, reason;
    badfile(kind, &file, &reason);

    Shown warning;
    // Queued before the window is made, because the warning opens while makewindow is still
    // running: the count is already 1 when it returns.
    onmessagebox(&warning);
    const auto window = makewindow(file);
    QCOMPARE(warning.count, 1);
    QCOMPARE(warning.parent, window.get());
    QCOMPARE(warning.title, QStringLiteral("開く"));
    QVERIFY2(warning.text.startsWith(file + QStringLiteral(" を開けませんでした。\n")),
             qPrintable(warning.text));
    // The reason the reader gave follows on the next line.
    QVERIFY(warning.text.section(QLatin1Char('\n'), 1).size() > 0);
    QVERIFY(warning.text.contains(reason));

    // The editor goes on with the new map.
    MapEngine fresh(20, 20, 1, -1, 0, 19);
    // The reference is an engine built as 20 by 20 with offset (0, 19), the same start that the
    // rows of mapsize count from.
    QCOMPARE(windowmap()->savestring(), fresh.savestring());
    QVERIFY(windowmap()->filename.isEmpty());
    QCOMPARE(showntitle(window.get()), QStringLiteral("無題 - Karvelo"));
    QVERIFY(windowhistory()->commited());
    QVERIFY(!window->undoact->isEnabled());
}

void TestDocumentCommands::badfilethroughopen_data()
{
    // Uses the same rows, so that a bad file is tried both from the command line and through Open.
    badfileatstartup_data();
}

void TestDocumentCommands::badfilethroughopen()
{
    QFETCH(QString, kind);
    QString file, reason;
    badfile(kind, &file, &reason);
    const auto window = makewindow(examplecopy(QStringLiteral("example.karvelo")));
    edit();
    edit();
    // Two edits and one Undo leave a step in both directions, so the comparison at the end can
    // show that neither was lost.
    window->undo_triggered();
    const MapEngine *map = windowmap();
    const DocumentState before = documentstate(*window);

    Shown prompt;
    // The prompt is answered with Discard before the file proves unreadable, so this is the point
    // where a map dropped too early would be lost.
    answerprompt(QStringLiteral("discard"), &prompt);
    Shown warning;
    onmessagebox(&warning);
    _fileanswers << file;
    window->open_triggered();
    QCOMPARE(prompt.count, 1);
    QCOMPARE(warning.count, 1);
    QCOMPARE(warning.parent, window.get());
    QVERIFY2(warning.text.startsWith(file + QStringLiteral(" を開けませんでした。\n")),
             qPrintable(warning.text));
    QVERIFY(warning.text.contains(reason));

    // Map, history (Undo and Redo included), file name and title as they were.
    QCOMPARE(windowmap(), map);
    QCOMPARE(documentstate(*window), before);
    QVERIFY(window->undoact->isEnabled());
    QVERIFY(window->redoact->isEnabled());
}

void TestDocumentCommands::failedsavewarnsandstaysunsaved()
{
    const auto window = makewindow();
    edit();
    const DocumentState before = documentstate(*window);
    // Neither folder exists, and saving does not make them, so the write must fail. The name has
    // its extension already, so the warning starts with exactly this path.
    const QString file = path(QStringLiteral("missing/dir/map.karvelo"));

    Shown warning;
    onmessagebox(&warning);
    _fileanswers << file;
    QVERIFY(!window->saveas_triggered());
    QCOMPARE(warning.count, 1);
    QCOMPARE(warning.parent, window.get());
    QCOMPARE(warning.title, QStringLiteral("保存"));
    QVERIFY2(warning.text.startsWith(file + QStringLiteral(" を保存できませんでした。\n")),
             qPrintable(warning.text));
    // The file name is part of the state: a failed Save As must not leave the map named after a
    // file that was not written.
    QCOMPARE(documentstate(*window), before);
    QVERIFY(!QFile::exists(file));

    // Save on a map without a file goes through Save As and fails the same way.
    onmessagebox(&warning);
    // The first answer was taken from the list by Save As, so the second try needs its own.
    _fileanswers << file;
    QVERIFY(!window->save_triggered());
    QCOMPARE(warning.count, 2);
    QCOMPARE(documentstate(*window), before);
}

void TestDocumentCommands::failedsaveinthepromptstopstheclose()
{
    const QString file = examplecopy(QStringLiteral("dir/example.karvelo"));
    const auto window = makewindow(file);
    // The window must really be on screen, or the later check that it is still visible would mean
    // nothing.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    edit();
    const DocumentState before = documentstate(*window);
    // The file's folder is gone: Save cannot write.
    QVERIFY(QDir(path(QStringLiteral("dir"))).removeRecursively());

    Shown prompt;
    answerprompt(QStringLiteral("save"), &prompt);
    Shown warning;
    onmessagebox(&warning);
    // The whole chain runs in this call: the close asks, Save fails to write, the warning opens,
    // and the close is refused. Were the failure ignored, the window would close and take the edit
    // with it.
    QVERIFY(!window->close());
    QCOMPARE(prompt.count, 1);
    QCOMPARE(warning.count, 1);
    QVERIFY(warning.text.startsWith(file));
    QVERIFY(window->isVisible());
    QCOMPARE(documentstate(*window), before);
    QVERIFY(!QFile::exists(configfilename()));
    // The map has a file, so the prompt's Save goes straight to it and does not fall back on Save
    // As when that fails.
    QVERIFY(_filerequests.isEmpty());
}

// A change on the left or the top also moves the offset. The new map starts at (0, 19): taking 5
// columns off the left gives width 20 - 5 = 15 and offset x 0 + 5 = 5; adding 3 rows on top gives
// height 23 and offset y 19 + 3 = 22.
void TestDocumentCommands::mapsize_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");

    QTest::newRow("cancel") << false << "leftsize" << -5 << QSize(20, 20) << QPoint(0, 19);
    QTest::newRow("left -5") << true << "leftsize" << -5 << QSize(15, 20) << QPoint(5, 19);
    QTest::newRow("top +3") << true << "topsize" << 3 << QSize(20, 23) << QPoint(0, 22);
    QTest::newRow("nothing changed") << true << "topsize" << 0 << QSize(20, 20) << QPoint(0, 19);
}

// A resize through the menu item and the dialog, then Undo back.
void TestDocumentCommands::mapsize()
{
    QFETCH(bool, accept);
    QFETCH(QString, box);
    QFETCH(int, value);
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    const auto window = makewindow();
    const QString before = windowmap()->savestring();
    // Found by its object name, so renaming the action in the window breaks this lookup and not
    // the compilation.
    QAction *action = window->findChild<QAction *>(QStringLiteral("setmapsizeact"));
    QVERIFY(action);

    bool seen = false;
    whenmodal<SetSizeDialog>([&](SetSizeDialog *dialog) {
        seen = true;
        QCOMPARE(dialog->parentWidget(), window.get());
        // The map has 20 rows, so at most 19 can be taken away and one is left.
        QCOMPARE(dialog->topsize->minimum(), -19);
        // The row names the spin box, "leftsize" or "topsize". The cancel row sets a value as
        // well, so it shows that Cancel drops it.
        dialog->findChild<QSpinBox *>(box)->setValue(value);
        dialog->buttonbox->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
    });
    action->trigger();
    QVERIFY(seen);
    // Taken after the action has run, in case the resize puts another engine in place.
    const MapEngine &map = *windowmap();
    QCOMPARE(QSize(map.width(), map.height()), size);
    QCOMPARE(QPoint(map.offsetx(), map.offsety()), offset);
    // The canvas must be resized along with the map, and again after Undo, which changes the size
    // back.
    QCOMPARE(window->mainframe->mapframe->size(), window->mainframe->mapframe->mapsize());
    if (!accept) {
        QCOMPARE(map.savestring(), before);
        QVERIFY(windowhistory()->commited());
        QVERIFY(!window->undoact->isEnabled());
        return;
    }
    // Even a resize that changed nothing counts as an edit.
    QVERIFY(!windowhistory()->commited());
    QVERIFY(window->undoact->isEnabled());
    window->undo_triggered();
    QCOMPARE(windowmap()->savestring(), before);
    QCOMPARE(windowmap()->width(), 20);
    QCOMPARE(window->mainframe->mapframe->size(), window->mainframe->mapframe->mapsize());
}

// One menu action both starts and stops the mode. When it is off, a box with OK and Cancel asks,
// and only OK turns it on. When it is on, a box with OK alone reports the end.
void TestDocumentCommands::originmode()
{
    const auto window = makewindow();
    MapFrame *canvas = window->mainframe->mapframe;
    QAction *action = window->findChild<QAction *>(QStringLiteral("setorigineact"));
    QVERIFY(action);
    QVERIFY(!canvas->setoriginemode);

    Shown box;
    onmessagebox(&box, QMessageBox::Cancel);
    action->trigger();
    QCOMPARE(box.count, 1);
    QCOMPARE(box.parent, window.get());
    QCOMPARE(box.title, QStringLiteral("座標設定"));
    QCOMPARE(box.text, QStringLiteral("基準にする地点をクリックしてください。"));
    QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Unlike the unsaved-changes prompt, which uses defaultfontname, this box has another font.
    QVERIFY(box.font.family() != defaultfontname);
    QVERIFY(!canvas->setoriginemode);

    onmessagebox(&box, QMessageBox::Ok);
    action->trigger();
    QCOMPARE(box.count, 2);
    QVERIFY(canvas->setoriginemode);
    // Document commands leave the mode alone.
    window->new_triggered();
    QVERIFY(canvas->setoriginemode);

    onmessagebox(&box, QMessageBox::Ok);
    action->trigger();
    QCOMPARE(box.count, 3);
    QCOMPARE(box.title, QStringLiteral("座標設定"));
    QCOMPARE(box.text, QStringLiteral("座標設定を中止します。"));
    // Wrapped so that both sides of the comparison have the same flags type; a single button is a
    // plain enum value.
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!canvas->setoriginemode);
    // Switching the mode on and off changes nothing in the map, so it must not count as an edit.
    QVERIFY(windowhistory()->commited());
}

// A map whose file name holds a Latin-1 byte opens from the command line
// (its bytes) and through the Open dialog (which names that byte U+FFFD),
// and Save writes the same file.
void TestDocumentCommands::namenotinutf8()
{
    const QString example = examplecopy(QStringLiteral("example.karvelo"));
    // The byte E9 followed by a dot is not valid UTF-8. The path is put together as bytes, because
    // a QString made by Qt's own decoding would no longer hold that byte.
    const QByteArray bytes = QFile::encodeName(_dir->path()) + "/caf\xe9.karvelo";
    // Uses the C function, which takes the bytes as they are, where QFile would encode a QString
    // first.
    QVERIFY(::rename(QFile::encodeName(example).constData(), bytes.constData()) == 0);
    MapEngine expected(1, 1, 1, 1, 0, 0);
    QVERIFY(expected.load(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo")));

    ModalGuard guard;
    // FileName::decode gives a name from which the file can be found again, so the window opens it
    // without a warning.
    const auto window = makewindow(FileName::decode(bytes));
    QCOMPARE(guard.opened(), 0);
    QCOMPARE(windowmap()->savestring(), expected.savestring());
    QCOMPARE(showntitle(window.get()), QStringLiteral("caf\ufffd - Karvelo"));

    window->new_();
    // QFile::decodeName loses the byte, as the dialog does. The open must still find the file on
    // disk from this name.
    _fileanswers << QFile::decodeName(bytes);
    window->open_triggered();
    QCOMPARE(guard.opened(), 0);
    QCOMPARE(windowmap()->savestring(), expected.savestring());
    edit();
    QVERIFY(window->save_triggered());
    QCOMPARE(guard.opened(), 0);
    // The file under its own name only: none named after U+FFFD's bytes.
    QVERIFY(!QFile::exists(QFile::decodeName(bytes)));
    // The example was renamed, not copied, so a file under the old name could only have come from
    // the save.
    QVERIFY(!QFile::exists(example));
    MapEngine reread(1, 1, 1, 1, 0, 0);
    // Read back through the real bytes, to show that the edit went into that file.
    QVERIFY(reread.load(FileName::decode(bytes)));
    QCOMPARE(reread.savestring(), windowmap()->savestring());
    // QTemporaryDir names its files as Qt does, which misses this one.
    QCOMPARE(::unlink(bytes.constData()), 0);
}

// A map at the lowest offset the reader takes: a column added on the left
// would make a file the reader refuses, so the resize is refused with a
// message and nothing changes.
void TestDocumentCommands::resizebeyondthereaderrefused()
{
    const auto window = makewindow();
    // Puts a map of 2 by 1 cells into the window's engine directly. One more column on the left
    // would take the offset from -1000000000 to -1000000001.
    QVERIFY(windowmap()->loadfromstring(QStringLiteral(
        "map:\n- ' + + + '\n- ' | | | '\n- ' + + + '\nnote: {}\noffset:\n  x: -1000000000\n"
        "  y: 0\nsign:\n  x: 1\n  y: 1\nsize:\n  x: 2\n  y: 1\n")));
    // Loading into the engine went past the history, so it is started again from this text.
    // Without that, the checks for a clean state and no Undo would be about the wrong map.
    windowhistory()->init(windowmap()->savestring());
    const QString before = windowmap()->savestring();

    // Both handlers are queued before the action: this one accepts the size dialog, and
    // onmessagebox waits for the warning that follows.
    whenmodal<SetSizeDialog>([](SetSizeDialog *dialog) {
        dialog->leftsize->setValue(1);
        dialog->buttonbox->button(QDialogButtonBox::Ok)->click();
    });
    Shown warning;
    onmessagebox(&warning);
    window->findChild<QAction *>(QStringLiteral("setmapsizeact"))->trigger();
    QCOMPARE(warning.count, 1);
    QCOMPARE(warning.parent, window.get());
    QCOMPARE(warning.title, QStringLiteral("マップのサイズ"));
    // The message must name the limit, so that the user learns why the resize was refused.
    QVERIFY2(warning.text.contains(QStringLiteral("1000000000")), qPrintable(warning.text));
    QCOMPARE(windowmap()->savestring(), before);
    QVERIFY(windowhistory()->commited());
    QVERIFY(!window->undoact->isEnabled());
}

// A note at view x 1,000,000,000 (outside the grid, as a file may hold it):
// moving the origin by +999 would put it beyond what the reader takes.
void TestDocumentCommands::rebasebeyondthereaderrefused()
{
    const auto window = makewindow();
    // The key of the note holds its place, x 1000000000 and y 0. With 999 added, x becomes
    // 1000000999, the number the warning has to show.
    QVERIFY(windowmap()->loadfromstring(QStringLiteral(
        "map:\n- ' + + + '\n- ' | | | '\n- ' + + + '\nnote:\n  +1000000000_+0000:\n"
        "    mark: far\noffset:\n  x: 0\n  y: 0\nsign:\n  x: 1\n  y: 1\nsize:\n  x: 2\n"
        "  y: 1\n")));
    windowhistory()->init(windowmap()->savestring());
    const QString before = windowmap()->savestring();
    // Set directly, which skips the message box that the menu action would open first.
    window->mainframe->mapframe->setoriginemode = true;

    whenmodal<SetOrigineDialog>([](SetOrigineDialog *dialog) {
        dialog->xbox->setValue(999);
        dialog->buttonbox->button(QDialogButtonBox::Ok)->click();
    });
    Shown warning;
    onmessagebox(&warning);
    // Stands for a click on cell (0, 0). In this mode it opens the origin dialog, which the
    // handler above accepts with x 999.
    window->mainframe->mouse_released(0, 0, QStringLiteral("c"));
    QCOMPARE(warning.count, 1);
    QCOMPARE(warning.parent, window.get());
    QCOMPARE(warning.title, QStringLiteral("座標設定"));
    QVERIFY2(warning.text.contains(QStringLiteral("1000000999")), qPrintable(warning.text));
    QCOMPARE(windowmap()->savestring(), before);
    QVERIFY(windowhistory()->commited());
    // The mode ends although the move was refused, so the next click does not ask for an origin
    // again.
    QVERIFY(!window->mainframe->mapframe->setoriginemode);
}

// A snapshot that does not load (it cannot come from an edit) is reported;
// the map and the place in the history stay as they were.
void TestDocumentCommands::snapshotthatdoesnotloadwarns()
{
    const auto window = makewindow();
    // Written straight into the history without touching the map. After the edit below, the
    // history is start, bad snapshot, edit, and Undo from the edit meets the bad one.
    windowhistory()->save(QStringLiteral("map: [unclosed\n"));
    edit();
    const QString before = windowmap()->savestring();

    Shown warning;
    onmessagebox(&warning);
    window->undo_triggered();
    QCOMPARE(warning.count, 1);
    QCOMPARE(warning.title, QStringLiteral("元に戻す"));
    QCOMPARE(windowmap()->savestring(), before);
    // Undo stays possible and Redo does not, which shows that the place in the history is still at
    // the last edit.
    QVERIFY(window->undoact->isEnabled());
    QVERIFY(!window->redoact->isEnabled());

    // Redo onto such a snapshot warns the same way.
    window->new_();
    edit();
    windowhistory()->save(QStringLiteral("map: [unclosed\n"));
    onmessagebox(&warning);
    // The history is now start, edit, bad snapshot, with the place on the bad one. This step back
    // loads the good edit and opens no box, so the handler queued above is still waiting when Redo
    // runs.
    window->undo_triggered();
    const QString edited = windowmap()->savestring();
    window->redo_triggered();
    QCOMPARE(warning.count, 2);
    QCOMPARE(warning.title, QStringLiteral("やり直し"));
    QCOMPARE(windowmap()->savestring(), edited);
    // Redo did not move forward, so its step is still ahead.
    QVERIFY(window->redoact->isEnabled());
}

// Supplies main with a QApplication, which the widgets need, and runs the slots. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDocumentCommands)
#include "tst_documentcommands.moc"
