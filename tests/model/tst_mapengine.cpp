/*
 * Checks MapEngine from the outside: coordinate conversion, note keys and text escaping, the edge
 * grid, the logs of what changed, and saving and loading. A test that needs a map builds its own,
 * and the table-driven ones get their values from the function of the same name ending in _data.
 * Where a call must be refused, the test records the map's state first, as saved text or as the
 * grid, and compares it afterwards, so a half-applied change shows up. The later tests make
 * thousands of edits, checking what the map reports about them against answers known in advance or
 * worked out the slow way.
 */
#include "mapengine.h"
#include "mapreader.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>

// QtTest runs the private slots as tests, except that a slot ending in _data only supplies rows to
// its namesake. The class has no data members, so no test can depend on what another left behind.
class TestMapEngine : public QObject
{
    Q_OBJECT

private slots:
    void newmapcoordinates();
    void rebasedcoordinates();
    void notedefaults();
    void notesetterskeepotherfields();
    void notesurvivesrebasing();
    void rebaseagreeswiththereader_data();
    void rebaseagreeswiththereader();
    void unescapehead_data();
    void unescapehead();
    void escaperoundtrip_data();
    void escaperoundtrip();
    void escapedform_data();
    void escapedform();
    void unescapeforeignbackslash_data();
    void unescapeforeignbackslash();
    void coodtokey_data();
    void coodtokey();
    void badkeys_data();
    void badkeys();
    void gridsize();
    void edgesinsidegrid();
    void dataoutsidegrid_data();
    void dataoutsidegrid();
    void absurdsizeneverrunspastgrid();
    void logsoutlastmanyedits();
    void rowspansjoinentries();
    void saveandload();
    void loadmissingfile();
    void notecellsfollowthetable();
};

// A 20 by 20 map with x unmirrored and y mirrored. A view coordinate is sign * world + offset, so
// viewy(0) is -1 * 0 + 19 = 19 and viewy(19) is 0.
static MapEngine newmap()
{
    return MapEngine(20, 20, 1, -1, 0, 19);
}

void TestMapEngine::rebaseagreeswiththereader_data()
{
    // A negative notex means that the map gets no note, which leaves the offset alone to be
    // judged.
    QTest::addColumn<int>("notex");
    QTest::addColumn<int>("signx");
    QTest::addColumn<qint64>("offsetx");
    QTest::addColumn<bool>("refused");
    const qint64 far = MapReader::maxcoordinate;
    QTest::newRow("note at the bound, moved 999 beyond") << 0 << 1 << far + 999 << true;
    // The bound itself is allowed: 0 + far is exactly maxcoordinate, while the row above goes 999
    // past it.
    QTest::newRow("note at the bound stays") << 0 << 1 << far << false;
    // The sign counts as well as the offset: -1 * 5 - far lies five beyond the negative bound,
    // although -far alone is on it.
    QTest::newRow("mirrored beyond") << 5 << -1 << -far << true;
    QTest::newRow("offset beyond, no note there") << -1 << 1 << far + 1 << true;
    // The offset alone does not decide: the note at 1000 lands on 1000 + far - 1000 = far, just
    // within the bound.
    QTest::newRow("far note held in bounds") << 1000 << 1 << far - 1000 << false;
    // 2^33 cut down to 32 bits would be 0, a harmless-looking offset, so the check has to be made
    // on the 64-bit value.
    QTest::newRow("beyond an int") << 0 << 1 << (qint64(1) << 33) << true;
}

// Re-basing refuses coordinates whose document the reader would refuse, and
// leaves the map as it was; what it accepts reads back.
void TestMapEngine::rebaseagreeswiththereader()
{
    QFETCH(int, notex);
    QFETCH(int, signx);
    QFETCH(qint64, offsetx);
    QFETCH(bool, refused);
    MapEngine map(2, 2, 1, -1, 0, 1);
    if (notex >= 0)
        map.setmark(notex, 0, QStringLiteral("n"));
    // The whole saved text is the reference, so a refusal that changed only a sign or an offset
    // would be caught too.
    const QString before = map.savestring();
    QString error;
    // The sign and offset of y are passed as they already are, so the row's x values alone decide
    // the outcome.
    QCOMPARE(map.rebase(signx, -1, offsetx, 1, &error), !refused);
    if (refused) {
        QVERIFY(!error.isEmpty());
        QCOMPARE(map.savestring(), before);
        return;
    }
    QCOMPARE(map.signx(), signx);
    QCOMPARE(qint64(map.offsetx()), offsetx);
    // This map starts out different in size, signs and offset, and reads the text back through the
    // same reader whose limits rebase must respect.
    MapEngine reread(1, 1, 1, 1, 0, 0);
    QVERIFY2(reread.loadfromstring(map.savestring(), &error), qPrintable(error));
}

void TestMapEngine::unescapehead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("chars");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << QString() << 3 << 10 << QStringList{QString()};
    QTest::newRow("two lines") << QStringLiteral("ab\\ncd") << 3 << 10
                               << QStringList{QStringLiteral("ab"), QStringLiteral("cd")};
    QTest::newRow("lines cut after the count")
        << QStringLiteral("a\\nb\\nc\\nd") << 2 << 10
        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The character limit applies to each line separately: eight letters are cut to four, and the
    // line after the break still appears.
    QTest::newRow("long line cut, the next kept")
        << QStringLiteral("abcdefgh\\nxy") << 3 << 4
        << QStringList{QStringLiteral("abcd"), QStringLiteral("xy")};
    // The stored text is a, two backslashes, n, b. The two backslashes make one, which leaves n an
    // ordinary letter, so this is one line and not two.
    QTest::newRow("escaped backslash")
        << QStringLiteral("a\\\\nb") << 3 << 10 << QStringList{QStringLiteral("a\\nb")};
    // Only a limited stretch of the text is read. With three lines of four characters asked for, a
    // break after 100 characters is not reached, so "far" is missing although fewer lines than
    // asked for were found.
    QTest::newRow("a line beyond what is read")
        << QString(100, QLatin1Char('x')) + QStringLiteral("\\nfar") << 3 << 4
        << QStringList{QStringLiteral("xxxx")};
}

// The head of a detail as unescape gives it, cut to the lines and
// characters asked for.
void TestMapEngine::unescapehead()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(int, chars);
    QFETCH(QStringList, expected);
    QCOMPARE(MapEngine::unescapehead(text, lines, chars), expected);
}

// Both directions are checked on a fresh map, where the mirrored y axis is its own inverse: row 0
// is seen as 19, and view row 19's counterpart is 0.
void TestMapEngine::newmapcoordinates()
{
    const MapEngine map = newmap();
    QCOMPARE(map.width(), 20);
    QCOMPARE(map.height(), 20);
    QCOMPARE(map.viewx(0), 0);
    QCOMPARE(map.viewy(0), 19);
    QCOMPARE(map.viewy(19), 0);
    QCOMPARE(map.worldy(0), 19);
    QCOMPARE(map.worldx(7), 7);
    QVERIFY(map.filename.isNull());
    QVERIFY(map.notes().isEmpty());
}

void TestMapEngine::rebasedcoordinates()
{
    MapEngine map = newmap();
    map.setsign(-1, 1);
    map.setoffset(5, 0);
    // -1 * 2 + 5 = 3, and the next line undoes it: (3 - 5) / -1 = 2.
    QCOMPARE(map.viewx(2), 3);
    QCOMPARE(map.worldx(3), 2);
    QCOMPARE(map.viewy(4), 4);
    QCOMPARE(map.worldy(4), 4);
    // Coordinates outside the map convert like any other.
    QCOMPARE(map.viewx(-3), 8);
    // No clamping to the grid in either direction: -1 * -3 + 5 = 8, and 8 leads back to -3.
    QCOMPARE(map.worldx(8), -3);
}

// Reading a cell without a note gives defaults, with black as the text colour, and must not add an
// entry to the table: the map is const and its table is still empty at the end.
void TestMapEngine::notedefaults()
{
    const MapEngine map = newmap();
    QCOMPARE(map.getmark(3, 4), QString());
    QCOMPARE(map.getdetail(3, 4), QString());
    QCOMPARE(map.getforecolor(3, 4), QStringLiteral("#000000"));
    QCOMPARE(map.getbackcolor(3, 4), QString());
    QCOMPARE(map.getnote(3, 4), Note());
    QVERIFY(map.notes().isEmpty());
}

// Each setter changes one field of a cell's note and creates the entry if there is none. The
// checks look at the stored table as well as the getters, since a getter may supply a default for
// a field.
void TestMapEngine::notesetterskeepotherfields()
{
    MapEngine map = newmap();
    map.setforecolor(1, 2, QStringLiteral("#ff0000"));
    QCOMPARE(map.notes().size(), 1);
    const Note fore = map.notes().value(QStringLiteral("+0001_+0002"));
    QCOMPARE(fore.forecolor, QStringLiteral("#ff0000"));
    QCOMPARE(fore.mark, QString());
    QCOMPARE(fore.detail, QString());
    QCOMPARE(fore.backcolor, QString());

    map.setbackcolor(5, 6, QStringLiteral("#00ff00"));
    map.setmark(5, 6, QStringLiteral("S"));
    map.setdetail(5, 6, QStringLiteral("a\nb"));
    QCOMPARE(map.getbackcolor(5, 6), QStringLiteral("#00ff00"));
    QCOMPARE(map.getmark(5, 6), QStringLiteral("S"));
    QCOMPARE(map.getforecolor(5, 6), QStringLiteral("#000000"));
    // getnote gives the detail in its stored form, with the line break written as a backslash and
    // n, whereas getdetail gives the text unescaped.
    QCOMPARE(map.getnote(5, 6).detail, QStringLiteral("a\\nb"));

    // Clearing the background keeps the entry and the rest of the note.
    map.setbackcolor(5, 6, QString());
    QCOMPARE(map.getmark(5, 6), QStringLiteral("S"));
    QCOMPARE(map.notes().size(), 2);

    // Cells outside the grid take notes too.
    map.setmark(-1, 25, QStringLiteral("X"));
    QCOMPARE(map.getmark(-1, 25), QStringLiteral("X"));
    QVERIFY(map.notes().contains(QStringLiteral("-0001_+0025")));
}

// Notes are filed under map coordinates, not view coordinates, so changing signs and offsets must
// not move them to another key.
void TestMapEngine::notesurvivesrebasing()
{
    MapEngine map = newmap();
    map.setmark(2, 3, QStringLiteral("A"));
    map.setsign(-1, 1);
    map.setoffset(7, -4);
    QCOMPARE(map.getmark(2, 3), QStringLiteral("A"));
    // With the new signs and offsets, (2, 3) is seen at (-2 + 7, 3 - 4) = (5, -1), and converting
    // that back must reach the same note.
    QCOMPARE(map.getmark(map.worldx(map.viewx(2)), map.worldy(map.viewy(3))), QStringLiteral("A"));
}

void TestMapEngine::escaperoundtrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("two lines") << QStringLiteral("first\nsecond");
    // A backslash followed by n in the user's own text looks like an escaped line break. It
    // survives only because escape doubles the backslash.
    QTest::newRow("backslash n as two characters") << QStringLiteral("C:\\new");
    QTest::newRow("trailing backslash") << QStringLiteral("end\\");
    QTest::newRow("escaped-looking text") << QStringLiteral("\\\\n\\n\n\\");
    QTest::newRow("blank lines") << QStringLiteral("\n\n");
    QTest::newRow("non-ASCII") << QStringLiteral("宝箱\n→");
}

void TestMapEngine::escaperoundtrip()
{
    QFETCH(QString, text);
    QCOMPARE(MapEngine::unescape(MapEngine::escape(text)), text);
    // The escaped text must hold no real line break, or a detail would no longer stay on one line
    // where it is stored.
    QVERIFY(!MapEngine::escape(text).contains(QLatin1Char('\n')));

    // The same text then goes through a map, so that the setters and getters are shown to escape
    // and unescape exactly once.
    MapEngine map = newmap();
    map.setdetail(0, 0, text);
    QCOMPARE(map.getdetail(0, 0), text);
    map.setmark(0, 0, text);
    QCOMPARE(map.getmark(0, 0), text);
}

// Fixes the exact stored form. A round trip alone would also pass with any other reversible pair
// of functions, which could not read details already saved in this form.
void TestMapEngine::escapedform_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\\\b");
    QTest::newRow("backslash n") << QStringLiteral("\\n") << QStringLiteral("\\\\n");
    // A backslash and a break become three backslashes and n. Read from the left, the first two
    // are one backslash, and the third with n is the break.
    QTest::newRow("backslash then break") << QStringLiteral("\\\n") << QStringLiteral("\\\\\\n");
}

void TestMapEngine::escapedform()
{
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(MapEngine::escape(plain), escaped);
    QCOMPARE(MapEngine::unescape(escaped), plain);
}

// Texts from a hand-edited file may hold backslashes escape never writes.
void TestMapEngine::unescapeforeignbackslash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("backslash and letter") << QStringLiteral("a\\qb") << QStringLiteral("a\\qb");
    QTest::newRow("lone trailing backslash") << QStringLiteral("a\\") << QStringLiteral("a\\");
    // The first two make one backslash; the third has nothing after it to pair with and is kept,
    // which leaves two.
    QTest::newRow("three backslashes") << QStringLiteral("\\\\\\") << QStringLiteral("\\\\");
    // Only a lower-case n stands for a line break.
    QTest::newRow("backslash capital N") << QStringLiteral("\\N") << QStringLiteral("\\N");
}

void TestMapEngine::unescapeforeignbackslash()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(MapEngine::unescape(stored), shown);
}

// A key is x and y joined by an underscore, each with its sign always written and at least four
// digits, padded with zeros. Longer numbers are not cut, as the five-digit row shows.
void TestMapEngine::coodtokey_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("key");
    QTest::newRow("origin row") << 0 << 19 << QStringLiteral("+0000_+0019");
    QTest::newRow("negative x") << -3 << 7 << QStringLiteral("-0003_+0007");
    QTest::newRow("five digits") << 12345 << -1 << QStringLiteral("+12345_-0001");
    // The smallest int has no positive counterpart in an int, so building its digits by negating
    // it as an int would overflow.
    QTest::newRow("int limits") << std::numeric_limits<int>::min()
                                << std::numeric_limits<int>::max()
                                << QStringLiteral("-2147483648_+2147483647");
}

void TestMapEngine::coodtokey()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, key);
    QCOMPARE(MapEngine::coodtokey(x, y), key);
    const auto cell = MapEngine::keytocood(key);
    // keytocood returns an optional. QVERIFY leaves the function on failure, so the dereference
    // below never meets an empty one.
    QVERIFY(cell.has_value());
    QCOMPARE(*cell, QPoint(x, y));
}

// The key must match its form strictly. Several rows are texts a lenient number parser might let
// through, such as a leading space or a hexadecimal prefix, and these would give one cell more
// than one key.
void TestMapEngine::badkeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("no underscore") << QStringLiteral("+0001+0002");
    QTest::newRow("two underscores") << QStringLiteral("+0001_+0002_+0003");
    QTest::newRow("empty x") << QStringLiteral("_+0002");
    QTest::newRow("empty y") << QStringLiteral("+0001_");
    QTest::newRow("sign only") << QStringLiteral("+_-");
    QTest::newRow("double sign") << QStringLiteral("--001_+0002");
    QTest::newRow("space") << QStringLiteral(" +0001_+0002");
    QTest::newRow("hex") << QStringLiteral("0x1_+0002");
    QTest::newRow("letters") << QStringLiteral("abc_def");
    // One more than the largest int; the row below is one less than the smallest. Both must be
    // refused rather than wrap round to another cell.
    QTest::newRow("too large") << QStringLiteral("+2147483648_+0000");
    QTest::newRow("too small") << QStringLiteral("+0000_-2147483649");
    QTest::newRow("far too large") << QStringLiteral("+99999999999999999999999_+0000");
}

void TestMapEngine::badkeys()
{
    QFETCH(QString, key);
    QVERIFY(!MapEngine::keytocood(key).has_value());
}

void TestMapEngine::gridsize()
{
    const MapEngine map(3, 2, 1, -1, 0, 1);
    // The edge grid has one column and one row more than the map, so that the far sides have edges
    // too: 3 by 2 cells need 4 by 3 entries.
    QCOMPARE(map.data().size(), 4 * 3);
    for (const MapEngine::Edge &e : map.data())
        QCOMPARE(e, MapEngine::Edge());
    // initialdata takes the size of the edge grid itself and adds nothing: 4 by 3 gives 12.
    QCOMPARE(MapEngine::initialdata(4, 3).size(), 12);
}

void TestMapEngine::dataoutsidegrid_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QChar>("direction");
    QTest::addColumn<int>("value");
    QTest::newRow("left of grid") << -1 << 0 << QChar('h') << 1;
    QTest::newRow("above grid") << 0 << -1 << QChar('v') << 1;
    // The edge grid of this 3 by 2 map runs to x = 3 and y = 2, so x = 4 here and y = 3 below are
    // the first places outside.
    QTest::newRow("right of grid") << 4 << 0 << QChar('v') << 1;
    QTest::newRow("below grid") << 0 << 3 << QChar('h') << 1;
    QTest::newRow("far away") << std::numeric_limits<int>::max() << std::numeric_limits<int>::min()
                              << QChar('h') << 1;
    QTest::newRow("unknown direction") << 1 << 1 << QChar('c') << 1;
    // Codes run from 0 to 9. This row and the next name an existing edge, so the value alone is
    // the reason for the refusal.
    QTest::newRow("code too large") << 1 << 1 << QChar('h') << 10;
    QTest::newRow("negative code") << 1 << 1 << QChar('v') << -1;
}

void TestMapEngine::dataoutsidegrid()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QChar, direction);
    QFETCH(int, value);
    MapEngine map(3, 2, 1, -1, 0, 1);
    const MapEngine::Grid before = map.data();
    QVERIFY(!map.setdata(x, y, direction, value));
    // The whole grid is compared because a bad index can land on another entry: counted row by row
    // in a grid four wide, (4, 0) would have the same index as (0, 1).
    QCOMPARE(map.data(), before);
    // Reading is as tolerant as writing is strict: outside the grid or with an unknown direction
    // the answer is 0, the same as for an empty edge.
    QCOMPARE(map.getdata(x, y, direction), 0);
}

void TestMapEngine::absurdsizeneverrunspastgrid()
{
    // No grid of this size can exist; the map must refuse access, not crash.
    MapEngine map(std::numeric_limits<int>::max(), 2, 1, 1, 0, 0);
    // The edge grid would be one wider than the largest int. Cell (5, 1) lies within the stated
    // width and height, so a check against those alone would let it through to a grid that is not
    // there.
    QVERIFY(!map.setdata(5, 1, QLatin1Char('h'), 1));
    QCOMPARE(map.getdata(5, 1, QLatin1Char('h')), 0);
}

// The history writes only the part of a wide row an edit set: the span of a
// row covers every entry set since, across reads of the version and after
// the log made room.
void TestMapEngine::rowspansjoinentries()
{
    // An unknown version gives an empty list here, which then fails the comparison, since every
    // expected list has entries.
    const auto spans = [](const MapEngine &map, quint64 version) {
        QVector<QVector<int>> found;
        const auto set = map.rowspanssince(version);
        if (!set)
            return found;
        for (const MapEngine::RowSpan &span : *set)
            found.append({span.y, span.first, span.last});
        // The order in which the map reports rows is not part of what is tested.
        std::sort(found.begin(), found.end());
        return found;
    };
    MapEngine map(20, 10, 1, 1, 0, 0);
    const quint64 first = map.gridversion();
    map.setdata(7, 2, QLatin1Char('v'), 1);
    map.setdata(3, 2, QLatin1Char('h'), 2);
    const quint64 second = map.gridversion();
    map.setdata(12, 2, QLatin1Char('h'), 3);
    map.setdata(5, 4, QLatin1Char('h'), 4);
    // Columns 7, 3 and 12 of row 2 join into one span from 3 to 12, whether h or v was set and
    // although the version was read in between.
    QCOMPARE(spans(map, first), (QVector<QVector<int>>{{2, 3, 12}, {4, 5, 5}}));
    QCOMPARE(spans(map, second), (QVector<QVector<int>>{{2, 12, 12}, {4, 5, 5}}));
    // Reads, each followed by an entry, fill the log (8,192 entries) but
    // for one; a row's entry then made goes on being widened after the log
    // made room.
    for (int i = 0; i < 8188; ++i) {
        // Reading the version closes the current entry, so each setdata here needs a new one. With
        // the three entries made above, 8,188 more come to 8,191.
        map.gridversion();
        map.setdata(i % 20, i % 10, QLatin1Char('h'), 1 + i % 9);
    }
    const quint64 late = map.gridversion();
    // This takes the last free place, and row 7 below then makes the log drop old entries. The two
    // later edits of row 6 must still find its entry, now at another position: 18 widens its span
    // to 1 to 18, and 9 already lies inside.
    map.setdata(1, 6, QLatin1Char('h'), 5);
    map.setdata(0, 7, QLatin1Char('h'), 5);
    map.setdata(18, 6, QLatin1Char('v'), 6);
    map.setdata(9, 6, QLatin1Char('h'), 7);
    QCOMPARE(spans(map, late), (QVector<QVector<int>>{{6, 1, 18}, {7, 0, 0}}));
}

// The history asks after every edit what was set since the last: however
// many edits went before, the logs still tell, and a snapshot of a large map
// is not written whole every few thousand edits.
void TestMapEngine::logsoutlastmanyedits()
{
    MapEngine map(10, 10, 1, 1, 0, 0);
    for (int i = 0; i < 20000; ++i) {
        const quint64 grid = map.gridversion();
        const quint64 notes = map.noteversion();
        // A cell comes round again after 110 steps with a different code, so every call is a real
        // change. The row reaches 10, the extra one of the edge grid.
        map.setdata(i % 10, i % 11, QLatin1Char('h'), 1 + i % 9);
        map.setmark(i % 7, i % 5, QString::number(i));
        const auto rows = map.rowssetsince(grid);
        // The optional is tested first: a log that no longer reaches back to the version fails
        // here just as a wrong row does.
        QVERIFY2(rows && *rows == QVector<int>{i % 11}, qPrintable(QString::number(i)));
        const auto keys = map.notessetsince(notes);
        QVERIFY2(keys && *keys == QStringList{MapEngine::coodtokey(i % 7, i % 5)},
                 qPrintable(QString::number(i)));
    }
    // A fill that outruns the log (65,536 changes) is told as unknown.
    const quint64 before = map.noteversion();
    // Each step marks a different cell, 70,000 changes in all, most of them far below the ten rows
    // of the map.
    for (int i = 0; i < 70000; ++i)
        map.setmark(i % 100, i / 100, QStringLiteral("f"));
    // No value means "cannot tell", which is not the same as an empty list, "nothing changed". A
    // caller must then take any note as possibly changed.
    QVERIFY(!map.notessetsince(before));
}

void TestMapEngine::saveandload()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("map.karvelo"));
    MapEngine map(3, 2, 1, -1, 4, 1);
    // x = 3 is in the extra column of the edge grid, so the file has to carry that column as well.
    map.setdata(3, 1, QLatin1Char('v'), 5);
    map.setdetail(0, 1, QStringLiteral("宝\nあり"));
    QString error;
    QVERIFY2(map.save(path, &error), qPrintable(error));
    QCOMPARE(map.filename, path);

    // Starting from a map of another size and offset shows that the values checked below come from
    // the file.
    MapEngine loaded = newmap();
    QVERIFY2(loaded.load(path, &error), qPrintable(error));
    QCOMPARE(loaded.filename, path);
    QCOMPARE(loaded.width(), 3);
    QCOMPARE(loaded.offsetx(), 4);
    QCOMPARE(loaded.data(), map.data());
    QCOMPARE(loaded.getdetail(0, 1), QStringLiteral("宝\nあり"));

    // A snapshot reload keeps the file the map belongs to.
    QVERIFY(loaded.loadfromstring(newmap().savestring()));
    QCOMPARE(loaded.width(), 20);
    QCOMPARE(loaded.filename, path);

    // A failed save leaves the file name alone.
    const QString nowhere = dir.filePath(QStringLiteral("missing/map.karvelo"));
    QVERIFY(!loaded.save(nowhere, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(loaded.filename, path);
}

// A failed load must leave the map as it was, notes, size and file name alike, and its message
// must name the file.
void TestMapEngine::loadmissingfile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.karvelo"));
    MapEngine map(3, 2, 1, -1, 0, 1);
    map.setmark(1, 1, QStringLiteral("K"));
    QString error;
    QVERIFY(!map.load(path, &error));
    QVERIFY(error.contains(path));
    QVERIFY(error.contains(QStringLiteral("読み込めません")));
    QVERIFY(map.filename.isNull());
    QCOMPARE(map.width(), 3);
    QCOMPARE(map.getmark(1, 1), QStringLiteral("K"));
}

void TestMapEngine::edgesinsidegrid()
{
    MapEngine map(3, 2, 1, -1, 0, 1);
    // The corners of the edge grid, the extra column and row included.
    QVERIFY(map.setdata(0, 0, QLatin1Char('h'), 9));
    QVERIFY(map.setdata(3, 0, QLatin1Char('v'), 5));
    QVERIFY(map.setdata(2, 2, QLatin1Char('h'), 7));
    QVERIFY(map.setdata(3, 2, QLatin1Char('h'), 3));
    QCOMPARE(map.getdata(0, 0, QLatin1Char('h')), 9);
    // h and v of one place are separate values: setting one leaves the other at 0.
    QCOMPARE(map.getdata(0, 0, QLatin1Char('v')), 0);
    QCOMPARE(map.getdata(3, 0, QLatin1Char('v')), 5);
    QCOMPARE(map.getdata(2, 2, QLatin1Char('h')), 7);
    QCOMPARE(map.getdata(3, 2, QLatin1Char('h')), 3);
    // Code 0 is a valid value, and writing it clears the edge.
    QVERIFY(map.setdata(0, 0, QLatin1Char('h'), 0));
    QCOMPARE(map.getdata(0, 0, QLatin1Char('h')), 0);
    // Four edges were set and one cleared, so three must remain. A write that also touched a
    // neighbour would raise the count.
    int nonzero = 0;
    for (const MapEngine::Edge &e : map.data())
        nonzero += (e.h != 0) + (e.v != 0);
    QCOMPARE(nonzero, 3);
}

// The cells notecells finds are those a lookup of every cell finds, after
// any sequence of note edits and of changes that replace the table or the
// size; rows wider than one word of the bitmap, rectangles across its words.
void TestMapEngine::notecellsfollowthetable()
{
    MapEngine map(70, 9, 1, 1, 0, 0);
    // The fixed seed repeats the same steps on every run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    // The slow reference: clip the rectangle to the map, then look up each cell. A rectangle
    // wholly outside leaves an empty area, and the loops do not run. Cells come row by row from
    // left to right, and notecells must give them in that order, because the lists are compared
    // element by element.
    const auto lookedup = [&map](const QRect &rect) {
        QVector<QPoint> cells;
        const QRect area = rect.normalized() & QRect(0, 0, map.width(), map.height());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (map.findnote(x, y))
                    cells.append(QPoint(x, y));
        return cells;
    };
    Note note;
    note.mark = QStringLiteral("M");
    for (int step = 0; step < 600; ++step) {
        // The range goes from two before the first column to one past the last, so some notes lie
        // outside the map. They are in the table but must not be among the cells found.
        const int x = rng.bounded(-2, map.width() + 2);
        const int y = rng.bounded(-2, map.height() + 2);
        switch (rng.bounded(10)) {
        case 0:
            // The size can grow or shrink here, by a different argument in each of the three
            // cases, so the cells found must follow the new bounds.
            map.changesize(0, 0, 0, rng.bounded(2) ? 3 : -3);
            break;
        case 1:
            map.changesize(0, rng.bounded(2) ? 2 : -2, 0, 0);
            break;
        case 2:
            map.changesize(0, 0, rng.bounded(2) ? 1 : -1, 0);
            break;
        case 3:
            // The key given in the table has x and y swapped. As x can be near 70 and the map
            // starts nine rows high, many of these notes fall outside it.
            map.patchnotes({MapEngine::coodtokey(x, y)}, {{MapEngine::coodtokey(y, x), note}});
            break;
        case 4:
            // Reloading the map's own text replaces the whole table at once, so whatever is kept
            // for finding cells has to be rebuilt from it.
            QVERIFY(map.loadfromstring(map.savestring()));
            break;
        case 5:
        case 6:
            map.removenote(x, y);
            break;
        default:
            // Three draws in ten set a note and two remove one, so the table tends to fill while
            // removals still happen.
            map.setnote(x, y, note);
            break;
        }
        const QRect whole(0, 0, map.width(), map.height());
        // Checked after every step, so a failure points to the change that caused it.
        QCOMPARE(map.notecells(whole), lookedup(whole));
        // The corner may be up to three cells before the map, and the rectangle up to 79 wide and
        // 11 high, so many reach past an edge and need clipping.
        const QRect some(rng.bounded(-3, map.width()), rng.bounded(-3, map.height()),
                         rng.bounded(1, 80), rng.bounded(1, 12));
        QCOMPARE(map.notecells(some), lookedup(some));
    }
}

// Runs with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestMapEngine)
#include "tst_mapengine.moc"
