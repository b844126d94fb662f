// Saving a map or the settings when the system fails underneath: a folder
// that cannot be written, a file system that fills up, a file size limit, and
// a process killed in the middle of a write. Whatever happens, the file that
// was on disk is still there, complete: the old version or the new one, never
// a mixture or a truncated file.
//
// Each fault is set up in a forked child (mount namespaces, resource limits),
// which runs the save and its checks and reports back through a pipe.
#include "mapengine.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int skipcode = 77;

QByteArray readfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writefile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// A map whose document text is some hundreds of kilobytes.
MapEngine bigmap(int size, int seed)
{
    MapEngine map(size, size, 1, -1, 0, size - 1);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y <= size; ++y) {
        for (int x = 0; x <= size; ++x) {
            map.setdata(x, y, QLatin1Char('h'), random.bounded(10));
            map.setdata(x, y, QLatin1Char('v'), random.bounded(10));
        }
    }
    for (int i = 0; i < size; ++i)
        map.setdetail(i, i, QStringLiteral("部屋 %1\n宝箱あり").arg(i + seed));
    return map;
}

Settings bigsettings(int colours)
{
    Settings settings;
    QMap<int, QString> custom;
    for (int i = 0; i < colours; ++i)
        custom.insert(i, QStringLiteral("#%1").arg(i * 7919 % 0xffffff, 6, 16, QLatin1Char('0')));
    settings.setcustomcolor(custom);
    settings.setwindowsize(QSize(900, 700));
    return settings;
}

// One thing to save: the old content already on disk, and a save of new,
// larger content that the fault should stop.
struct Subject
{
    QByteArray oldcontent;
    QByteArray newcontent;
    std::function<bool(const QString &path, QString *error)> save;
};

Subject mapsubject()
{
    Subject subject;
    subject.oldcontent = bigmap(5, 1).savestring().toUtf8();
    auto map = std::make_shared<MapEngine>(bigmap(120, 2));
    subject.newcontent = map->savestring().toUtf8();
    subject.save = [map](const QString &path, QString *error) { return map->save(path, error); };
    return subject;
}

Subject settingssubject()
{
    Subject subject;
    subject.oldcontent = bigsettings(2).serialize();
    auto settings = std::make_shared<Settings>(bigsettings(4000));
    subject.newcontent = settings->serialize();
    subject.save = [settings](const QString &path, QString *error) {
        return settings->save(path, error);
    };
    return subject;
}

// Runs body in a forked child; it returns 0 (passed), skipcode or anything
// else (failed), and what it puts in *message comes back with it.
int inchild(const std::function<int(QString *message)> &body, QString *message)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *message = QStringLiteral("no pipe");
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        QString text;
        const int code = body(&text);
        const QByteArray bytes = text.toUtf8();
        if (write(fds[1], bytes.constData(), size_t(bytes.size())) < 0)
            _exit(2);
        _exit(code);
    }
    close(fds[1]);
    QByteArray bytes;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, int(got));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *message = QString::fromUtf8(bytes);
    if (!WIFEXITED(status)) {
        *message += QStringLiteral(" (the child died of signal %1)").arg(WTERMSIG(status));
        return 1;
    }
    return WEXITSTATUS(status);
}

// A mount namespace of the child's own, so what it mounts vanishes with it.
bool privatemounts(QString *message)
{
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *message = QStringLiteral("no mount namespace here (%1)").arg(qt_error_string(errno));
        return false;
    }
    return true;
}

// Makes dir read-only for this process: a read-only bind mount as root, whom
// permission bits do not stop, or the bits otherwise.
int makereadonly(const QString &dir, QString *message)
{
    const QByteArray path = QFile::encodeName(dir);
    if (geteuid() != 0)
        return chmod(path.constData(), 0555) == 0 ? 0 : skipcode;
    if (privatemounts(message) &&
        mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
        mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        return 0;
    // Without mounts, drop to an unprivileged user for whom the folder
    // (root's, mode 0755) is read-only.
    const QByteArray parent = QFile::encodeName(QFileInfo(dir).path());
    if (chmod(parent.constData(), 0755) == 0 && chmod(path.constData(), 0755) == 0 &&
        setgid(65534) == 0 && setuid(65534) == 0)
        return 0;
    *message += QStringLiteral("; cannot make a folder read-only as root");
    return skipcode;
}

// A small tmpfs over dir; as root only.
int mountsmallfilesystem(const QString &dir, QString *message)
{
    if (geteuid() != 0) {
        *message = QStringLiteral("mounting a small file system needs root");
        return skipcode;
    }
    if (!privatemounts(message))
        return skipcode;
    const QByteArray path = QFile::encodeName(dir);
    if (mount("tmpfs", path.constData(), "tmpfs", 0, "size=2m") != 0) {
        *message = QStringLiteral("cannot mount a tmpfs (%1)").arg(qt_error_string(errno));
        return skipcode;
    }
    return 0;
}

// Fills the file system of dir, then frees room for half of bytes.
int fill(const QString &dir, qint64 bytes, QString *message)
{
    QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *message = QStringLiteral("cannot make the filler file");
        return 1;
    }
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    const qint64 keep = qMax<qint64>(0, filler.size() - bytes / 2);
    if (!filler.resize(keep)) {
        *message = QStringLiteral("cannot shrink the filler file");
        return 1;
    }
    return 0;
}

void limitfilesize(qint64 bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

QStringList entries(const QString &dir)
{
    QStringList list = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    list.removeAll(QStringLiteral("filler"));
    return list;
}

} // namespace

class TestSaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultkeepsoldfile_data();
    void faultkeepsoldfile();
    void killedmidsave_data();
    void killedmidsave();
};

void TestSaveFaults::faultkeepsoldfile_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");

    for (const QString subject : {QStringLiteral("map"), QStringLiteral("settings")}) {
        QTest::addRow("%s, read-only folder", qPrintable(subject)) << subject << "readonly"
                                                                   << "一時ファイルを作れません";
        QTest::addRow("%s, full file system", qPrintable(subject))
            << subject << "full"
            << "途中までしか書けませんでした";
        QTest::addRow("%s, file size limit", qPrintable(subject)) << subject << "filesize"
                                                                  << "途中までしか書けませんでした";
    }
}

void TestSaveFaults::faultkeepsoldfile()
{
    QFETCH(QString, subject);
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString dir = temp.filePath(QStringLiteral("maps"));
    QVERIFY(QDir().mkdir(dir));
    const QString path =
        QDir(dir).filePath(subject == QLatin1String("map") ? QStringLiteral("迷宮.karvelo")
                                                           : QStringLiteral("Karvelo.config"));
    const Subject what = subject == QLatin1String("map") ? mapsubject() : settingssubject();
    QVERIFY(what.newcontent.size() > 16 * 1024);

    QString message;
    const int code = inchild(
        [&](QString *message) {
            if (fault == QLatin1String("full")) {
                if (const int setup = mountsmallfilesystem(dir, message))
                    return setup;
            }
            if (!writefile(path, what.oldcontent)) {
                *message = QStringLiteral("cannot write the old file");
                return 1;
            }
            int setup = 0;
            if (fault == QLatin1String("readonly"))
                setup = makereadonly(dir, message);
            else if (fault == QLatin1String("full"))
                setup = fill(dir, what.newcontent.size(), message);
            else
                limitfilesize(what.newcontent.size() / 2);
            if (setup)
                return setup;

            QString error;
            if (what.save(path, &error)) {
                *message = QStringLiteral("the save reported success");
                return 1;
            }
            *message = error;
            if (!error.contains(QDir::toNativeSeparators(path)) || !error.contains(reason))
                return 1;
            if (readfile(path) != what.oldcontent) {
                *message += QStringLiteral(" / the old file changed");
                return 1;
            }
            if (entries(dir) != QStringList{QFileInfo(path).fileName()}) {
                *message += QStringLiteral(" / files left behind: ") + entries(dir).join(", ");
                return 1;
            }
            return 0;
        },
        &message);
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (code == skipcode)
        QSKIP(qPrintable(message));
    QVERIFY2(code == 0, qPrintable(message));
    qInfo("%s", qPrintable(message));
}

void TestSaveFaults::killedmidsave_data()
{
    QTest::addColumn<QString>("subject");
    QTest::newRow("map") << "map";
    QTest::newRow("settings") << "settings";
}

// A child saves two versions in turn, as fast as it can; it is killed at a
// random moment, again and again. Each time the file is one version, whole.
void TestSaveFaults::killedmidsave()
{
    QFETCH(QString, subject);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString path =
        temp.filePath(subject == QLatin1String("map") ? QStringLiteral("big.karvelo")
                                                      : QStringLiteral("Karvelo.config"));

    std::function<bool(int)> save;
    QByteArray versions[2];
    if (subject == QLatin1String("map")) {
        auto maps = std::make_shared<std::vector<MapEngine>>();
        maps->push_back(bigmap(300, 1));
        maps->push_back(bigmap(300, 2));
        versions[0] = maps->at(0).savestring().toUtf8();
        versions[1] = maps->at(1).savestring().toUtf8();
        save = [maps, path](int i) { return (*maps)[size_t(i)].save(path); };
    } else {
        auto settings = std::make_shared<std::vector<Settings>>();
        settings->push_back(bigsettings(6000));
        settings->push_back(bigsettings(6001));
        versions[0] = settings->at(0).serialize();
        versions[1] = settings->at(1).serialize();
        save = [settings, path](int i) { return (*settings)[size_t(i)].save(path); };
    }
    QVERIFY(versions[0] != versions[1]);

    QElapsedTimer timer;
    timer.start();
    QVERIFY(save(0));
    const qint64 savetime = qMax<qint64>(2, timer.elapsed());

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int seen[2] = {0, 0};
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 1;; i = 1 - i)
                save(i);
        }
        // Anywhere in the first few saves, the start of the first included.
        QThread::usleep(random.bounded(quint32(savetime * 3000)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const QByteArray now = readfile(path);
        const int which = now == versions[0] ? 0 : now == versions[1] ? 1 : -1;
        QVERIFY2(which >= 0, qPrintable(QStringLiteral("round %1 (seed %2): the file holds %3 "
                                                       "bytes of neither version")
                                            .arg(round)
                                            .arg(seed)
                                            .arg(now.size())));
        ++seen[which];
    }
    if (subject == QLatin1String("map")) {
        MapEngine back(1, 1, 1, 1, 0, 0);
        QString error;
        QVERIFY2(back.load(path, &error), qPrintable(error));
    }
    qInfo("one save takes %lld ms; the file held the first version %d times, the second %d times",
          savetime, seen[0], seen[1]);
}

QTEST_GUILESS_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
