#include "canonicalmapreader.h"
#include "fastyamlwriter.h"
#include "fieldmemo.h"
#include "mapdocumenthelpers.h"
#include "mapengine.h"
#include "mapreader.h"
#include "mapwriter.h"
#include "randommaps.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

// The direct reader takes the writer's own text and gives the map the
// general reader gives; any other text it declines, leaving the map alone,
// and loadfromstring then reads it the general way.
class TestCanonicalReader : public QObject
{
    Q_OBJECT

private slots:
    void writertexts();
    void deviations_data();
    void deviations();
    void randommutations();
    void undosequence();
    void noteedits();
    void stretchkeys_data();
    void stretchkeys();
    void files_data();
    void files();
    void fieldmemo();
    void readrow();
};

namespace {

// Empty when both hold exactly the same content, edge grid and note table whole.
QString difference(const MapEngine &a, const MapEngine &b)
{
    const QString written = MapDocumentHelpers::mapdifference(a, b);
    if (!written.isEmpty())
        return written;
    if (a.data() != b.data())
        return QStringLiteral("edge grids differ");
    if (a.notes() != b.notes())
        return QStringLiteral("note tables differ");
    return QString();
}

// A map the readers overwrite; a reader that declines must leave it so.
MapEngine sentinel()
{
    MapEngine map(3, 3, -1, 1, 7, 7);
    map.setdata(1, 1, QLatin1Char('h'), 4);
    map.setmark(2, 2, QStringLiteral("s"));
    return map;
}

// A map 50 cells wide (its rows fold) with three notes.
MapEngine widemap()
{
    MapEngine map(50, 2, 1, -1, 0, 1);
    for (int x = 0; x < 50; x += 3)
        map.setdata(x, 1, QLatin1Char('h'), 1 + x % 9);
    map.setdata(4, 0, QLatin1Char('v'), 2);
    map.setmark(0, 0, QStringLiteral("no"));
    map.setdetail(1, 0, QStringLiteral("a long detail that goes on and on ").repeated(4));
    map.setbackcolor(2, 1, QStringLiteral("#102030"));
    return map;
}

using Change = std::function<QString(QString)>;

Change replace(const QString &from, const QString &to)
{
    return [from, to](QString text) {
        const int at = text.indexOf(from);
        return at < 0 ? QString() : text.replace(at, from.size(), to);
    };
}

} // namespace

Q_DECLARE_METATYPE(Change)

namespace {

// Changes, adds or takes out characters of text at random places, each new
// one drawn from alphabet.
void mutate(QRandomGenerator &rng, QString *text, const QString &alphabet, int changes)
{
    for (int c = 0; c < changes; ++c) {
        const int at = rng.bounded(text->size());
        const QChar ch = alphabet.at(rng.bounded(alphabet.size()));
        switch (rng.bounded(3)) {
        case 0:
            (*text)[at] = ch;
            break;
        case 1:
            text->insert(at, ch);
            break;
        default:
            text->remove(at, 1);
            break;
        }
    }
}

} // namespace

void TestCanonicalReader::writertexts()
{
    QRandomGenerator rng(21);
    for (int i = 0; i < 1200; ++i) {
        const MapEngine map = randommaps::randommap(rng);
        const QString text = MapWriter::savestring(map);
        MapEngine direct = sentinel();
        QVERIFY2(CanonicalMapReader::read(text, direct), qPrintable(text.left(2000)));
        MapEngine general = sentinel();
        QVERIFY(MapReader::loadfromstringgeneral(text, general));
        QCOMPARE(difference(direct, general), QString());
        // The h codes of the last column and the v codes of the last row are not written.
        QCOMPARE(MapDocumentHelpers::mapdifference(direct, map), QString());
    }
}

void TestCanonicalReader::deviations_data()
{
    QTest::addColumn<QString>("text");
    const QString example = MapDocumentHelpers::examplemap().savestring();
    const QString wide = widemap().savestring();
    const auto add = [](const char *name, const QString &base, const Change &change) {
        const QString text = change(base);
        QVERIFY2(!text.isNull() && text != base, name);
        QTest::newRow(name) << text;
    };
    add("comment", example, [](QString t) { return t + QStringLiteral("# done\n"); });
    add("document start", example, [](QString t) { return QStringLiteral("---\n") + t; });
    add("no final line break", example, [](QString t) { return t.left(t.size() - 1); });
    add("trailing space", example,
        replace(QStringLiteral("  y: 1\n"), QStringLiteral("  y: 1 \n")));
    add("carriage returns", example,
        [](QString t) { return t.replace(QLatin1Char('\n'), QLatin1String("\r\n")); });
    add("keys in another order", example, [](QString t) {
        const int offset = t.indexOf(QLatin1String("offset:"));
        const int sign = t.indexOf(QLatin1String("sign:"));
        const int size = t.indexOf(QLatin1String("size:"));
        return t.left(offset) + t.mid(sign, size - sign) + t.mid(offset, sign - offset) +
               t.mid(size);
    });
    add("extra key", example, [](QString t) { return t + QStringLiteral("extra: 1\n"); });
    add("double quotes", example,
        replace(QStringLiteral("'#ffcc00'"), QStringLiteral("\"#ffcc00\"")));
    add("quoted plain text", example,
        replace(QStringLiteral("mark: S"), QStringLiteral("mark: 'S'")));
    add("number left plain in a mark", example,
        replace(QStringLiteral("mark: S"), QStringLiteral("mark: 1")));
    add("null mark", example, replace(QStringLiteral("mark: S"), QStringLiteral("mark: ~")));
    add("wider indentation", example,
        replace(QStringLiteral("\n    mark: S"), QStringLiteral("\n     mark: S")));
    add("flow mapping", example,
        replace(QStringLiteral("offset:\n  x: 5\n  y: 10\n"),
                QStringLiteral("offset: {x: 5, y: 10}\n")));
    add("integer with plus", example, replace(QStringLiteral("x: 5\n"), QStringLiteral("x: +5\n")));
    add("integer with zero", example, replace(QStringLiteral("x: 5\n"), QStringLiteral("x: 05\n")));
    add("hexadecimal", example, replace(QStringLiteral("x: 5\n"), QStringLiteral("x: 0x5\n")));
    add("short key", example, replace(QStringLiteral("+0005_+0010"), QStringLiteral("+005_+0010")));
    add("padded key", example,
        replace(QStringLiteral("+0005_+0010"), QStringLiteral("+00005_+0010")));
    add("notes out of order", example, [](QString t) {
        const int first = t.indexOf(QLatin1String("  +0005_+0010:"));
        const int second = t.indexOf(QLatin1String("  +0006_+0010:"));
        const int end = t.indexOf(QLatin1String("offset:"));
        return t.left(first) + t.mid(second, end - second) + t.mid(first, second - first) +
               t.mid(end);
    });
    add("empty note", example,
        replace(QStringLiteral("offset:"),
                QStringLiteral("  +0007_+0010:\n    backcolor: ''\n"
                               "    detail: ''\n    forecolor: '#000000'\n"
                               "    mark: ''\noffset:")));
    add("note repeated", example,
        replace(QStringLiteral("+0006_+0010:"), QStringLiteral("+0005_+0010:")));
    add("note without a field", example,
        replace(QStringLiteral("    forecolor: '#ff0000'\n"), QString()));
    add("row with a character more", example,
        replace(QStringLiteral("- ' +-+#+ '"), QStringLiteral("- ' +-+#+  '")));
    add("row without its corners", example,
        replace(QStringLiteral("- ' +-+#+ '"), QStringLiteral("- ' x-x#x '")));
    add("row more", example,
        replace(QStringLiteral("note:"), QStringLiteral("- ' +-+ + '\nnote:")));
    add("unknown wall letter", example,
        replace(QStringLiteral("- ' +-+#+ '"), QStringLiteral("- ' +-+Z+ '")));
    add("size too large", example,
        replace(QStringLiteral("size:\n  x: 2"), QStringLiteral("size:\n  x: 2000000")));
    add("sign of two", example,
        replace(QStringLiteral("sign:\n  x: 1"), QStringLiteral("sign:\n  x: 2")));
    add("fold moved", wide, [](QString t) {
        const int fold = t.indexOf(QLatin1String("\n  "));
        const int space = t.lastIndexOf(QLatin1Char(' '), fold - 2);
        if (fold < 0 || space < 0 || t.at(space - 1) == QLatin1Char(' '))
            return QString();
        t[fold] = QLatin1Char(' ');
        t.remove(fold + 1, 2);
        return t.replace(space, 1, QStringLiteral("\n  "));
    });
    add("row not folded", wide, [](QString t) {
        const int fold = t.indexOf(QLatin1String("\n  "));
        return fold < 0 ? QString() : t.replace(fold, 3, QStringLiteral(" "));
    });
    add("detail not folded", wide, [](QString t) {
        const int detail = t.indexOf(QLatin1String("detail:"));
        const int fold = t.indexOf(QLatin1String("\n      "), detail);
        return fold < 0 ? QString() : t.replace(fold, 7, QStringLiteral(" "));
    });
}

void TestCanonicalReader::deviations()
{
    QFETCH(QString, text);
    MapEngine direct = sentinel();
    QVERIFY(!CanonicalMapReader::read(text, direct));
    QCOMPARE(difference(direct, sentinel()), QString());

    // Whatever the general reader makes of it, loadfromstring makes the same.
    MapEngine general = sentinel();
    QString generalerror;
    const bool generalok = MapReader::loadfromstringgeneral(text, general, &generalerror);
    MapEngine loaded = sentinel();
    QString error;
    QCOMPARE(MapReader::loadfromstring(text, loaded, &error), generalok);
    QCOMPARE(error, generalerror);
    QCOMPARE(difference(loaded, general), QString());
}

// Writer texts with a few characters changed, added or taken out: whenever
// the direct reader still takes one, the general reader must read it to the
// very same map.
void TestCanonicalReader::randommutations()
{
    QRandomGenerator rng(33);
    const QString alphabet = QStringLiteral(" '\n-#:+_0159ax{}\"\t\\~|=");
    int taken = 0;
    for (int i = 0; i < 4000; ++i) {
        const MapEngine map = randommaps::randommap(rng);
        const QString original = MapWriter::savestring(map);
        QString text = original;
        const int changes = 1 + rng.bounded(3);
        mutate(rng, &text, alphabet, changes);
        // Every other time the map has just read the text unchanged, so the
        // changed one is read as a change of its notes part, if it can be.
        const bool primed = i % 2 == 1;
        MapEngine direct = sentinel();
        if (primed)
            QVERIFY(CanonicalMapReader::read(original, direct));
        MapEngine before = sentinel();
        if (primed)
            QVERIFY(MapReader::loadfromstringgeneral(original, before));
        if (!CanonicalMapReader::read(text, direct)) {
            QCOMPARE(difference(direct, before), QString());
            continue;
        }
        ++taken;
        MapEngine general = sentinel();
        QString error;
        QVERIFY2(MapReader::loadfromstringgeneral(text, general, &error),
                 qPrintable(error + QLatin1Char('\n') + text));
        QVERIFY2(difference(direct, general).isEmpty(), qPrintable(text));
    }
    // Some mutations keep the text canonical (a wall letter for another, a
    // digit of a colour): the check above must have had something to check.
    QVERIFY(taken > 0);
}

// Edits and reloads of earlier snapshots into one map, as Undo and Redo do:
// whether the map keeps its note table or reads a new one, it must hold what
// the general reader makes of the text, forgotten text colours included.
void TestCanonicalReader::undosequence()
{
    QRandomGenerator rng(44);
    for (int round = 0; round < 20; ++round) {
        MapEngine map = randommaps::randommap(rng);
        QStringList texts = {map.savestring()};
        for (int step = 0; step < 60; ++step) {
            if (rng.bounded(3) == 0) {
                const QString text = texts.at(rng.bounded(texts.size()));
                QVERIFY(map.loadfromstring(text));
                MapEngine general = sentinel();
                QVERIFY(MapReader::loadfromstringgeneral(text, general));
                QCOMPARE(difference(map, general), QString());
            } else {
                randommaps::randomedit(rng, map, QStringList());
                texts << map.savestring();
            }
        }
    }
}

// Many notes, a few of them changed, added or emptied between snapshots,
// and earlier snapshots read back into the map: only the stretch of notes
// that differs is read again, and the map must hold what the general
// reader makes of the whole text.
void TestCanonicalReader::noteedits()
{
    QRandomGenerator rng(55);
    MapEngine map(40, 40, 1, -1, 3, 39);
    for (int i = 0; i < 300; ++i)
        map.setmark(rng.bounded(40), rng.bounded(40), randommaps::randomtext(rng));
    QStringList texts = {map.savestring()};
    for (int step = 0; step < 300; ++step) {
        const int x = rng.bounded(-1, 41);
        const int y = rng.bounded(-1, 41);
        switch (rng.bounded(6)) {
        case 0:
            map.setdetail(x, y, randommaps::randomtext(rng));
            break;
        case 1:
            map.setmark(x, y, QString());
            map.setdetail(x, y, QString());
            map.setbackcolor(x, y, QString());
            break;
        case 2:
            map.setbackcolor(x, y, randommaps::randomcolor(rng));
            break;
        case 3:
            map.setmark(x, y, randommaps::randomtext(rng));
            map.setmark(x + 1, y + 2, randommaps::randomtext(rng));
            break;
        default: {
            // Back a step or several, as Undo and Redo go.
            const int back = std::max(0, texts.size() - 1 - rng.bounded(4));
            const QString text = texts.at(back);
            QVERIFY(map.loadfromstring(text));
            MapEngine general = sentinel();
            QVERIFY(MapReader::loadfromstringgeneral(text, general));
            QCOMPARE(difference(map, general), QString());
            continue;
        }
        }
        texts << map.savestring();
    }
}

// A map that has just read a text, given the same text with one note's key
// changed: a key out of order or the key of a neighbour is no text of the
// writer's, and the general reader decides; it refuses two keys of one cell.
void TestCanonicalReader::stretchkeys_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("twice");
    QTest::newRow("the next key") << QStringLiteral("+0002_+0005") << QStringLiteral("+0003_+0005")
                                  << true;
    QTest::newRow("the previous key")
        << QStringLiteral("+0002_+0005") << QStringLiteral("+0001_+0005") << true;
    QTest::newRow("beyond the next")
        << QStringLiteral("+0002_+0005") << QStringLiteral("+0004_+0005") << false;
    QTest::newRow("before the first")
        << QStringLiteral("+0002_+0005") << QStringLiteral("+0000_+0005") << false;
}

void TestCanonicalReader::stretchkeys()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, twice);
    MapEngine source(5, 6, 1, -1, 0, 5);
    for (int x = 1; x <= 3; ++x)
        source.setmark(x, 0, QStringLiteral("m%1").arg(x));
    const QString text = MapWriter::savestring(source);
    QString changed = text;
    changed.replace(from, to);
    QVERIFY(changed != text);

    MapEngine map = sentinel();
    QVERIFY(CanonicalMapReader::read(text, map));
    QVERIFY(!CanonicalMapReader::read(changed, map));
    MapEngine general = sentinel();
    QVERIFY(MapReader::loadfromstringgeneral(text, general));
    QCOMPARE(difference(map, general), QString());

    MapEngine generalchanged = sentinel();
    QString error;
    QCOMPARE(map.loadfromstring(changed, &error), !twice);
    QCOMPARE(MapReader::loadfromstringgeneral(changed, generalchanged), !twice);
    if (twice) {
        QVERIFY2(error.contains(to), qPrintable(error));
        QCOMPARE(difference(map, general), QString());
    } else {
        QCOMPARE(difference(map, generalchanged), QString());
    }
}

// Map files go through the direct reader too once their line ends and byte
// order mark are dealt with.
void TestCanonicalReader::files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray text = widemap().savestring().toUtf8();
    QTest::newRow("as written") << text;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf" + text);
    QTest::newRow("CR LF") << QByteArray(text).replace("\n", "\r\n");
}

void TestCanonicalReader::files()
{
    QFETCH(QByteArray, bytes);
    MapEngine loaded = sentinel();
    QVERIFY(MapReader::loadfromfile(bytes, loaded));
    QCOMPARE(difference(loaded, widemap()), QString());
}

// The reader's memo of short fields gives a value back only for the very
// text and field it was inserted with: texts from a small alphabet, so that
// many share a slot or begin alike, held to a table of all insertions.
void TestCanonicalReader::fieldmemo()
{
    QRandomGenerator rng(41);
    const QString alphabet = QStringLiteral("S'#0 ");
    FieldMemo memo;
    QHash<QString, QString> inserted; // field digit and text -> value
    for (int i = 0; i < 20000; ++i) {
        const int field = rng.bounded(4);
        QString raw;
        const int length = rng.bounded(FieldMemo::maxraw + 1);
        for (int k = 0; k < length; ++k)
            raw += alphabet.at(rng.bounded(alphabet.size()));
        const QString key = QString::number(field) + raw;
        const QString *found = memo.find(field, raw);
        if (found)
            QCOMPARE(*found, inserted.value(key));
        if (rng.bounded(2) == 0) {
            const QString value = QString::number(i);
            memo.insert(field, raw, value);
            inserted.insert(key, value);
            QVERIFY(memo.find(field, raw));
            QCOMPARE(*memo.find(field, raw), value);
        }
    }
}

// Rows are read straight from the text by the inverse of the writer's row():
// every row it writes comes back, and of texts changed here and there,
// whatever is taken is exactly what row() writes for the row it gives.
void TestCanonicalReader::readrow()
{
    QRandomGenerator rng(43);
    const QString letters = QStringLiteral(" +-#W");
    const QString noise = QStringLiteral(" \n'+-#");
    int mutatedtaken = 0;
    for (int i = 0; i < 3000; ++i) {
        const int n = 1 + rng.bounded(i % 3 == 0 ? 400 : 120);
        QString value;
        for (int k = 0; k < n; ++k)
            value += letters.at(rng.bounded(letters.size()));
        const int column = rng.bounded(6);
        const int indent = 2;
        FastYamlWriter writer;
        writer.restart(column);
        writer.row(value.constData(), n, indent);
        QString text(writer.data(), writer.size());
        QString out(n, QLatin1Char('?'));
        QCOMPARE(FastYamlWriter::readrow(text.constData(), text.size(), n, column, indent,
                                         out.data()),
                 text.size());
        QCOMPARE(out, value);

        // A line break moved to another space keeps the row, but not the
        // writer's text.
        const QString fold = QStringLiteral("\n") + QString(indent, QLatin1Char(' '));
        const int from = text.indexOf(fold);
        const int to = text.indexOf(QLatin1Char(' '), rng.bounded(text.size()));
        if (i % 2 == 0 && from >= 0 && to >= 0) {
            text.replace(from, fold.size(), QStringLiteral(" "));
            const int target = to > from ? to - fold.size() + 1 : to;
            text.replace(target, 1, fold);
        }
        const int changes = i % 2 == 0 ? 0 : 1 + rng.bounded(2);
        mutate(rng, &text, noise, changes);
        const int taken =
            FastYamlWriter::readrow(text.constData(), text.size(), n, column, indent, out.data());
        if (taken < 0)
            continue;
        ++mutatedtaken;
        writer.restart(column);
        writer.row(out.constData(), n, indent);
        QCOMPARE(QString(writer.data(), writer.size()), text.left(taken));
    }
    QVERIFY(mutatedtaken > 0);
}

QTEST_GUILESS_MAIN(TestCanonicalReader)
#include "tst_canonicalreader.moc"
