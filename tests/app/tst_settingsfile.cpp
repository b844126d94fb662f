// The window's settings file: a file that cannot be read is set aside and
// said so once, and never replaced by the defaults; a portable program in a
// folder it cannot write keeps its settings in the user's folder.
//
// As root the test runs in a mount namespace of its own, entered before Qt
// starts any thread, so its read-only mounts stay private to it.
#include "testfiles.h"
#include "mainwindow.h"
#include "settings.h"
#include "settingsfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool ownmounts = false;

const QByteArray settingsoftest = "checkForUpdates: false\nautosaveSeconds: 0\n";

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unreadablefilesetasideandtoldonce();
    void unreadablefilethatcannotbemovedstays();
    void portableprograminareadonlyfolder();

private:
    QString path(const QString &name) const { return _dir->filePath(name); }
    bool makereadonly(const QString &dir);
    // Closes every message box that shows while the window runs, keeping its text.
    void collectboxes();

    std::unique_ptr<QTemporaryDir> _dir;
    QStringList _mounts;
    QStringList _boxes;
    QTimer _closer;
};

void TestSettingsFile::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    _boxes.clear();
    _closer.disconnect();
    connect(&_closer, &QTimer::timeout, this, &TestSettingsFile::collectboxes);
    _closer.start(5);
}

void TestSettingsFile::cleanup()
{
    _closer.stop();
    for (const QString &dir : qAsConst(_mounts))
        umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    _mounts.clear();
    configfilename().clear();
    config().clear();
    _dir.reset();
}

bool TestSettingsFile::makereadonly(const QString &dir)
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

void TestSettingsFile::collectboxes()
{
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        _boxes << box->windowTitle() + QLatin1Char('|') + box->text();
        box->close();
    }
}

// A broken file is kept under another name and said so once; the close
// writes the settings of this run to a new file.
void TestSettingsFile::unreadablefilesetasideandtoldonce()
{
    const QString file = path(QStringLiteral("Karvelo.config"));
    const QByteArray broken = settingsoftest + "zoom: 150\nwindowSize: [\n";
    QVERIFY(writefile(file, broken));
    SettingsFile::loadfrom(file);
    QCOMPARE(configfilename(), file);
    QVERIFY(config().root()->pairs.isEmpty());
    config().parse(settingsoftest);

    auto window = std::make_unique<MainWindow>();
    SettingsFile::reportload(window.get());
    SettingsFile::reportload(window.get());
    QCOMPARE(_boxes.size(), 1);
    QVERIFY2(_boxes.first().startsWith(QStringLiteral("設定|")), qPrintable(_boxes.first()));
    QVERIFY2(_boxes.first().contains(QDir::toNativeSeparators(file + Settings::unreadablesuffix)),
             qPrintable(_boxes.first()));
    QCOMPARE(readfile(file + Settings::unreadablesuffix), broken);

    QVERIFY(window->close());
    window.reset();
    QCOMPARE(_boxes.size(), 1);
    QCOMPARE(readfile(file + Settings::unreadablesuffix), broken);
    Settings written;
    QVERIFY(written.load(file));
    QVERIFY(written.windowsize().has_value());
}

// A broken file that cannot be renamed (its folder is read-only) stays as
// it was: the close writes nothing over it and says nothing more.
void TestSettingsFile::unreadablefilethatcannotbemovedstays()
{
    const QString folder = path(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Karvelo.config");
    const QByteArray broken = "zoom: [150\n";
    QVERIFY(writefile(file, broken));
    if (!makereadonly(folder))
        QSKIP("cannot make a folder read-only here");
    SettingsFile::loadfrom(file);
    QVERIFY(!config().savable());
    config().parse(settingsoftest);
    auto window = std::make_unique<MainWindow>();
    SettingsFile::reportload(window.get());
    QCOMPARE(_boxes.size(), 1);
    QVERIFY2(_boxes.first().contains(QDir::toNativeSeparators(file)), qPrintable(_boxes.first()));
    QVERIFY(window->close());
    window.reset();
    QCOMPARE(_boxes.size(), 1);
    QCOMPARE(readfile(file), broken);
}

// A portable program (its data beside it) whose folder cannot be written:
// the settings go to the user's folder from the start, beginning with
// those beside the program, which stay as they were.
void TestSettingsFile::portableprograminareadonlyfolder()
{
    const QString program = path(QStringLiteral("portable"));
    QVERIFY(QDir().mkpath(program + QStringLiteral("/images")));
    const QString beside = program + QStringLiteral("/Karvelo.config");
    const QByteArray portable = settingsoftest + "zoom: 150\n";
    QVERIFY(writefile(beside, portable));
    if (!makereadonly(program))
        QSKIP("cannot make a folder read-only here");
    const QString userdir = path(QStringLiteral("config/karvelo"));
    SettingsFile::load(program, userdir);
    QCOMPARE(configfilename(), userdir + QStringLiteral("/Karvelo.config"));
    QCOMPARE(config().zoom().value_or(0), 150);

    auto window = std::make_unique<MainWindow>();
    SettingsFile::reportload(window.get());
    QVERIFY(window->close());
    window.reset();
    QCOMPARE(_boxes, QStringList());
    QCOMPARE(readfile(beside), portable);
    Settings written;
    QVERIFY(written.load(configfilename()));
    QCOMPARE(written.zoom().value_or(0), 150);
    QVERIFY(written.windowsize().has_value());
}

int main(int argc, char *argv[])
{
    // Before QApplication: a process with threads cannot take a mount
    // namespace of its own.
    ownmounts = enterprivatemounts();
    // The user's folders are a scratch directory, never the real ones.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    TestSettingsFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsfile.moc"
