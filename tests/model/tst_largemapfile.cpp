#include "decodebuffer.h"
#include "mapdocumenthelpers.h"
#include "mapengine.h"
#include "mapreader.h"
#include "undomanager.h"
#include "validutf8.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace MapDocumentHelpers;

// Files of megabytes, whose text is decoded into room made ready while the
// file is read: the same text, map, history and stamp as a small file gets.
class TestLargeMapFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesintoroom_data();
    void decodesintoroom();
    void openslargefile_data();
    void openslargefile();
    void stamptellsonebyte_data();
    void stamptellsonebyte();

private:
    static bool writebytes(const QString &path, const QByteArray &bytes);
    // A map whose text is well past the size at which a room is made.
    MapEngine _map{200, 150, 1, -1, 0, 149};
    QByteArray _written;
};

bool TestLargeMapFile::writebytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void TestLargeMapFile::initTestCase()
{
    const QString detail = QStringLiteral("宝箱、銀の鍵で開く。north wall is fake\n").repeated(40);
    for (int y = 0; y < _map.height(); ++y) {
        for (int x = 0; x < _map.width(); ++x) {
            _map.setdata(x, y, QLatin1Char('h'), 1 + (x + y) % 9);
            if ((x + y) % 3 == 0) {
                _map.setmark(x, y, QStringLiteral("扉"));
                _map.setdetail(x, y, detail + QString::number(x * 1000 + y));
            }
        }
    }
    _written = _map.savestring().toUtf8();
    QVERIFY2(_written.size() > (qint64(10) << 20), qPrintable(QString::number(_written.size())));
}

// Room as large as the bytes, smaller (the file grew after its size was
// taken) or larger (it shrank), and bytes that are not clean at the start,
// in the middle and in the last block: the text or the null string
// decodecleanutf8() gives, whatever the room.
void TestLargeMapFile::decodesintoroom_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("roombytes");
    QTest::addColumn<bool>("roommade");
    const QByteArray clean = QByteArray("あいう abc 𠀋\n").repeated(700000);
    const qint64 size = clean.size();
    auto spoilt = [&](int at, const QByteArray &bad) {
        QByteArray bytes = clean;
        bytes.replace(at, bad.size(), bad);
        return bytes;
    };
    QTest::newRow("room of the bytes") << clean << size << true;
    QTest::newRow("file grew") << clean << size - 1 << true;
    QTest::newRow("file shrank") << clean << size + 4096 << true;
    QTest::newRow("small room") << clean << qint64(1000) << false;
    QTest::newRow("bad byte first") << spoilt(0, "\xff") << size << true;
    QTest::newRow("carriage return midway") << spoilt(int(size / 2), "\r") << size << true;
    QTest::newRow("cut sequence last") << clean.left(int(size) - 2) << size << true;
    QTest::newRow("NUL near the end")
        << spoilt(int(size) - 20, QByteArray(1, '\0')) << size << true;
}

void TestLargeMapFile::decodesintoroom()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, roombytes);
    QFETCH(bool, roommade);
    const QString expected = decodecleanutf8(bytes.constData(), bytes.size());
    DecodeBuffer room(roombytes, MapReader::maxfilebytes);
    QCOMPARE(room.roomsize() > 0, roommade);
    const QString text = room.decodeclean(bytes.constData(), bytes.size());
    QCOMPARE(text.isNull(), expected.isNull());
    QVERIFY(text == expected);
    QCOMPARE(room.roomsize(), 0);
}

// The writer's own form is read directly and handed to the history; any
// other form goes through the general reader, to the same map.
void TestLargeMapFile::openslargefile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("handedback");
    QByteArray crlf = _written;
    crlf.replace("\n", "\r\n");
    QTest::newRow("writer's form") << _written << true;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + _written << false;
    QTest::newRow("CR LF") << crlf << false;
    QTest::newRow("comment first") << QByteArray("# by hand\n") + _written << false;
}

void TestLargeMapFile::openslargefile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, handedback);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("大迷宮.karvelo"));
    QVERIFY(writebytes(path, bytes));
    MapEngine map(20, 20, 1, -1, 0, 19);
    QByteArray writertext;
    QString error;
    QVERIFY2(map.load(path, &error, &writertext), qPrintable(error));
    const QString difference = mapdifference(map, _map);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(writertext.isNull(), !handedback);
    if (handedback) {
        QVERIFY(writertext == _written);
        UndoManager history;
        history.initutf8(writertext, map);
        map.setmark(0, 1, QStringLiteral("罠"));
        history.save(map);
        QVERIFY(history.undo(map));
        QVERIFY(map.savestring().toUtf8() == _written);
    }
    QVERIFY(!map.filestamp.changed(path));
}

// A file opened and then changed by another program in one byte, its size
// kept, is changed; one rewritten with the same bytes is not.
void TestLargeMapFile::stamptellsonebyte_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("changed");
    QTest::newRow("same bytes") << 0 << false;
    QTest::newRow("first byte") << 1 << true;
    QTest::newRow("middle byte") << int(_written.size() / 2) << true;
    QTest::newRow("last byte") << int(_written.size()) << true;
}

void TestLargeMapFile::stamptellsonebyte()
{
    QFETCH(int, at);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("map.karvelo"));
    QVERIFY(writebytes(path, _written));
    MapEngine map(20, 20, 1, -1, 0, 19);
    QVERIFY(map.load(path));
    QByteArray other = _written;
    if (at > 0)
        other[at - 1] = other.at(at - 1) == '1' ? '2' : '1';
    QVERIFY(writebytes(path, other));
    QCOMPARE(map.filestamp.changed(path), changed);
}

QTEST_GUILESS_MAIN(TestLargeMapFile)
#include "tst_largemapfile.moc"
