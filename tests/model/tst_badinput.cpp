// Files a player might hand the editor: broken, hostile or merely unusual.
// Each one is opened as Open opens it (MapEngine::load on a real file) in a
// forked child that reports the outcome and how much its peak memory grew, so
// a file that blows up memory or crashes fails only its own row.
#include "mapengine.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a sanitizer build adds (shadow memory, quarantined blocks) is no
// growth of the reader's own; the bounds leave room for it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long memoryfactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long memoryfactor = 4;
#else
constexpr long memoryfactor = 1;
#endif
#else
constexpr long memoryfactor = 1;
#endif

QString badpath(const QString &name)
{
    return QStringLiteral(KARVELO_TEST_DATA "/bad/") + name;
}

QByteArray readfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray nestedbrackets(int depth)
{
    return "map: " + QByteArray(depth, '[') + QByteArray(depth, ']') + "\n";
}

// A valid document whose one note carries a detail of the given size.
QByteArray bigdetail(int bytes)
{
    QByteArray text = readfile(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"));
    QByteArray detail(bytes, 'x');
    for (int i = 70; i < detail.size(); i += 71)
        detail[i] = ' ';
    text.replace("detail: two\\nlines", "detail: '" + detail + "'");
    return text;
}

long maxrsskb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The map the editor holds before the bad file arrives.
MapEngine currentcontent()
{
    MapEngine map(3, 2, 1, -1, 0, 1);
    map.setdata(1, 1, QLatin1Char('h'), 2);
    map.setmark(0, 0, QStringLiteral("古"));
    map.filename = QStringLiteral("/maps/before.karvelo");
    return map;
}

struct Outcome
{
    bool loaded = false;
    QString error;
    QString text;     // savestring() after the attempt
    QString filename; // filename after the attempt
    long growthkb = 0;
    bool crashed = false;
};

// Loads path in a forked child; the child writes its findings to a file.
Outcome loadinchild(const QString &path, const QString &report)
{
    Outcome outcome;
    const pid_t child = fork();
    if (child == 0) {
        MapEngine map = currentcontent();
        const long before = maxrsskb();
        QString error;
        const bool loaded = map.load(path, &error);
        const long growth = maxrsskb() - before;
        QFile out(report);
        if (!out.open(QIODevice::WriteOnly))
            _exit(3);
        QDataStream stream(&out);
        stream << loaded << error << map.savestring() << map.filename << qint64(growth);
        out.close();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        outcome.crashed = true;
        return outcome;
    }
    QFile in(report);
    if (!in.open(QIODevice::ReadOnly)) {
        outcome.crashed = true;
        return outcome;
    }
    QDataStream stream(&in);
    qint64 growth = 0;
    stream >> outcome.loaded >> outcome.error >> outcome.text >> outcome.filename >> growth;
    outcome.growthkb = long(growth);
    return outcome;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mapfile_data();
    void mapfile();
    void settingsfile_data();
    void settingsfile();

private:
    QByteArray content(const QString &fixture, const QByteArray &generated) const;
    QTemporaryDir _dir;
    QString _exampletext;
};

void TestBadInput::initTestCase()
{
    QVERIFY(_dir.isValid());
    MapEngine example(1, 1, 1, 1, 0, 0);
    QString error;
    QVERIFY2(example.load(QStringLiteral(KARVELO_TEST_DATA "/maps/example.karvelo"), &error),
             qPrintable(error));
    _exampletext = example.savestring();
}

QByteArray TestBadInput::content(const QString &fixture, const QByteArray &generated) const
{
    return fixture.isEmpty() ? generated : readfile(badpath(fixture));
}

// One row per file. expected: a piece of the message for a refused file, or
// "example" for a file that reads as the example map, "bigdetail" for the
// document with the 10 MB detail, "plainscalars" for the example whose mark,
// detail and background another writer left plain (1, 2024.01.15, ~). maxgrowth: peak memory growth
// allowed (MB).
void TestBadInput::mapfile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("generated");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("maxgrowth");

    const QByteArray none;
    QTest::newRow("empty file") << "empty.karvelo" << none << "YAML の文書がありません" << 16;
    QTest::newRow("truncated document")
        << "truncated.karvelo" << none << "YAML として読めません" << 16;
    QTest::newRow("binary junk") << "binary.karvelo" << none << "NUL 文字を含んでいます" << 16;
    QTest::newRow("invalid UTF-8")
        << "latin1.karvelo" << none << "UTF-8 のテキストではありません (142 バイト目)" << 16;
    QTest::newRow("UTF-16 with byte order mark")
        << "utf16.karvelo" << none << "UTF-16 のファイルは読めません" << 16;
    QTest::newRow("UTF-16 without byte order mark")
        << "utf16-nobom.karvelo" << none << "NUL 文字を含んでいます" << 16;
    QTest::newRow("UTF-8 byte order mark") << "bom.karvelo" << none << "example" << 16;
    QTest::newRow("CR LF line ends") << "crlf.karvelo" << none << "example" << 16;
    QTest::newRow("CR line ends") << "cr.karvelo" << none << "example" << 16;
    QTest::newRow("two documents")
        << "twodocuments.karvelo" << none << "2 つ目の文書があります" << 16;
    QTest::newRow("alias bomb") << "aliasbomb.karvelo" << none
                                << "エイリアスを展開すると大きくなりすぎます" << 16;
    QTest::newRow("10000 nested brackets")
        << QString() << nestedbrackets(10000) << "入れ子が深すぎます (64 段まで)" << 16;
    QTest::newRow("size 2000000000 x 2000000000 without rows")
        << "hugesize.karvelo" << none << "size の x は 1 以上 100000 以下でなければなりません"
        << 16;
    QTest::newRow("size 8000 x 8000 without rows")
        << "largesize.karvelo" << none << "map の行が足りません: 高さ 8000 には 16001 行が必要"
        << 16;
    QTest::newRow("negative size")
        << "negativesize.karvelo" << none
        << "size の x は 1 以上 100000 以下でなければなりません (-2 です)" << 16;
    QTest::newRow("sign 0") << "signzero.karvelo" << none
                            << "sign の x は 1 か -1 でなければなりません (0 です)" << 16;
    QTest::newRow("row too short")
        << "shortrow.karvelo" << none
        << "map の 2 行目が短すぎます: 6 文字以上が必要ですが 4 文字です" << 16;
    QTest::newRow("unknown wall letter")
        << "unknownletter.karvelo" << none << "map の 1 行目 5 文字目: 壁の文字 'X' は使えません"
        << 16;
    QTest::newRow("note key that is no cell key")
        << "notekey.karvelo" << none
        << "note のキー 'entrance' はセルのキー (例: +0000_+0000) ではありません" << 16;
    QTest::newRow("number, date and null left plain in a note")
        << "plainscalars.karvelo" << none << "plainscalars" << 16;
    QTest::newRow("list as a detail")
        << "notefieldlist.karvelo" << none
        << "13 行 13 列: note の +0006_+0010 の detail は文字列でなければなりません" << 16;
    QTest::newRow("integer that overflows")
        << "overflow.karvelo" << none
        << "offset の x の値 99999999999999999999 は整数として読めないか、大きすぎます" << 16;
    QTest::newRow("detail of 10 MB")
        << QString() << bigdetail(10 * 1024 * 1024) << "bigdetail" << 200;
    // Well formed in every other way, as the writer would write it: a side
    // longer than the canvas can show is refused all the same.
    QTest::newRow("100001 x 1, rows and all")
        << QString() << MapEngine(100001, 1, 1, -1, 0, 0).savestring().toUtf8()
        << "size の x は 1 以上 100000 以下でなければなりません (100001 です)" << 64;
}

void TestBadInput::mapfile()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, generated);
    QFETCH(QString, expected);
    QFETCH(int, maxgrowth);

    QString path = badpath(fixture);
    if (fixture.isEmpty()) {
        path = _dir.filePath(QStringLiteral("generated.karvelo"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(generated), qint64(generated.size()));
    }
    QVERIFY2(QFile::exists(path), qPrintable(path));

    const Outcome outcome = loadinchild(path, _dir.filePath(QStringLiteral("report")));
    QVERIFY2(!outcome.crashed, "the load crashed or ran out of memory");
    qInfo("peak memory growth: %ld kB", outcome.growthkb);
    QVERIFY2(outcome.growthkb <= maxgrowth * 1024L * memoryfactor,
             qPrintable(QStringLiteral("peak memory grew by %1 kB").arg(outcome.growthkb)));

    if (expected == QLatin1String("example") || expected == QLatin1String("bigdetail") ||
        expected == QLatin1String("plainscalars")) {
        QVERIFY2(outcome.loaded, qPrintable(outcome.error));
        QCOMPARE(outcome.filename, path);
        if (expected == QLatin1String("example")) {
            QCOMPARE(outcome.text, _exampletext);
        } else if (expected == QLatin1String("plainscalars")) {
            MapEngine map(1, 1, 1, 1, 0, 0);
            QVERIFY(map.loadfromstring(outcome.text));
            QCOMPARE(map.getmark(0, 0), QStringLiteral("1"));
            QCOMPARE(map.getdetail(1, 0), QStringLiteral("2024.01.15"));
            QCOMPARE(map.getbackcolor(1, 0), QString());
        } else {
            MapEngine map(1, 1, 1, 1, 0, 0);
            QVERIFY(map.loadfromstring(outcome.text));
            QCOMPARE(map.getdetail(1, 0).size(), 10 * 1024 * 1024);
        }
        return;
    }
    QVERIFY2(!outcome.loaded, "the file was taken for a map");
    QVERIFY2(outcome.error.contains(expected), qPrintable(outcome.error));
    // The map the editor held is exactly as it was, file name included.
    const MapEngine before = currentcontent();
    QCOMPARE(outcome.text, before.savestring());
    QCOMPARE(outcome.filename, before.filename);
}

// The same files as a settings file: nothing crashes, and anything that is
// no mapping of settings gives the defaults.
void TestBadInput::settingsfile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("generated");
    QTest::addColumn<bool>("keepssomething");

    const QByteArray none;
    QTest::newRow("empty file") << "empty.karvelo" << none << false;
    QTest::newRow("truncated document") << "truncated.karvelo" << none << false;
    QTest::newRow("binary junk") << "binary.karvelo" << none << false;
    QTest::newRow("UTF-16") << "utf16.karvelo" << none << false;
    QTest::newRow("two documents") << "twodocuments.karvelo" << none << false;
    QTest::newRow("alias bomb") << "aliasbomb.karvelo" << none << false;
    QTest::newRow("10000 nested brackets") << QString() << nestedbrackets(10000) << false;
    QTest::newRow("a map document") << "bom.karvelo" << none << true;
}

void TestBadInput::settingsfile()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, generated);
    QFETCH(bool, keepssomething);

    Settings settings;
    settings.setwindowsize(QSize(10, 10));
    settings.parse(content(fixture, generated));
    QVERIFY(!settings.windowsize());
    QCOMPARE(settings.root()->pairs.isEmpty(), !keepssomething);
    // Whatever was kept can be written and read back as it is.
    Settings again;
    again.parse(settings.serialize());
    QCOMPARE(again.serialize(), settings.serialize());
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_badinput.moc"
