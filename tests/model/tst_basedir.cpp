/*
 * Checks how the program finds its own folder, its data folder and the place for its settings
 * file. The first tests compare basedir() with the path Qt reports for the running executable. The
 * others hand basedirfromargv0(), datadirfor() and settingspath() made-up paths or small trees
 * built in a temporary directory, so no real installation is touched. The settings rows also need
 * folders that refuse writes, which the helpers at the top set up with permission bits for
 * ordinary users and with mounts for root. main() must therefore enter the mount namespace before
 * any test runs.
 */
#include "basedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// As root, folders are made read-only by read-only bind mounts, in a mount
// namespace of this test's own, entered before Qt starts any thread.
bool ownmounts = false;

// Gives false for an ordinary user, who works with permission bits instead, and for root where the
// system refuses a new namespace; makereadonly() then reports failure and the row is skipped.
bool enterprivatemounts()
{
    // The order matters: the recursive switch to private propagation has to act on the new
    // namespace, and without it later bind mounts could spread back to the namespace the test came
    // from.
    return geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Makes dir read-only for this process; false when it cannot.
bool makereadonly(const QString &dir)
{
    // Without the write bit nothing can be created or replaced in the folder, but files already
    // there keep their own permissions. Root is not held by these bits, hence the mounts below.
    if (geteuid() != 0)
        return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray name = QFile::encodeName(dir);
    // Two calls are needed because Linux ignores the read-only flag when a bind mount is first
    // made; only the remount applies it. Checking ownmounts first keeps the mounts out of the
    // system's shared namespace.
    return ownmounts && mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
}

// Over a folder made read-only, makes its file file writable again, as a
// file of one's own is in a folder of someone else's; as root, a writable
// bind mount of the file over itself.
bool makewritable(const QString &file)
{
    // Permission bits on the folder leave the file's own write permission as it was, so there is
    // nothing to do.
    if (geteuid() != 0)
        return true;
    const QByteArray name = QFile::encodeName(file);
    // The new mount takes over the read-only flag of the folder it lies in; remounting without
    // MS_RDONLY clears it for this one file.
    return mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND, nullptr) == 0;
}

// Can be called whether or not anything was mounted or changed, since failures are ignored;
// settingspath() calls it for every row that gets that far.
void undoreadonly(const QString &dir, const QString &file)
{
    if (geteuid() == 0) {
        // The file's mount lies on top of the folder's, so it comes off first.
        umount2(QFile::encodeName(file).constData(), MNT_DETACH);
        umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    }
    // The owner needs write permission back, or QTemporaryDir could not delete what the folder
    // holds.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TestBaseDir : public QObject
{
    Q_OBJECT

private slots:
    void givesthedirectoryofthisexecutable();
    void ignoresaworkingdirectorychange();
    void ignoresamisleadingargv0();
    void fallback_data();
    void fallback();
    void fallbackresolvessymlinks();
    void datadir_data();
    void datadir();
    void settingspath_data();
    void settingspath();
};

void TestBaseDir::givesthedirectoryofthisexecutable()
{
    // The canonical path has symbolic links resolved, so basedir() is held to the real folder even
    // when the test is started through a link.
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    QCOMPARE(basedir(), expected);
    QVERIFY(QFileInfo::exists(basedir() + QLatin1Char('/') +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void TestBaseDir::ignoresaworkingdirectorychange()
{
    const QString before = basedir();
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString oldcwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString after = basedir();
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // later tests in a deleted directory.
    QDir::setCurrent(oldcwd);
    QCOMPARE(after, before);
}

void TestBaseDir::ignoresamisleadingargv0()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN)
    // Started through PATH, argv[0] is a bare name; the executable's own
    // path still wins.
    const QString before = basedir();
    setbasedirargv0("karvelo");
    QCOMPARE(basedir(), before);
    setbasedirargv0(nullptr);
#else
    QSKIP("the executable's path is taken from argv[0] on this platform");
#endif
}

void TestBaseDir::fallback_data()
{
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("workingdir");
    QTest::addColumn<QString>("expected");

    // Paths that do not exist, so nothing is resolved on disk.
    const QString root = QStringLiteral("/nonexistent-karvelo");
    QTest::newRow("relative") << "bin/karvelo" << root + "/home" << root + "/home/bin";
    QTest::newRow("dot slash") << "./karvelo" << root + "/w" << root + "/w";
    // Joined to the working directory this is /a/b/../k/karvelo below root, which tidies to
    // /a/k/karvelo and so gives /a/k.
    QTest::newRow("parent") << "../k/karvelo" << root + "/a/b" << root + "/a/k";
    // A bare name counts as a file in the working directory; PATH plays no part in this function.
    QTest::newRow("bare name") << "karvelo" << root + "/w" << root + "/w";
    QTest::newRow("absolute") << root + "/opt/k/karvelo" << root + "/x" << root + "/opt/k";
    QTest::newRow("absolute, untidy")
        << root + "/opt//k/./karvelo" << root + "/x" << root + "/opt/k";
    QTest::newRow("no argv0") << "" << root + "/w" << root + "/w";
}

void TestBaseDir::fallback()
{
    QFETCH(QString, argv0);
    QFETCH(QString, workingdir);
    QFETCH(QString, expected);
    QCOMPARE(basedirfromargv0(argv0, workingdir), expected);
}

void TestBaseDir::fallbackresolvessymlinks()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The temporary directory may itself be reached through a link; resolving it first makes the
    // expected paths comparable with resolved results.
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath(QStringLiteral("install")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("links")));
    QFile exe(root + QStringLiteral("/install/karvelo"));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.close();
    if (!QFile::link(exe.fileName(), root + QStringLiteral("/links/karvelo")))
        QSKIP("symbolic links cannot be made here");

    // links/karvelo points to install/karvelo, so the folder of the target is expected, not the
    // folder of the link.
    QCOMPARE(basedirfromargv0(QStringLiteral("links/karvelo"), root),
             root + QStringLiteral("/install"));
    QCOMPARE(basedirfromargv0(QStringLiteral("karvelo"), root + QStringLiteral("/links")),
             root + QStringLiteral("/install"));
}

void TestBaseDir::datadir_data()
{
    // An entry ending in a slash is made as a folder, any other as an empty file.
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build tree, portable folder: beside the program")
        << QStringList{"bin/images/", "bin/help/"} << "bin";
    QTest::newRow("installed: ../share/karvelo")
        << QStringList{"share/karvelo/images/", "share/karvelo/help/"} << "share/karvelo";
    QTest::newRow("both: beside the program wins")
        << QStringList{"bin/images/", "share/karvelo/images/"} << "bin";
    QTest::newRow("neither: beside the program, as before") << QStringList{} << "bin";
    QTest::newRow("a file named images is no folder")
        << QStringList{"bin/images", "share/karvelo/images/"} << "share/karvelo";
}

void TestBaseDir::datadir()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QDir root(tmp.path());
    // Made for every row, as a plain file entry such as bin/images needs its parent to exist.
    QVERIFY(root.mkpath(QStringLiteral("bin")));
    for (const QString &entry : layout) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(root.mkpath(entry));
        } else {
            QFile file(root.filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QCOMPARE(datadirfor(root.filePath(QStringLiteral("bin"))), root.filePath(expected));
}

void TestBaseDir::settingspath_data()
{
    QTest::addColumn<QString>("programdir");
    QTest::addColumn<QString>("settingsfile"); // "", "writable" or "read-only"
    QTest::addColumn<bool>("besideprogram");
    QTest::newRow("portable folder, no settings yet") << "writable"
                                                      << "" << true;
    QTest::newRow("portable folder with its settings") << "writable"
                                                       << "writable" << true;
    QTest::newRow("folder that cannot be made (installed under a file)") << "unmakeable"
                                                                         << "" << false;
    QTest::newRow("read-only folder") << "read-only"
                                      << "" << false;
    // The file is replaced through a new one beside it, which the folder
    // cannot take: every close would fail.
    QTest::newRow("read-only folder, writable settings beside the program") << "read-only"
                                                                            << "writable" << false;
    QTest::newRow("read-only settings in a writable folder") << "writable"
                                                             << "read-only" << false;
    // Run by root, who may write there: the file would outlive the package.
    QTest::newRow("installed, folder writable") << "installed"
                                                << "" << false;
    QTest::newRow("installed, settings left beside the program") << "installed"
                                                                 << "writable" << false;
}

// Where the settings go for a program installed where it may not write,
// and for a portable one.
void TestBaseDir::settingspath()
{
    QFETCH(QString, programdir);
    QFETCH(QString, settingsfile);
    QFETCH(bool, besideprogram);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString userdir = tmp.filePath(QStringLiteral("config/karvelo"));
    QString dir = tmp.filePath(QStringLiteral("bin"));
    if (programdir == QLatin1String("unmakeable")) {
        // A regular file named usr makes usr/bin impossible to create, even for root.
        QFile blocker(tmp.filePath(QStringLiteral("usr")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        dir = tmp.filePath(QStringLiteral("usr/bin"));
    } else {
        QVERIFY(QDir().mkpath(dir));
    }
    // This folder next to bin is what makes the layout an installed one; compare the rows of
    // datadir_data().
    if (programdir == QLatin1String("installed"))
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("share/karvelo/images"))));
    const QString beside = dir + QStringLiteral("/Karvelo.config");
    if (!settingsfile.isEmpty()) {
        // The file has to exist before the folder turns read-only, since it could not be created
        // afterwards.
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        if (settingsfile == QLatin1String("read-only"))
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    }
    if (programdir == QLatin1String("read-only") &&
        (!makereadonly(dir) || (!settingsfile.isEmpty() && !makewritable(beside)))) {
        // Clears up a half-finished setup, because QSKIP leaves the function.
        undoreadonly(dir, beside);
        QSKIP("cannot make a folder read-only here");
    }
    // Confirms the setup: a row meant to have writable settings must not pass merely because the
    // file was read-only too.
    QVERIFY(settingsfile != QLatin1String("writable") || QFileInfo(beside).isWritable());
    // The leading :: is needed because the test slot of the same name hides the free function.
    const QString chosen = ::settingspath(dir, userdir);
    // The choice is made while the folder still refuses writes; undoing it before the checks means
    // that a failure or skip leaves nothing mounted.
    undoreadonly(dir, beside);
    // Root passes permission checks even on a file marked read-only, so the row would prove
    // nothing there.
    if (settingsfile == QLatin1String("read-only") && QFileInfo(beside).isWritable())
        QSKIP("permissions do not stop this user from writing");
    QCOMPARE(chosen, besideprogram ? beside : userdir + QStringLiteral("/Karvelo.config"));
}

int main(int argc, char *argv[])
{
    // Comes before QCoreApplication because unshare() moves only the calling thread, and threads
    // started later inherit its namespace.
    ownmounts = enterprivatemounts();
    QCoreApplication app(argc, argv);
    TestBaseDir test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_basedir.moc"
