#include "filename.h"
#include "mapdocumenthelpers.h"
#include "mapengine.h"
#include "mapreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace MapDocumentHelpers;

class TestMapFile : public QObject
{
    Q_OBJECT

private slots:
    void savesandloads();
    void loadslineends_data();
    void loadslineends();
    void refusesbadfile_data();
    void refusesbadfile();
    void refusesmissingfile();
    void refusesmissingfolder();
    void keepsoldfileoversizelimit();
    void refusesfifo();
    void refusesfileoverlimit();
    void nameinanotherencoding();

private:
    static QByteArray filebytes(const QString &path);
    static bool writebytes(const QString &path, const QByteArray &bytes);
};

QByteArray TestMapFile::filebytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestMapFile::writebytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestMapFile::savesandloads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("二人の迷宮.karvelo"));
    MapEngine map = examplemap();
    map.setdetail(1, 1, QStringLiteral("宝箱\nここ"));
    QString error;
    QVERIFY2(map.save(path, &error), qPrintable(error));
    QCOMPARE(map.filename, path);
    // UTF-8 without a byte order mark, the text exactly.
    QCOMPARE(filebytes(path), map.savestring().toUtf8());

    MapEngine back(20, 20, 1, -1, 0, 19);
    QVERIFY2(back.load(path, &error), qPrintable(error));
    QCOMPARE(back.filename, path);
    const QString difference = mapdifference(back, map);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(back.getdetail(1, 1), QStringLiteral("宝箱\nここ"));
}

void TestMapFile::loadslineends_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = readfixture(QStringLiteral("example.karvelo"));
    QByteArray crlf = good;
    crlf.replace("\n", "\r\n");
    QByteArray cr = good;
    cr.replace("\n", "\r");
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + good;
    QTest::newRow("CR LF") << crlf;
    QTest::newRow("CR") << cr;
}

void TestMapFile::loadslineends()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("map.karvelo"));
    QVERIFY(writebytes(path, bytes));
    MapEngine map(20, 20, 1, -1, 0, 19);
    QString error;
    QVERIFY2(map.load(path, &error), qPrintable(error));
    QCOMPARE(map.filename, path);
    QCOMPARE(map.savestring(), examplemap().savestring());
}

void TestMapFile::refusesbadfile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = readfixture(QStringLiteral("example.karvelo"));
    QByteArray latin1 = good;
    latin1.replace("mark: S", "mark: \xe9t\xe9");
    const QString text = QString::fromUtf8(good);
    QTest::newRow("not UTF-8") << latin1;
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe") +
                                   QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                              text.size() * 2);
    QTest::newRow("truncated") << good.left(good.indexOf("note:"));
    QTest::newRow("empty") << QByteArray();
}

void TestMapFile::refusesbadfile()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bad.karvelo"));
    QVERIFY(writebytes(path, bytes));
    MapEngine map = examplemap();
    map.filename = QStringLiteral("/maps/open.karvelo");
    const QString before = map.savestring();
    QString error;
    QVERIFY(!map.load(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(map.filename, QStringLiteral("/maps/open.karvelo"));
    QCOMPARE(map.savestring(), before);
}

void TestMapFile::refusesmissingfile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MapEngine map = examplemap();
    const QString before = map.savestring();
    QString error;
    QVERIFY(!map.load(dir.filePath(QStringLiteral("nothing.karvelo")), &error));
    QVERIFY(error.contains(QStringLiteral("nothing.karvelo")));
    QVERIFY(map.filename.isNull());
    QCOMPARE(map.savestring(), before);
}

void TestMapFile::refusesmissingfolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MapEngine map = examplemap();
    map.filename = QStringLiteral("/maps/open.karvelo");
    const QString path = dir.filePath(QStringLiteral("no such folder/map.karvelo"));
    QString error;
    QVERIFY(!map.save(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(map.filename, QStringLiteral("/maps/open.karvelo"));
    QVERIFY(!QFile::exists(path));
}

// A save that runs into the file size limit part way leaves the map file it
// was meant to replace exactly as it was. The limit is set in a child process
// so that nothing else this test writes can run into it.
void TestMapFile::keepsoldfileoversizelimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("map.karvelo"));
    MapEngine old = examplemap();
    QVERIFY(old.save(path));
    const QByteArray before = filebytes(path);
    QVERIFY(before.size() < 4096);

    MapEngine big(60, 60, 1, -1, 0, 59);
    big.growwall(0, 0, 59, 59, false, true);
    QVERIFY(big.savestring().toUtf8().size() > 4096);
    big.filename = QStringLiteral("/maps/big.karvelo");

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        QString error;
        const bool saved = big.save(path, &error);
        _exit(!saved && !error.isEmpty() && big.filename == QLatin1String("/maps/big.karvelo") ? 0
                                                                                               : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(filebytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("map.karvelo")});
}

// A FIFO would block open() until a writer comes, for ever: refused at once
// (the alarm ends the test instead of hanging it).
void TestMapFile::refusesfifo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pipe.karvelo"));
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    MapEngine map = examplemap();
    const QString before = map.savestring();
    QString error;
    alarm(20);
    const bool loaded = map.load(path, &error);
    alarm(0);
    QVERIFY(!loaded);
    QVERIFY2(error.contains(path) && error.contains(QStringLiteral("通常のファイルではありません")),
             qPrintable(error));
    QCOMPARE(map.savestring(), before);
}

// A file beyond the size limit is refused by its size, before it is read
// (a sparse file: it takes no disk).
void TestMapFile::refusesfileoverlimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("huge.karvelo"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(MapReader::maxfilebytes + 1));
    file.close();
    MapEngine map = examplemap();
    const QString before = map.savestring();
    QString error;
    QVERIFY(!map.load(path, &error));
    QVERIFY2(error.contains(QStringLiteral("大きすぎます")) &&
                 error.contains(QString::number(MapReader::maxfilebytes)),
             qPrintable(error));
    QCOMPARE(map.savestring(), before);
}

// A file name with a Latin-1 byte: given as its bytes (the command line) or
// as Qt's file dialogs name it (U+FFFD for that byte), the map opens and is
// saved back to the same file, and no other file appears.
void TestMapFile::nameinanotherencoding()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/caf\xe9.karvelo";
    MapEngine written = examplemap();
    QVERIFY(written.save(FileName::decode(bytes)));
    struct stat info
    {
    };
    QVERIFY(stat(bytes.constData(), &info) == 0);

    QString expected = written.savestring();
    for (const QString &name : {FileName::decode(bytes), QFile::decodeName(bytes)}) {
        MapEngine map(2, 2, 1, 1, 0, 0);
        QString error;
        QVERIFY2(map.load(name, &error), qPrintable(error));
        QCOMPARE(map.savestring(), expected);
        map.setmark(0, 0, map.getmark(0, 0) + QLatin1Char('x'));
        QVERIFY2(map.save(map.filename, &error), qPrintable(error));
        expected = map.savestring();
        MapEngine reread(2, 2, 1, 1, 0, 0);
        QVERIFY(reread.load(FileName::decode(bytes)));
        QCOMPARE(reread.savestring(), expected);
    }
    // The file under its own name only: none named after U+FFFD's bytes.
    QVERIFY(!QFile::exists(QFile::decodeName(bytes)));
    // QTemporaryDir names its files as Qt does, which misses this one.
    QCOMPARE(::unlink(bytes.constData()), 0);
}

QTEST_GUILESS_MAIN(TestMapFile)
#include "tst_mapfile.moc"
