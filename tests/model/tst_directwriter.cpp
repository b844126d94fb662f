#include "mapengine.h"
#include "mapwriter.h"
#include "randommaps.h"

#include <QRandomGenerator>
#include <QtTest>

// The direct writer must give, byte for byte, the text LibYAML's emitter
// gives: the quoting of every kind of text, the folding of long rows and
// notes at width 80, note keys in every sign and size, and the fall back to
// the emitter for texts it does not handle.
class TestDirectWriter : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void randommaps();
    void editsequence();
    void noteedits();
    void longrows_data();
    void longrows();
    void fallback_data();
    void fallback();
};

void TestDirectWriter::texts_data()
{
    QTest::addColumn<QString>("text");
    const QStringList cases = {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("a "),
        QStringLiteral(" a"),
        QStringLiteral("no"),
        QStringLiteral("~"),
        QStringLiteral("="),
        QStringLiteral("<<"),
        QStringLiteral("#x"),
        QStringLiteral("a #b"),
        QStringLiteral("a#b"),
        QStringLiteral("a: b"),
        QStringLiteral("a:b"),
        QStringLiteral("a:"),
        QStringLiteral("- a"),
        QStringLiteral("-a"),
        QStringLiteral("-"),
        QStringLiteral("? a"),
        QStringLiteral("?a"),
        QStringLiteral(": a"),
        QStringLiteral(":a"),
        QStringLiteral("---"),
        QStringLiteral("--- a"),
        QStringLiteral("..."),
        QStringLiteral("it's"),
        QStringLiteral("'"),
        QStringLiteral("\"q\""),
        QStringLiteral("a, b"),
        QStringLiteral("[a]"),
        QStringLiteral("a [b]"),
        QStringLiteral("{a}"),
        QStringLiteral("@a"),
        QStringLiteral("`a"),
        QStringLiteral("%a"),
        QStringLiteral("!a"),
        QStringLiteral("&a"),
        QStringLiteral("*a"),
        QStringLiteral("|a"),
        QStringLiteral(">a"),
        QStringLiteral("1.5"),
        QStringLiteral("1_000"),
        QStringLiteral("0b101"),
        QStringLiteral("+12"),
        QStringLiteral(".5"),
        QStringLiteral("1._5"),
        QStringLiteral(".5_"),
        QStringLiteral("1.2.3"),
        QStringLiteral("-."),
        QStringLiteral("y"),
        QStringLiteral("N"),
        QStringLiteral("2020-01-01"),
        QStringLiteral("2001-12-14 21:59:43.10 -5"),
        QStringLiteral("宝箱 の 鍵"),
        QStringLiteral("\u00a0x"),
        QStringLiteral("x\u00a0"),
        QStringLiteral("two\\nlines"),
        QStringLiteral("back\\\\slash"),
        QStringLiteral("word ").repeated(30),
        QStringLiteral("w  ").repeated(40),
        QStringLiteral("'quoted' words ").repeated(12),
        QStringLiteral("長い説明 ").repeated(25),
    };
    for (const QString &text : cases)
        QTest::newRow(qPrintable(QLatin1Char('[') + text.left(30) + QLatin1Char(']'))) << text;
}

void TestDirectWriter::texts()
{
    QFETCH(QString, text);
    for (const QString &key :
         {QStringLiteral("mark"), QStringLiteral("detail"), QStringLiteral("backcolor")}) {
        MapEngine map(3, 2, 1, -1, 0, 1);
        Note note;
        if (key == QLatin1String("mark"))
            note.mark = text;
        else if (key == QLatin1String("detail"))
            note.detail = text;
        else
            note.backcolor = text;
        map.setnote(1, 1, note);
        const QString direct = MapWriter::directsavestring(map);
        QVERIFY2(!direct.isNull(), qPrintable(key));
        QCOMPARE(direct, MapWriter::libyamlsavestring(map));
    }
}

void TestDirectWriter::randommaps()
{
    QRandomGenerator rng(7);
    for (int i = 0; i < 1500; ++i) {
        const MapEngine map = randommaps::randommap(rng);
        const QString direct = MapWriter::directsavestring(map);
        QVERIFY2(!direct.isNull(), qPrintable(QStringLiteral("map %1").arg(i)));
        const QString reference = MapWriter::libyamlsavestring(map);
        if (direct != reference) {
            // Show the first line that differs rather than two long texts.
            const QStringList a = direct.split(QLatin1Char('\n'));
            const QStringList b = reference.split(QLatin1Char('\n'));
            for (int line = 0; line < std::min(a.size(), b.size()); ++line)
                QCOMPARE(QStringLiteral("%1: %2").arg(line).arg(a.at(line)),
                         QStringLiteral("%1: %2").arg(line).arg(b.at(line)));
            QCOMPARE(a.size(), b.size());
        }
        QCOMPARE(MapWriter::savestring(map), reference);
    }
}

// One map edited again and again, read back from earlier texts now and
// then: the notes part written or read last is reused while the notes stay
// as they were, and the text must still be the emitter's at every step.
void TestDirectWriter::editsequence()
{
    QRandomGenerator rng(17);
    for (int round = 0; round < 20; ++round) {
        MapEngine map = randommaps::randommap(rng);
        QStringList texts;
        for (int step = 0; step < 60; ++step) {
            // Several edits between two texts, as a fill or a dialog makes them.
            for (int edits = 1 + rng.bounded(3); edits > 0; --edits)
                randommaps::randomedit(rng, map, texts);
            const QString text = MapWriter::savestring(map);
            QCOMPARE(text, MapWriter::libyamlsavestring(map));
            // Twice in a row: the second time the notes part is copied.
            QCOMPARE(MapWriter::savestring(map), text);
            texts << text;
        }
    }
}

// Many notes, some of them set, added, emptied or left with nothing but a
// text colour between two texts, walls drawn, and earlier texts read back as
// Undo and Redo do: the next text rewrites only the notes set since the last
// one, and must still be the emitter's.
void TestDirectWriter::noteedits()
{
    QRandomGenerator rng(71);
    MapEngine map(30, 30, -1, 1, 12, -4);
    for (int i = 0; i < 400; ++i)
        map.setmark(rng.bounded(-2, 32), rng.bounded(-2, 32), randommaps::randomtext(rng));
    QStringList texts = {MapWriter::savestring(map)};
    for (int step = 0; step < 400; ++step) {
        if (rng.bounded(5) == 0) {
            // Back or forward a few steps.
            const int at = std::max(0, texts.size() - 1 - rng.bounded(5));
            QVERIFY(map.loadfromstring(texts.at(at)));
        }
        for (int edits = 1 + rng.bounded(4); edits > 0; --edits) {
            const int x = rng.bounded(-2, 32);
            const int y = rng.bounded(-2, 32);
            switch (rng.bounded(7)) {
            case 0:
                map.setmark(x, y, randommaps::randomtext(rng));
                break;
            case 1:
                map.setdetail(x, y, randommaps::randomtext(rng));
                break;
            case 2:
                // Emptied: the note leaves the text.
                map.setnote(x, y, Note());
                break;
            case 3: {
                Note note;
                note.forecolor = randommaps::randomcolor(rng);
                map.setnote(x, y, note);
                break;
            }
            case 4:
                map.fillbackcolor(x, y, x + rng.bounded(4), y + rng.bounded(4),
                                  rng.bounded(2) ? randommaps::randomcolor(rng) : QString());
                break;
            case 5:
                map.growwall(0, 0, rng.bounded(30), rng.bounded(30), false, true);
                break;
            default:
                map.setforecolor(x, y, randommaps::randomcolor(rng));
                break;
            }
        }
        const QString text = MapWriter::savestring(map);
        QCOMPARE(text, MapWriter::libyamlsavestring(map));
        texts << text;
    }
    // Every note away: the part becomes {} again, and notes come back into it.
    for (const QString &key : map.notes().keys()) {
        const auto cell = MapEngine::keytocood(key);
        map.setnote(cell->x(), cell->y(), Note());
    }
    QCOMPARE(MapWriter::savestring(map), MapWriter::libyamlsavestring(map));
    map.setmark(3, 3, QStringLiteral("宝"));
    map.setmark(-1, 0, QStringLiteral("no"));
    QCOMPARE(MapWriter::savestring(map), MapWriter::libyamlsavestring(map));
}

// Rows of every width around the folding threshold, with walls that leave
// single spaces at every column.
void TestDirectWriter::longrows_data()
{
    QTest::addColumn<int>("width");
    for (int width : {36, 37, 38, 39, 40, 41, 42, 50, 79, 80, 81, 200})
        QTest::newRow(qPrintable(QString::number(width))) << width;
}

void TestDirectWriter::longrows()
{
    QFETCH(int, width);
    QRandomGenerator rng{quint32(width)};
    MapEngine map(width, 3, 1, -1, 0, 2);
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= width; ++x) {
            map.setdata(x, y, QLatin1Char('h'), rng.bounded(2) ? 0 : rng.bounded(10));
            map.setdata(x, y, QLatin1Char('v'), rng.bounded(3) ? 0 : rng.bounded(10));
        }
    QCOMPARE(MapWriter::directsavestring(map), MapWriter::libyamlsavestring(map));
}

// Characters the direct writer leaves to the emitter: the document is then
// written whole by the emitter, so the text is the same either way.
void TestDirectWriter::fallback_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("tab") << QStringLiteral("a\tb");
    QTest::newRow("control") << QStringLiteral("a\u0001");
    QTest::newRow("line break") << QStringLiteral("a\nb");
    QTest::newRow("carriage return") << QStringLiteral("a\rb");
    QTest::newRow("next line") << QStringLiteral("a\u0085b");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b");
    QTest::newRow("byte order mark") << QStringLiteral("\ufeffa");
    QTest::newRow("beyond the basic plane") << QStringLiteral("key \U0001F511");
}

void TestDirectWriter::fallback()
{
    QFETCH(QString, text);
    MapEngine map(2, 2, 1, -1, 0, 1);
    Note note;
    note.detail = text;
    map.setnote(0, 0, note);
    QVERIFY(MapWriter::directsavestring(map).isNull());
    QCOMPARE(MapWriter::savestring(map), MapWriter::libyamlsavestring(map));
    QVERIFY(!MapWriter::savestring(map).isEmpty());
}

QTEST_GUILESS_MAIN(TestDirectWriter)
#include "tst_directwriter.moc"
