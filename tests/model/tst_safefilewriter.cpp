#include "safefilewriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll();
}

// Lowers this process's file size limit for one scope. Writing past it fails
// with EFBIG once SIGXFSZ no longer kills the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        _oldhandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_old);
        rlimit lowered = _old;
        lowered.rlim_cur = bytes;
        _ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldhandler);
    }
    bool ok() const { return _ok; }

private:
    rlimit _old{};
    void (*_oldhandler)(int) = nullptr;
    bool _ok = false;
};

} // namespace

class TestSafeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void replaces();
    void createsnew();
    void missingdirectory();
    void targetisdirectory();
    void shortwritekeepsoldfile_data();
    void shortwritekeepsoldfile();
    void keepsmode_data();
    void keepsmode();
    void keepsowner();
};

void TestSafeFileWriter::replaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QVERIFY(SafeFileWriter::write(path, "first version, longer than the next\n"));
    QString error;
    QVERIFY(SafeFileWriter::write(path, "second\n", &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(contents(path), QByteArray("second\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

void TestSafeFileWriter::createsnew()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.txt");
    QVERIFY(SafeFileWriter::write(path, QByteArray()));
    QVERIFY(QFile::exists(path));
    QCOMPARE(contents(path), QByteArray());
}

void TestSafeFileWriter::missingdirectory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nowhere/a.txt");
    QString error;
    QVERIFY(!SafeFileWriter::write(path, "text", &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("がありません")), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

void TestSafeFileWriter::targetisdirectory()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QString error;
    QVERIFY(!SafeFileWriter::write(dir.filePath("sub"), "text", &error));
    QVERIFY2(error.contains(QStringLiteral("「")), qPrintable(error));
    QVERIFY(QFileInfo(dir.filePath("sub")).isDir());
}

void TestSafeFileWriter::shortwritekeepsoldfile_data()
{
    // Qt buffers small writes and hands large ones straight to the file: a
    // short write shows up in flush() for the one and in write() for the other.
    QTest::addColumn<int>("size");
    QTest::newRow("buffered") << 4000;
    QTest::newRow("direct") << 200000;
}

void TestSafeFileWriter::shortwritekeepsoldfile()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.txt");
    const QByteArray old = "the old content\nmust survive\n";
    QVERIFY(SafeFileWriter::write(path, old));

    QByteArray content(size, 'x');
    QString error;
    bool written = true;
    {
        FileSizeLimit limit(1024);
        QVERIFY(limit.ok());
        written = SafeFileWriter::write(path, content, &error);
    }
    QVERIFY(!written);
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("途中までしか書けませんでした")), qPrintable(error));
    QCOMPARE(contents(path), old);
    // The temporary file is gone too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.txt"});
}

void TestSafeFileWriter::keepsmode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0444, read-only") << 0444;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0600") << 0600;
    QTest::newRow("0755") << 0755;
}

// The replacement takes the old file's mode. A file its user may not write
// is written only by root (as an editor run as root writes it) and stays
// read-only; anyone else is refused and the file stays as it was.
void TestSafeFileWriter::keepsmode()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath("map.karvelo");
    QVERIFY(SafeFileWriter::write(path, "old\n"));
    QVERIFY(chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    const bool writable = geteuid() == 0 || (mode & 0200);
    QString error;
    QCOMPARE(SafeFileWriter::write(path, "new\n", &error), writable);
    QCOMPARE(contents(path), QByteArray(writable ? "new\n" : "old\n"));
    struct stat info
    {
    };
    QVERIFY(stat(QFile::encodeName(path).constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
}

// As root, a file of another user keeps its owner and group.
void TestSafeFileWriter::keepsowner()
{
    if (geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QTemporaryDir dir;
    const QString path = dir.filePath("map.karvelo");
    QVERIFY(SafeFileWriter::write(path, "old\n"));
    const QByteArray bytes = QFile::encodeName(path);
    QVERIFY(chown(bytes.constData(), 4321, 8765) == 0);
    QVERIFY(SafeFileWriter::write(path, "new\n"));
    struct stat info
    {
    };
    QVERIFY(stat(bytes.constData(), &info) == 0);
    QCOMPARE(int(info.st_uid), 4321);
    QCOMPARE(int(info.st_gid), 8765);
    QCOMPARE(contents(path), QByteArray("new\n"));
}

QTEST_GUILESS_MAIN(TestSafeFileWriter)
#include "tst_safefilewriter.moc"
