// What the user sees when a save fails underneath the editor: a folder that
// became read-only, a full file system, a file size limit. The window warns,
// naming the file and the reason; the document stays unsaved, its title and
// file name as they were, and the file on disk is untouched.
//
// As root the test runs in a mount namespace of its own, entered before Qt
// starts any thread, so its read-only and tmpfs mounts stay private to it.
#include "testfiles.h"
#include "documentcommands.h"
#include "karveloasksavedialog.h"
#include "mainwindow.h"
#include "windowfloor.h"
#include "windowtitle.h"
#include "mapengine.h"
#include "settings.h"
#include "undomanager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

bool ownmounts = false;

struct Warning
{
    int count = 0;
    QString title;
    QString text;
    QWidget *parent = nullptr;
};

// Records and closes the next message box other than the unsaved-changes prompt.
void onwarning(Warning *shown, int tries = 500)
{
    QTimer::singleShot(tries == 500 ? 0 : 10, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || qobject_cast<KarveloAskSaveDialog *>(box)) {
            if (tries > 0)
                onwarning(shown, tries - 1);
            return;
        }
        ++shown->count;
        shown->title = box->windowTitle();
        shown->text = box->text();
        shown->parent = box->parentWidget();
        box->close();
    });
}

void answersave(int *asked, int tries = 500)
{
    QTimer::singleShot(tries == 500 ? 0 : 10, [=] {
        auto *box = qobject_cast<KarveloAskSaveDialog *>(QApplication::activeModalWidget());
        if (!box) {
            if (tries > 0)
                answersave(asked, tries - 1);
            return;
        }
        ++*asked;
        box->button(QMessageBox::Save)->click();
    });
}

// Lowers the file size limit of the process while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_old);
        rlimit lowered = _old;
        lowered.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _old{};
    void (*_handler)(int) = nullptr;
};

} // namespace

class TestSaveFaultsUi : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void failedsavewarns_data();
    void failedsavewarns();
    void failedsaveinthepromptkeepsthewindow();
    void settingsunwritableatclose();

private:
    QString path(const QString &name) const { return _dir->filePath(name); }
    // Makes dir read-only for this process; false when it cannot.
    bool makereadonly(const QString &dir);
    bool mountsmallfilesystem(const QString &dir);
    void fill(const QString &dir, qint64 leave);
    // A window with the example map opened from file, then a big edit.
    std::unique_ptr<MainWindow> openandedit(const QString &file);

    std::unique_ptr<QTemporaryDir> _dir;
    QStringList _mounts;
};

void TestSaveFaultsUi::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    configfilename() = path(QStringLiteral("Karvelo.config"));
    config().clear();
    // No release-feed lookup: it would reach out to the network.
    config().root()->set(QStringLiteral("checkForUpdates"),
                         YamlNode::scalar(QStringLiteral("false")));
    DocumentCommands::filedialog = [](const DocumentCommands::FileDialogRequest &) {
        return QString();
    };
}

void TestSaveFaultsUi::cleanup()
{
    for (const QString &dir : qAsConst(_mounts))
        umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    _mounts.clear();
    QFile::setPermissions(path(QStringLiteral("maps")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    DocumentCommands::filedialog = &DocumentCommands::runfiledialog;
    config().clear();
    _dir.reset();
}

bool TestSaveFaultsUi::makereadonly(const QString &dir)
{
    const QByteArray name = QFile::encodeName(dir);
    if (geteuid() != 0)
        return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!ownmounts || mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    _mounts << dir;
    return mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
           0;
}

bool TestSaveFaultsUi::mountsmallfilesystem(const QString &dir)
{
    if (!ownmounts ||
        mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=1m") != 0)
        return false;
    _mounts << dir;
    return true;
}

// Fills the file system of dir up to leave bytes.
void TestSaveFaultsUi::fill(const QString &dir, qint64 leave)
{
    QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - leave)));
}

std::unique_ptr<MainWindow> TestSaveFaultsUi::openandedit(const QString &file)
{
    auto window = std::make_unique<MainWindow>(file);
    // Thirty notes of 2 kB each: a document of some 60 kB.
    for (int i = 0; i < 30; ++i)
        windowmap()->setdetail(i, 0, QString(2000, QLatin1Char('x')));
    windowhistory()->save(windowmap()->savestring());
    return window;
}

void TestSaveFaultsUi::failedsavewarns_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << "readonly"
                                      << "一時ファイルを作れません";
    QTest::newRow("full file system") << "full"
                                      << "途中までしか書けませんでした";
    QTest::newRow("file size limit") << "filesize"
                                     << "途中までしか書けませんでした";
}

void TestSaveFaultsUi::failedsavewarns()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    const QString dir = path(QStringLiteral("maps"));
    QVERIFY(QDir().mkpath(dir));
    if (fault == QLatin1String("full") && !mountsmallfilesystem(dir))
        QSKIP("a small file system needs root and a mount namespace of the test's own");
    const QString file = QDir(dir).filePath(QStringLiteral("迷宮.karvelo"));
    const QByteArray old = readfile(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"));
    QVERIFY(writefile(file, old));
    const auto window = openandedit(file);
    const QString title = showntitle(window.get());
    QCOMPARE(windowmap()->filename, file);

    std::unique_ptr<FileSizeLimit> limit;
    if (fault == QLatin1String("readonly") && !makereadonly(dir))
        QSKIP("cannot make a folder read-only here");
    if (fault == QLatin1String("full"))
        fill(dir, 16 * 1024);
    if (fault == QLatin1String("filesize"))
        limit = std::make_unique<FileSizeLimit>(16 * 1024);

    Warning warning;
    onwarning(&warning);
    QAction *save = window->findChild<QAction *>(QStringLiteral("saveact"));
    QVERIFY(save);
    save->trigger();
    limit.reset();

    QCOMPARE(warning.count, 1);
    QCOMPARE(warning.parent, window.get());
    QCOMPARE(warning.title, QStringLiteral("保存"));
    QVERIFY2(warning.text.startsWith(file + QStringLiteral(" を保存できませんでした。\n")),
             qPrintable(warning.text));
    QVERIFY2(warning.text.contains(reason), qPrintable(warning.text));
    QVERIFY(!windowhistory()->commited());
    QCOMPARE(showntitle(window.get()), title);
    QCOMPARE(windowmap()->filename, file);
    QCOMPARE(readfile(file), old);
    QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{QStringLiteral("迷宮.karvelo")});
}

// Closing asks about the changes; a save that fails there keeps the window
// open with the changes, and the settings are not written.
void TestSaveFaultsUi::failedsaveinthepromptkeepsthewindow()
{
    const QString file = path(QStringLiteral("迷宮.karvelo"));
    const QByteArray old = readfile(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"));
    QVERIFY(writefile(file, old));
    const auto window = openandedit(file);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    int asked = 0;
    Warning warning;
    answersave(&asked);
    onwarning(&warning);
    bool closed = true;
    {
        FileSizeLimit limit(16 * 1024);
        closed = window->close();
    }
    QVERIFY(!closed);
    QCOMPARE(asked, 1);
    QCOMPARE(warning.count, 1);
    QVERIFY2(warning.text.startsWith(file), qPrintable(warning.text));
    QVERIFY(window->isVisible());
    QVERIFY(!windowhistory()->commited());
    QCOMPARE(readfile(file), old);
    QVERIFY(!QFile::exists(configfilename()));
}

// The settings file cannot be replaced at the close: the program ends all the
// same and the file keeps what it held.
void TestSaveFaultsUi::settingsunwritableatclose()
{
    const QString dir = path(QStringLiteral("maps"));
    QVERIFY(QDir().mkpath(dir));
    configfilename() = QDir(dir).filePath(QStringLiteral("Karvelo.config"));
    const QByteArray old = "windowSize:\n  height: 300\n  width: 400\n";
    QVERIFY(writefile(configfilename(), old));
    const auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (!makereadonly(dir))
        QSKIP("cannot make a folder read-only here");

    // Said in the window, naming the file, before it closes.
    Warning shown;
    onwarning(&shown);
    QVERIFY(window->close());
    QCOMPARE(shown.count, 1);
    QCOMPARE(shown.title, QStringLiteral("設定"));
    QVERIFY2(shown.text.contains(QDir::toNativeSeparators(configfilename())),
             qPrintable(shown.text));
    QCOMPARE(shown.parent, window.get());
    QCOMPARE(readfile(configfilename()), old);
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Karvelo.config")});
}

int main(int argc, char *argv[])
{
    // Before QApplication: a process with threads cannot take a mount
    // namespace of its own.
    ownmounts = enterprivatemounts();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSaveFaultsUi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefaults_ui.moc"
