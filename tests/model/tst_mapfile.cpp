#include "filename.h"
#include "mapdocumenthelpers.h"
#include "mapengine.h"
#include "mapreader.h"
#include "mapwriter.h"
#include "randommaps.h"
#include "undomanager.h"
#include "validutf8.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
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
    void bytechecks();
    void decodesvalidutf8();
    void decodescleanutf8();
    void writertext_data();
    void writertext();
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

namespace {

// The checks a file's bytes pass before they are read, one at a time and a
// byte at a time: the message loadfromfile must give, or none.
QString referencecheck(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return QStringLiteral(
            "UTF-16 のファイルは読めません。UTF-8 で保存したファイルを開いてください");
    if (bytes.contains('\0'))
        return QStringLiteral(
            "NUL 文字を含んでいます。UTF-16 など UTF-8 以外のファイルは読めません");
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    int i = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (i < n) {
        const uint c = p[i];
        const int extra = c < 0x80   ? 0
                          : c < 0xc2 ? -1
                          : c < 0xe0 ? 1
                          : c < 0xf0 ? 2
                          : c < 0xf5 ? 3
                                     : -1;
        bool valid = extra >= 0 && i + extra < n;
        uint code = extra == 0 ? c : extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
        for (int k = 1; valid && k <= extra; ++k) {
            valid = (p[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        const uint least[] = {0, 0x80, 0x800, 0x10000};
        valid =
            valid && code >= least[extra] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (!valid)
            return QStringLiteral("UTF-8 のテキストではありません (%1 バイト目)").arg(i + 1);
        i += extra + 1;
    }
    return QString();
}

} // namespace

// Bytes of every kind around the places where the check goes sixteen at a
// time: the refusals and their byte positions are those of the checks made
// one after the other, and bytes that pass them reach the readers.
void TestMapFile::bytechecks()
{
    const QList<QByteArray> fragments = {"a",
                                         "map:\n",
                                         "\n",
                                         "\r",
                                         "\r\n",
                                         QByteArray(1, '\0'),
                                         "\xc3\xa9",
                                         "\xe5\xae\x9d",
                                         "\xf0\x9f\x98\x80",
                                         "\xc0\xaf",
                                         "\xe0\x80\xaf",
                                         "\xed\xa0\x80",
                                         "\xf4\x90\x80\x80",
                                         "\xf5",
                                         "\x80",
                                         "\xe5\xae",
                                         "\xef\xbb\xbf",
                                         "\xff\xfe"};
    QRandomGenerator rng(61);
    int refused = 0;
    for (int i = 0; i < 6000; ++i) {
        QByteArray bytes;
        const int parts = rng.bounded(40);
        for (int k = 0; k < parts; ++k) {
            // Mostly plain text, so the faults fall anywhere in a block.
            const int pick = rng.bounded(3) == 0 ? rng.bounded(fragments.size()) : 0;
            bytes += fragments.at(pick).repeated(1 + rng.bounded(pick == 0 ? 40 : 2));
        }
        MapEngine map = examplemap();
        const QString before = map.savestring();
        QString error;
        const QString expected = referencecheck(bytes);
        const bool loaded = MapReader::loadfromfile(bytes, map, &error);
        if (!expected.isEmpty()) {
            ++refused;
            QVERIFY(!loaded);
            QCOMPARE(error, expected);
            QCOMPARE(map.savestring(), before);
        } else if (!loaded) {
            QVERIFY2(!error.startsWith(QStringLiteral("UTF-8 のテキスト")) &&
                         !error.startsWith(QStringLiteral("NUL")),
                     qPrintable(error));
        }
    }
    QVERIFY(refused > 1000);
}

// Valid UTF-8 of every length of character, in runs that start and end
// anywhere around the blocks of sixteen, and one text of megabytes: the
// text is Qt's own decoding of it.
void TestMapFile::decodesvalidutf8()
{
    const QList<QByteArray> fragments = {
        "a",    "\n",           "\xc3\xa9",        "\xe5\xae\x9d", "\xf0\x9f\x98\x80",
        "\x7f", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf"};
    QRandomGenerator rng(67);
    QList<QByteArray> texts = {QByteArray(), QByteArray(17, 'x') + "\xf0\x9f\x98\x80"};
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes;
        const int parts = rng.bounded(30);
        for (int k = 0; k < parts; ++k) {
            const int pick = rng.bounded(2) == 0 ? rng.bounded(fragments.size()) : 0;
            bytes += fragments.at(pick).repeated(1 + rng.bounded(pick == 0 ? 40 : 3));
        }
        texts << bytes;
    }
    texts << QByteArray("map: \xe5\xae\x9d\n").repeated(500000);
    for (const QByteArray &bytes : qAsConst(texts)) {
        const QString text = decodevalidutf8(bytes.constData(), bytes.size());
        if (text != QString::fromUtf8(bytes))
            QFAIL(bytes.toPercentEncoding().left(300).constData());
    }
}

// Bytes decoded while they are checked: a text only for valid UTF-8 without
// NUL or carriage return, and then Qt's own decoding of it. Runs of valid
// characters around the blocks of sixteen with a bad byte, sequence, NUL or
// carriage return among them.
void TestMapFile::decodescleanutf8()
{
    const QList<QByteArray> fragments = {
        "a", "\n", "\xc3\xa9", "\xe5\xae\x9d", "\xf0\x9f\x98\x80", "\x7f", "\xef\xbf\xbf",
        "\xf4\x8f\xbf\xbf",
        // Not valid, or not wanted: stray and cut sequences, overlong forms,
        // surrogates, past U+10FFFF, NUL, carriage return.
        "\x80", "\xbf", "\xc3", "\xe5\xae", "\xf0\x9f\x98", "\xc0\xaf", "\xc1\xbf",
        "\xe0\x9f\xbf", "\xed\xa0\x80", "\xed\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80",
        "\xf5\x80\x80\x80", "\xf8", "\xff", QByteArray(1, '\0'), "\r"};
    constexpr int valid = 8;
    QRandomGenerator rng(71);
    int refused = 0;
    for (int i = 0; i < 6000; ++i) {
        QByteArray bytes;
        const int parts = rng.bounded(30);
        for (int k = 0; k < parts; ++k) {
            const bool bad = rng.bounded(40) == 0;
            const int pick = bad                   ? valid + rng.bounded(fragments.size() - valid)
                             : rng.bounded(2) == 0 ? rng.bounded(valid)
                                                   : 0;
            bytes += fragments.at(pick).repeated(1 + rng.bounded(pick == 0 ? 40 : 3));
        }
        const QString text = decodecleanutf8(bytes.constData(), bytes.size());
        const QString qt = QString::fromUtf8(bytes);
        const bool clean = qt.toUtf8() == bytes && !bytes.contains('\0') && !bytes.contains('\r');
        if (text.isNull() == clean || (clean && text != qt))
            QFAIL(bytes.toPercentEncoding().left(300).constData());
        refused += text.isNull() ? 1 : 0;
    }
    QVERIFY(refused > 1000);
}

// A file in the writer's own form is the history's first text as it lies:
// its bytes are handed back, and a history started from them holds the
// text the writer makes of the map. The notes part the map keeps from the
// read is exact: the next note edit writes the emitter's text.
void TestMapFile::writertext_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("handedback");
    QRandomGenerator rng(62);
    MapEngine map(60, 40, 1, -1, 0, 39);
    for (int i = 0; i < 300; ++i) {
        map.setmark(rng.bounded(60), rng.bounded(40), randommaps::randomtext(rng));
        map.setdetail(rng.bounded(60), rng.bounded(40), randommaps::randomtext(rng));
    }
    const QByteArray written = map.savestring().toUtf8();
    QByteArray crlf = written;
    crlf.replace("\n", "\r\n");
    const QByteArray commented = "# drawn by hand\n" + written;
    QTest::newRow("as written") << written << true;
    QTest::newRow("example") << readfixture(QStringLiteral("example.karvelo")) << true;
    QTest::newRow("no notes") << MapEngine(5, 4, 1, -1, 0, 3).savestring().toUtf8() << true;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + written << false;
    QTest::newRow("CR LF") << crlf << false;
    QTest::newRow("not the writer's form") << commented << false;
}

void TestMapFile::writertext()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, handedback);
    MapEngine map(20, 20, 1, -1, 0, 19);
    QByteArray text;
    QString error;
    QVERIFY2(MapReader::loadfromfile(bytes, map, &error, &text), qPrintable(error));
    QCOMPARE(text.isNull(), !handedback);
    const QString written = map.savestring();
    if (handedback) {
        QCOMPARE(text, written.toUtf8());
        UndoManager history;
        history.initutf8(text);
        history.save(QString());
        QCOMPARE(history.undo(), written);
    }
    QCOMPARE(written, MapWriter::libyamlsavestring(map));
    map.setmark(1, 1, QStringLiteral("宝"));
    map.setdetail(2, 3, QStringLiteral("x"));
    QCOMPARE(map.savestring(), MapWriter::libyamlsavestring(map));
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
