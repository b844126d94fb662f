/*
 * Checks the text form of a map in both directions: what savestring() writes, and what
 * loadfromstring() and MapReader::loadfromfile() accept or refuse. Many tests start from one
 * example, held both as examplemap() and as the fixture example.karvelo, and change a piece of its
 * text or bytes. A load is judged by the map it gives and often by saving again, since a map read
 * back must save to the same text. A refused load has to set an error and leave the target map as
 * it was.
 */
#include "mapdocumenthelpers.h"
#include "mapengine.h"
#include "mapreader.h"
#include "mapwriter.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace MapDocumentHelpers;

class TestMapDocument : public QObject
{
    Q_OBJECT

private slots:
    void writesexample();
    void writesnewmap();
    void reads_data();
    void reads();
    void rewritesreadtext();
    void readsnotescalars_data();
    void readsnotescalars();
    void notekeys_data();
    void notekeys();
    void dropsunwrittennotes();
    void readsextremecoordinates();
    void roundtrip_data();
    void roundtrip();
    void refuses_data();
    void refuses();
    void readsfilebytes_data();
    void readsfilebytes();
    void refusesfilebytes_data();
    void refusesfilebytes();
};

void TestMapDocument::writesexample()
{
    const QString expected = QString::fromUtf8(readfixture(QStringLiteral("example.karvelo")));
    // An empty fixture fails here, before it can show up as a difference in the saved text.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(examplemap().savestring(), expected);
}

void TestMapDocument::writesnewmap()
{
    const MapEngine map(20, 20, 1, -1, 0, 19);
    const QStringList rows = map.getmapstring();
    // A map of height n has 2n + 1 rows, h and v rows in turn: 2 x 20 + 1 = 41. A row is one
    // leading space and two characters for each cell and for the right border: 1 + 2 x 21 = 43.
    QCOMPARE(rows.size(), 41);
    for (const QString &row : rows)
        QCOMPARE(row.size(), 43);
    QCOMPARE(rows.at(0),
             QStringLiteral(" ") + QStringLiteral("+ ").repeated(20) + QStringLiteral("+ "));
    QCOMPARE(rows.at(1), QStringLiteral(" ") + QStringLiteral("  ").repeated(21));
    QCOMPARE(map.savestring(), QString::fromUtf8(readfixture(QStringLiteral("new.karvelo"))));
}

// Hand-written forms of the example map: other styles, orders and quoting,
// comments, unknown keys, short rows, a note missing fields.
void TestMapDocument::reads_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("block, sorted") << QStringLiteral("example.karvelo");
    QTest::newRow("flow, reordered, commented") << QStringLiteral("flow.karvelo");
}

void TestMapDocument::reads()
{
    QFETCH(QString, fixture);
    MapEngine map(20, 20, 1, -1, 0, 19);
    // The old mark must be gone after the load, which replaces the notes and does not merge them.
    // The file name is not part of the document and has to survive.
    map.setmark(3, 3, QStringLiteral("old"));
    map.filename = QStringLiteral("/somewhere/kept.karvelo");
    QString error;
    QVERIFY2(map.loadfromstring(QString::fromUtf8(readfixture(fixture)), &error),
             qPrintable(error));
    QVERIFY(error.isEmpty());
    const QString difference = mapdifference(map, examplemap());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // A line break in a detail stands in the document as a backslash and an n; the map must hold a
    // real line break.
    QCOMPARE(map.getdetail(1, 0), QStringLiteral("two\nlines"));
    QCOMPARE(map.filename, QStringLiteral("/somewhere/kept.karvelo"));
}

// Unknown keys and note fields are dropped, and missing note fields come
// back with their defaults.
void TestMapDocument::rewritesreadtext()
{
    // The target starts as a 1 x 1 map, so the size, signs and offset in the saved text must have
    // come from the document.
    MapEngine map(1, 1, 1, 1, 0, 0);
    QString error;
    QVERIFY2(
        map.loadfromstring(QString::fromUtf8(readfixture(QStringLiteral("flow.karvelo"))), &error),
        qPrintable(error));
    QCOMPARE(map.savestring(), QString::fromUtf8(readfixture(QStringLiteral("example.karvelo"))));
}

// Other writers leave texts plain that YAML 1.1 would type as numbers,
// booleans or dates, and hand edits do the same: a note field reads any
// scalar as its text, a null as the empty text, and the writer quotes what
// it read so that every reader reads it back as that text.
void TestMapDocument::readsnotescalars_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    // The first text is what stands in the document, the second what the field must read as. They
    // differ just for "!!int 12", where the tag is dropped and the text 12 remains.
    const QList<QPair<const char *, const char *>> texts = {
        {"1", "1"},
        {"0x1F", "0x1F"},
        {"-12", "-12"},
        {"1:20", "1:20"},
        {"1.5", "1.5"},
        {"2024.01.15", "2024.01.15"},
        {"192.168.0.1", "192.168.0.1"},
        {"1.2.3", "1.2.3"},
        {"..", ".."},
        {"-.", "-."},
        {".", "."},
        {"1._5", "1._5"},
        {".inf", ".inf"},
        {"yes", "yes"},
        {"Off", "Off"},
        {"2001-12-14 21:59:43.10 -5", "2001-12-14 21:59:43.10 -5"},
        {"=", "="},
        {"<<", "<<"},
        {"!!int 12", "12"},
    };
    for (const auto &text : texts) {
        for (const char *field : {"mark", "detail"})
            QTest::addRow("%s: %s", field, text.first)
                << QString::fromLatin1(field) << QString::fromUtf8(text.first)
                << QString::fromUtf8(text.second);
    }
    // An empty value and these four spellings are the nulls of YAML 1.1, and each must read as an
    // empty mark.
    for (const char *null : {"", "~", "null", "Null", "NULL"})
        QTest::addRow("mark: %s", null)
            << QStringLiteral("mark") << QString::fromLatin1(null) << QString();
}

void TestMapDocument::readsnotescalars()
{
    QFETCH(QString, field);
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QString text = QString::fromUtf8(readfixture(QStringLiteral("example.karvelo")));
    // The first note (world cell 0, 0) has a background, so it stays with an
    // empty mark; the second (cell 1, 0) holds the detail.
    const QString line = field == QLatin1String("mark")
                             ? QStringLiteral("    mark: S\n")
                             : QStringLiteral("    detail: two\\nlines\n");
    // Without this check a changed fixture would make the replacement do nothing, and the test
    // would then read the unedited text.
    QVERIFY(text.contains(line));
    // An empty value is written as "mark:" with no space after the colon, the bare form of a null.
    text.replace(line,
                 QStringLiteral("    %1:%2%3\n")
                     .arg(field, written.isEmpty() ? QString() : QStringLiteral(" "), written));
    MapEngine map(1, 1, 1, 1, 0, 0);
    QString error;
    QVERIFY2(map.loadfromstring(text, &error), qPrintable(error));
    const int x = field == QLatin1String("mark") ? 0 : 1;
    const auto read = [&field, x](const MapEngine &m) {
        return field == QLatin1String("mark") ? m.getmark(x, 0) : m.getdetail(x, 0);
    };
    QCOMPARE(read(map), expected);

    const QString saved = map.savestring();
    // The saved field must be in single quotes, so that 1:20 or yes cannot be typed as a number or
    // a boolean by the next reader. An empty text is left out of this check and is covered by the
    // second load below.
    if (!expected.isEmpty())
        QVERIFY2(saved.contains(QStringLiteral("%1: '%2'\n").arg(field, expected)),
                 qPrintable(saved));
    MapEngine back(1, 1, 1, 1, 0, 0);
    QVERIFY2(back.loadfromstring(saved, &error), qPrintable(error));
    QCOMPARE(read(back), expected);
    QCOMPARE(back.savestring(), saved);
}

// Notes are keyed by world cell in the map and by view cell in the text.
void TestMapDocument::notekeys_data()
{
    QTest::addColumn<int>("signx");
    QTest::addColumn<int>("signy");
    QTest::addColumn<int>("offsetx");
    QTest::addColumn<int>("offsety");
    QTest::addColumn<int>("worldx");
    QTest::addColumn<int>("worldy");
    QTest::addColumn<QString>("key");
    // The view cell is world x sign + offset on each axis. World (-1, 0) with signs (1, -1) and
    // offset (0, 19) gives -1 and 19. The key writes each number with its sign and at least four
    // digits, hence "-0001_+0019".
    QTest::newRow("outside the grid")
        << 1 << -1 << 0 << 19 << -1 << 0 << QStringLiteral("-0001_+0019");
    QTest::newRow("flipped and rebased")
        << -1 << 1 << 19 << 0 << 0 << 0 << QStringLiteral("+0019_+0000");
    // Four digits are a minimum and not a limit: 23456 + 100000 = 123456 is written in full.
    QTest::newRow("wide key") << 1 << 1 << 100000 << -7 << 23456 << 0
                              << QStringLiteral("+123456_-0007");
}

void TestMapDocument::notekeys()
{
    QFETCH(int, signx);
    QFETCH(int, signy);
    QFETCH(int, offsetx);
    QFETCH(int, offsety);
    QFETCH(int, worldx);
    QFETCH(int, worldy);
    QFETCH(QString, key);
    MapEngine map(20, 20, 1, -1, 0, 19);
    map.setsign(signx, signy);
    map.setoffset(offsetx, offsety);
    map.setmark(worldx, worldy, QStringLiteral("K"));
    const QString text = map.savestring();
    QVERIFY2(text.contains(QStringLiteral("\n  %1:\n").arg(key)), qPrintable(text));

    // The target has another size, sign and offset, so the mark can return to its world cell only
    // if the key is turned back with the sign and offset read from the document.
    MapEngine back(3, 3, 1, 1, 0, 0);
    QString error;
    QVERIFY2(back.loadfromstring(text, &error), qPrintable(error));
    QCOMPARE(back.getmark(worldx, worldy), QStringLiteral("K"));
    QCOMPARE(back.notes().size(), 1);
}

void TestMapDocument::dropsunwrittennotes()
{
    MapEngine map(2, 2, 1, 1, 0, 0);
    // A text colour alone, or an empty mark, gives a note nothing to write, so neither cell may
    // appear in the text.
    map.setforecolor(0, 0, QStringLiteral("#123456"));
    map.setmark(1, 1, QString());
    const QString text = map.savestring();
    QVERIFY2(text.contains(QStringLiteral("\nnote: {}\n")), qPrintable(text));

    // Written out by hand, an all-empty note is dropped on reading too.
    QString handwritten = text;
    handwritten.replace(QStringLiteral("note: {}"),
                        QStringLiteral("note: {+0000_+0000: {mark: '', forecolor: '#123456'}}"));
    MapEngine back(1, 1, 1, 1, 0, 0);
    QString error;
    QVERIFY2(back.loadfromstring(handwritten, &error), qPrintable(error));
    QVERIFY(back.notes().isEmpty());
    // With the note dropped, its colour #123456 is gone too and the cell reports the default.
    QCOMPARE(back.getforecolor(0, 0), QStringLiteral("#000000"));
}

// The largest offsets and note keys the reader takes still round-trip
// without overflowing the world coordinates.
void TestMapDocument::readsextremecoordinates()
{
    QString text = examplemap().savestring();
    text.replace(QStringLiteral("offset:\n  x: 5\n  y: 10"),
                 QStringLiteral("offset:\n  x: -1000000000\n  y: 1000000000"));
    text.replace(QStringLiteral("sign:\n  x: 1\n  y: -1"),
                 QStringLiteral("sign:\n  x: -1\n  y: 1"));
    // World is (view - offset) x sign. For this key x is (1000000000 + 1000000000) x -1 =
    // -2000000000 and y is (-1000000000 - 1000000000) x 1 = -2000000000, which still fits a 32-bit
    // int. The second key equals the offset and so lands on world (0, 0).
    text.replace(QStringLiteral("+0005_+0010"), QStringLiteral("+1000000000_-1000000000"));
    text.replace(QStringLiteral("+0006_+0010"), QStringLiteral("-1000000000_+1000000000"));
    MapEngine map(1, 1, 1, 1, 0, 0);
    QString error;
    QVERIFY2(map.loadfromstring(text, &error), qPrintable(error));
    QCOMPARE(map.getmark(-2000000000, -2000000000), QStringLiteral("S"));
    QCOMPARE(map.getdetail(0, 0), QStringLiteral("two\nlines"));
    // Equal text also shows that the ten-digit keys are written back in the same form and order.
    QCOMPARE(map.savestring(), text);
}

namespace {

// Texts that a careless writer would leave plain and a YAML 1.1 reader would
// then take for something else, and texts that need escaping or folding.
const QStringList trickytexts = {
    QStringLiteral("no"),
    QStringLiteral("on"),
    QStringLiteral("1"),
    QStringLiteral("~"),
    QStringLiteral("="),
    QStringLiteral("<<"),
    QStringLiteral("1:20"),
    QStringLiteral(".5"),
    QStringLiteral("2020-01-01"),
    QStringLiteral("2024.01.15"),
    QStringLiteral("1._5"),
    QStringLiteral("-."),
    QStringLiteral("y"),
    QStringLiteral("Null"),
    QStringLiteral("yes"),
    QStringLiteral("#x"),
    QStringLiteral(": "),
    QStringLiteral(" #"),
    QStringLiteral("trailing "),
    QStringLiteral("it's"),
    QStringLiteral("two\nlines\n"),
    QStringLiteral("back\\slash\\n\\"),
    QStringLiteral("tab\there"),
    QStringLiteral("地下二階の宝箱"),
    QStringLiteral("→"),
    QStringLiteral("a long detail with single spaces that runs well past the line width of "
                   "eighty characters and so must be folded by the writer"),
    QStringLiteral("x"),
    QString(),
};

QString randomtext(QRandomGenerator &random)
{
    return trickytexts.at(random.bounded(trickytexts.size()));
}

// Builds a map of the given width, 1 to 6 cells high, with random signs, offsets, wall codes from
// 0 to 9 and up to seven notes. The upper bound of bounded() is excluded. The same generator is
// passed on from map to map, so each result depends on the draws before it.
MapEngine randommap(QRandomGenerator &random, int width)
{
    const int height = 1 + random.bounded(6);
    MapEngine map(width, height, random.bounded(2) ? 1 : -1, random.bounded(2) ? 1 : -1,
                  random.bounded(-500, 500), random.bounded(-500, 500));
    for (int y = 0; y <= height; ++y) {
        for (int x = 0; x <= width; ++x) {
            // An h edge needs a cell column and a v edge a cell row, so x = width has v edges only
            // and y = height has h edges only.
            if (x < width)
                map.setdata(x, y, QLatin1Char('h'), random.bounded(10));
            if (y < height)
                map.setdata(x, y, QLatin1Char('v'), random.bounded(10));
        }
    }
    const int notes = random.bounded(8);
    for (int i = 0; i < notes; ++i) {
        // Some notes fall outside the grid, on any side.
        const int x = random.bounded(-3, width + 3);
        const int y = random.bounded(-3, height + 3);
        // Each pass sets one field, and two passes may hit the same cell and so build a note with
        // several fields. A note that ends up with just a text colour is one the writer leaves
        // out.
        switch (random.bounded(4)) {
        case 0:
            map.setmark(x, y, randomtext(random));
            break;
        case 1:
            map.setdetail(x, y, randomtext(random));
            break;
        case 2:
            map.setbackcolor(x, y, QStringLiteral("#a0b0c0"));
            break;
        default:
            map.setforecolor(x, y, QStringLiteral("#0000ff"));
            break;
        }
    }
    return map;
}

} // namespace

void TestMapDocument::roundtrip_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 4; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestMapDocument::roundtrip()
{
    QFETCH(quint32, seed);
    // One generator serves all 60 widths, so a failure at a given width is repeated by running its
    // seed from width 1 again.
    QRandomGenerator random(seed);
    bool folded = false;
    for (int width = 1; width <= 60; ++width) {
        const MapEngine map = randommap(random, width);
        const QString text = map.savestring();
        MapEngine back(1, 1, 1, 1, 0, 0);
        QString error;
        QVERIFY2(back.loadfromstring(text, &error),
                 qPrintable(QStringLiteral("width %1: %2\n%3").arg(width).arg(error, text)));
        QCOMPARE(back.savestring(), text);
        // The maps are compared as well as the texts, because a value that the writer leaves out
        // would not show in the text.
        const QString difference = mapdifference(back, map);
        QVERIFY2(difference.isEmpty(), qPrintable(difference + QLatin1Char('\n') + text));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Key lines contain a colon, so an indented line without one is taken as the
            // continuation of a folded text.
            if (line.startsWith(QLatin1String("  ")) && !line.contains(QLatin1Char(':')))
                folded = true;
        }
    }
    // Rows of 39 or more cells are too long for one line.
    QVERIFY(folded);
}

// Each row gives a document that must be refused and a piece of the message that must name the
// place. An empty message accepts any error text. Most of the rows change one thing in the
// example, so that nothing else can cause the refusal.
void TestMapDocument::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString good = QString::fromUtf8(readfixture(QStringLiteral("example.karvelo")));
    // Works on a copy, so the rows do not affect each other. It replaces every occurrence of the
    // old text, so that text has to be long enough to match just the intended place. The assertion
    // stops a row whose text no longer occurs in the fixture, where debug assertions are on.
    const auto edit = [&good](const char *from, const char *to) {
        QString text = good;
        Q_ASSERT(text.contains(QString::fromUtf8(from)));
        return text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    };
    const QString points = QStringLiteral("offset: {x: 0, y: 0}\nsign: {x: 1, y: 1}\n");

    QTest::newRow("not YAML") << QStringLiteral("map: [' +-+ ',\nnote: {") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two documents") << good + QStringLiteral("---\n") + good << QString();
    QTest::newRow("list at the top") << QStringLiteral("- map\n- note\n") << QString();
    QTest::newRow("text at the top") << QStringLiteral("map\n") << QString();
    QTest::newRow("no size") << edit("size:\n  x: 2\n  y: 1\n", "") << QStringLiteral("size");
    QTest::newRow("no map") << edit("map:\n", "rows:\n") << QStringLiteral("map");
    QTest::newRow("no note") << edit("note:\n", "notes:\n") << QStringLiteral("note");
    QTest::newRow("no sign y") << edit("  x: 1\n  y: -1\n", "  x: 1\n")
                               << QStringLiteral("sign の y");
    QTest::newRow("no offset") << edit("offset:\n  x: 5\n  y: 10\n", "")
                               << QStringLiteral("offset");
    // Sizes, signs and offsets must be integers by YAML type, not just look like them. A quoted 2,
    // a 2 tagged as a string and 2.0 are all refused, while note fields take any scalar as text.
    QTest::newRow("quoted integer")
        << edit("  x: 2\n", "  x: '2'\n") << QStringLiteral("size の x");
    QTest::newRow("tagged text") << edit("  x: 2\n", "  x: !!str 2\n")
                                 << QStringLiteral("size の x");
    QTest::newRow("float") << edit("  x: 2\n", "  x: 2.0\n") << QStringLiteral("size の x");
    QTest::newRow("tagged int, not a number")
        << edit("  x: 5\n", "  x: !!int five\n") << QStringLiteral("offset の x");
    QTest::newRow("integer beyond 64 bits")
        << edit("  x: 5\n", "  x: 99999999999999999999\n") << QStringLiteral("offset の x");
    QTest::newRow("size a list") << edit("size:\n  x: 2\n  y: 1\n", "size: [2, 1]\n")
                                 << QStringLiteral("size");
    // The added key x takes over the rows that follow, so the document stays valid YAML and only
    // the type of map is wrong. The rows for the note list and the note text use the same trick.
    QTest::newRow("map a text") << edit("map:\n", "map: rows\nx:\n") << QStringLiteral("map");
    QTest::newRow("row a number") << edit("- ' | p | '", "- 12") << QStringLiteral("map の 2 行目");
    QTest::newRow("note a list") << edit("note:\n", "note: []\nx:\n") << QStringLiteral("note");
    QTest::newRow("note a text") << edit("  +0005_+0010:\n", "  +0005_+0010: S\n  x:\n")
                                 << QStringLiteral("+0005_+0010");
    QTest::newRow("mark a mapping")
        << edit("mark: S", "mark: {a: 1}") << QStringLiteral("note の +0005_+0010 の mark");
    QTest::newRow("detail a list") << edit("detail: ''", "detail: [a]") << QStringLiteral("detail");
    QTest::newRow("size 0") << edit("  x: 2\n", "  x: 0\n") << QStringLiteral("size の x");
    QTest::newRow("size negative") << edit("  y: 1\n", "  y: -1\n") << QStringLiteral("size の y");
    QTest::newRow("sign 0") << edit("  y: -1\n", "  y: 0\n") << QStringLiteral("sign の y");
    QTest::newRow("sign 2") << edit("  x: 1\n  y: -1\n", "  x: 2\n  y: -1\n")
                            << QStringLiteral("sign の x");
    // One past the limit of 1000000000, which readsextremecoordinates() shows to be accepted.
    QTest::newRow("offset too far")
        << edit("  x: 5\n", "  x: -1000000001\n") << QStringLiteral("offset の x");
    QTest::newRow("a row missing") << edit("- ' +-+ + '\n", "") << QStringLiteral("map");
    // Both short rows stop before their last edge. With two cells across, the last h letter is the
    // 5th character and the last v letter the 6th; these rows have 4 and 5 characters.
    QTest::newRow("h row short") << edit("' +-+ + '", "' +-+'") << QStringLiteral("map の 3 行目");
    QTest::newRow("v row short") << edit("' | p | '", "' | p '") << QStringLiteral("map の 2 行目");
    // Rows and characters are counted from 1 in the message. The letter for h at cell x is
    // character 3 + 2x, so the X at cell 1 is character 5. In a v row it is character 2 + 2x,
    // which puts the right border of this map at 6.
    QTest::newRow("unknown h letter")
        << edit("' +-+#+ '", "' +-+X+ '")
        << QStringLiteral("map の 1 行目 5 文字目: 壁の文字 'X' は使えません");
    QTest::newRow("v letter in an h row")
        << edit("' +-+ + '", "' +|+ + '") << QStringLiteral("map の 3 行目 3 文字目");
    QTest::newRow("h letter in a v row")
        << edit("' | p | '", "' | p - '") << QStringLiteral("map の 2 行目 6 文字目");
    QTest::newRow("non-ASCII letter") << edit("' | p | '", "' | 壁 | '") << QStringLiteral("'壁'");
    QTest::newRow("note key not a cell")
        << edit("+0005_+0010:", "here:") << QStringLiteral("'here'");
    QTest::newRow("note key with two parts")
        << edit("+0005_+0010:", "+0005_+0010_+0001:") << QStringLiteral("+0005_+0010_+0001");
    QTest::newRow("note key beyond an int")
        << edit("+0005_+0010:", "+3000000000_+0010:") << QStringLiteral("+3000000000_+0010");
    QTest::newRow("note key too far")
        << edit("+0005_+0010:", "+0005_-1000000001:") << QStringLiteral("+0005_-1000000001");
    QTest::newRow("note key repeated")
        << edit("+0006_+0010:", "+0005_+0010:")
        << QStringLiteral("note のキー '+0005_+0010' は '+0005_+0010' と同じセル");
    // Repeated keys are found by cell and not by spelling: both forms parse to (5, 10). The
    // message names the later spelling first, then the one it collides with.
    QTest::newRow("one cell spelt two ways")
        << edit("+0006_+0010:", "+00005_+010:")
        << QStringLiteral("note のキー '+00005_+010' は '+0005_+0010' と同じセル");
    // -0000 and +0000 are both zero, so these two keys name one cell although their signs differ.
    QTest::newRow("minus zero beside plus zero")
        << edit("offset:\n  x: 5\n  y: 10\n", "offset:\n  x: 0\n  y: 0\n")
               .replace(QStringLiteral("+0005_+0010:"), QStringLiteral("+0000_+0000:"))
               .replace(QStringLiteral("+0006_+0010:"), QStringLiteral("-0000_+00000:"))
        << QStringLiteral("'-0000_+00000' は '+0000_+0000' と同じセル");
    QTest::newRow("note key a list")
        << edit("  +0005_+0010:\n", "  ? [1, 2]\n  :\n") << QStringLiteral("note");
    // Each list repeats the one before it ten times: a stands for 10 texts, b for 100, i for
    // 1000000000 and map for 10000000000. The reader has to refuse this without expanding it.
    QTest::newRow("alias bomb") << points + QStringLiteral(
                                                "a: &a [x, x, x, x, x, x, x, x, x, x]\n"
                                                "b: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
                                                "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\n"
                                                "d: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
                                                "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\n"
                                                "f: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
                                                "g: &g [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]\n"
                                                "h: &h [*g, *g, *g, *g, *g, *g, *g, *g, *g, *g]\n"
                                                "i: &i [*h, *h, *h, *h, *h, *h, *h, *h, *h, *h]\n"
                                                "map: [*i, *i, *i, *i, *i, *i, *i, *i, *i, *i]\n"
                                                "note: {}\nsize: {x: 1, y: 1}\n")
                                << QString();
    // These three rows claim a large grid in a very short document. By the rule of 2 x height + 1
    // rows, a height of 8000 needs 16001 rows, and the last of them supplies three.
    QTest::newRow("a billion without rows")
        << points + QStringLiteral("map: []\nnote: {}\nsize: {x: 1000000000, y: 1000000000}\n")
        << QStringLiteral("size の x");
    QTest::newRow("a million without rows")
        << points + QStringLiteral("map: []\nnote: {}\nsize: {x: 1000000, y: 1000000}\n")
        << QString();
    QTest::newRow("large size without rows")
        << points +
               QStringLiteral("map: [' + ', ' | ', ' + ']\nnote: {}\nsize: {x: 8000, y: 8000}\n")
        << QStringLiteral("map");
}

void TestMapDocument::refuses()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The target holds a complete map and a file name, so that a load which fails halfway would
    // show in the text, the grid, the notes or the name.
    MapEngine map = examplemap();
    map.filename = QStringLiteral("/maps/kept.karvelo");
    const QString before = map.savestring();
    const MapEngine::Grid data = map.data();
    QString error;
    QVERIFY(!map.loadfromstring(text, &error));
    QVERIFY(!error.isEmpty());
    // The wording of errors without a given piece is left open; they just must not be empty.
    if (!message.isEmpty())
        QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(map.savestring(), before);
    QVERIFY(map.data() == data);
    QCOMPARE(map.notes().size(), 2);
    QCOMPARE(map.filename, QStringLiteral("/maps/kept.karvelo"));
}

// The same document with each kind of line ending, with and without a byte order mark, must load
// as the same map.
void TestMapDocument::readsfilebytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = readfixture(QStringLiteral("example.karvelo"));
    QByteArray crlf = good;
    crlf.replace("\n", "\r\n");
    QByteArray cr = good;
    cr.replace("\n", "\r");
    QTest::newRow("LF") << good;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + good;
    QTest::newRow("CR LF") << crlf;
    QTest::newRow("CR") << cr;
    QTest::newRow("byte order mark, CR LF") << QByteArray("\xef\xbb\xbf") + crlf;
}

void TestMapDocument::readsfilebytes()
{
    QFETCH(QByteArray, bytes);
    MapEngine map(1, 1, 1, 1, 0, 0);
    QString error;
    QVERIFY2(MapReader::loadfromfile(bytes, map, &error), qPrintable(error));
    const QString difference = mapdifference(map, examplemap());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // No CR survives into the texts of the map.
    QCOMPARE(map.getdetail(1, 0), QStringLiteral("two\nlines"));
    QCOMPARE(map.savestring(), examplemap().savestring());
}

// The first four rows put bytes that are not valid UTF-8 into a mark, each breaking the encoding
// in its own way, and the message must name the encoding.
void TestMapDocument::refusesfilebytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = readfixture(QStringLiteral("example.karvelo"));
    QByteArray latin1 = good;
    // A lone E9 announces a three-byte sequence in UTF-8, but a line end follows it.
    latin1.replace("mark: S", "mark: \xe9");
    QByteArray overlong = good;
    // C0 AF is a two-byte spelling of the slash, which UTF-8 allows only as one byte.
    overlong.replace("mark: S", "mark: \xc0\xaf");
    QByteArray surrogate = good;
    // ED A0 80 would decode to U+D800, half of a surrogate pair and not a character by itself.
    surrogate.replace("mark: S", "mark: \xed\xa0\x80");
    QByteArray truncated = good;
    // E5 opens a three-byte sequence, and only one of its two further bytes is present.
    truncated.replace("mark: S", "mark: \xe5\x9c");
    const QString utf16text = QString::fromUtf8(good);
    // The buffer holds two bytes for each code unit in the byte order of the host, so it matches
    // the FF FE mark below on a little-endian machine. The length is passed because the zero bytes
    // in it would otherwise end the text early.
    const QByteArray utf16le(reinterpret_cast<const char *>(utf16text.utf16()),
                             utf16text.size() * 2);
    QTest::newRow("Latin-1") << latin1 << QStringLiteral("UTF-8");
    QTest::newRow("overlong") << overlong << QStringLiteral("UTF-8");
    QTest::newRow("surrogate") << surrogate << QStringLiteral("UTF-8");
    QTest::newRow("truncated sequence") << truncated << QStringLiteral("UTF-8");
    QTest::newRow("UTF-16 with BOM")
        << QByteArray("\xff\xfe") + utf16le << QStringLiteral("UTF-16");
    QTest::newRow("UTF-16 without BOM") << utf16le << QStringLiteral("UTF-16");
    QTest::newRow("not YAML") << QByteArray("map: [\r\n") << QString();
}

void TestMapDocument::refusesfilebytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    MapEngine map = examplemap();
    const QString before = map.savestring();
    QString error;
    QVERIFY(!MapReader::loadfromfile(bytes, map, &error));
    QVERIFY(!error.isEmpty());
    // An empty message is contained in any text, so the row without one passes here with any
    // error.
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(map.savestring(), before);
}

QTEST_GUILESS_MAIN(TestMapDocument)
#include "tst_mapdocument.moc"
