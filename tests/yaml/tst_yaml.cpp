/*
 * Checks the YAML layer from single texts up to whole documents: which type a plain text gets, how
 * bytes become a node tree, how an emitter quotes what it is given, and how a tree is written
 * back. The stages feed one another, since writer tests take trees from the reader or build them
 * by hand, and the reader is used again on emitted text to show that nothing was lost. Expected
 * strings are exact, down to line breaks, key order and the Japanese messages with their
 * positions. Each test builds its own input, so the tests share no state and can run in any order.
 */
#include "yamlemitter.h"
#include "yamlnode.h"
#include "yamlreader.h"
#include "yamlresolver.h"
#include "yamlwriter.h"

#include <QtTest>

using Style = YamlNode::Style;

// Lets a node pointer be a column of a test table, as writerexact_data() needs. The macro
// specialises a Qt template, so it has to stand at global scope and ahead of the first use of the
// type as a column.
Q_DECLARE_METATYPE(YamlNode::Ptr)

namespace {

// Flow sequences inside one another on a single line: nested(2) gives [[]]. As the line begins
// with the opening brackets, the bracket that opens level n stands at column n, which the position
// in the depth message relies on.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// a0 is a list of ten scalars; each further level lists the previous anchor
// ten times, so level n expands to 10^(n+1) scalars from a few bytes.
QByteArray aliasbomb(int levels)
{
    QByteArray text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int i = 1; i <= levels; ++i) {
        // The list one level down, by its anchor: level 1 is made of ten times *a0. An anchor has
        // to come before its aliases in the text, so the levels are written from the lowest up.
        const QByteArray prev = "*a" + QByteArray::number(i - 1);
        QByteArray items;
        for (int k = 0; k < 10; ++k)
            items += (k ? ", " : "") + prev;
        text += "a" + QByteArray::number(i) + ": &a" + QByteArray::number(i) + " [" + items + "]\n";
    }
    return text;
}

// Writes a tree with the default options unless others are given, and returns it as text so that a
// failed comparison prints readably.
QString write(const YamlNode::Ptr &root, const YamlEmitter::Options &options = {})
{
    QString error;
    const QByteArray text = YamlWriter::write(root, options, &error);
    // A failure is only logged here and does not fail the test by itself; that is left to what the
    // caller checks on the returned text.
    if (!error.isEmpty())
        qWarning() << error;
    return QString::fromUtf8(text);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot without that ending, which then runs once for each row. The two names have to be
// changed together, or the test runs without its table.
class TestYaml : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
    void toint_data();
    void toint();
    void tobool_data();
    void tobool();

    void readstyles();
    void readkeepsorderlinesandtags();
    void readsharesaliases();
    void readrefuses_data();
    void readrefuses();
    void readdepthbound();
    void readmanybrackets();
    void readacceptsbyteordermark();

    void emitterstring_data();
    void emitterstring();
    void emitterasciionly();
    void emitterfailurestops();

    void writerexact_data();
    void writerexact();
    void writerroundtrip();
    void writersharednodes();
    void aliasexpansionabsolutebound_data();
    void aliasexpansionabsolutebound();
};

// Pairs of a plain text and the tag it must resolve to. The near misses matter as much as the
// matches, because they mark where each pattern ends: 08 has a digit that octal lacks, 1:60 has a
// base 60 part above 59, and 1e3 has no point.
void TestYaml::resolve_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tag");
    const QString b = YamlResolver::booltag, i = YamlResolver::inttag, f = YamlResolver::floattag,
                  n = YamlResolver::nulltag, t = YamlResolver::timestamptag,
                  s = YamlResolver::strtag;
    const QList<QPair<const char *, QString>> rows = {
        // booleans: three cases of each word, never a single letter
        {"yes", b},
        {"Yes", b},
        {"YES", b},
        {"no", b},
        {"No", b},
        {"NO", b},
        {"true", b},
        {"True", b},
        {"TRUE", b},
        {"false", b},
        {"False", b},
        {"FALSE", b},
        {"on", b},
        {"On", b},
        {"ON", b},
        {"off", b},
        {"Off", b},
        {"OFF", b},
        {"y", s},
        {"Y", s},
        {"n", s},
        {"N", s},
        {"yES", s},
        {"tRUE", s},
        {"oN", s},
        // integers
        {"0", i},
        {"1", i},
        {"-1", i},
        {"+12", i},
        {"1_000", i},
        {"07", i},
        {"0_7", i},
        {"0b1010", i},
        {"-0b1_0", i},
        {"0x1F", i},
        {"0xff_ff", i},
        {"1:20", i},
        {"-1:20:59", i},
        {"190:20:30", i},
        {"08", s},
        {"0b2", s},
        {"0x", s},
        {"0xG", s},
        {"1:60", s},
        {"0:20", s},
        {"1_000_", i},
        {"_1", s},
        {"1__2", i},
        {"+0005_+0010", s},
        {"-0001_+0019", s},
        {"1e3", s},
        {"0X1F", s},
        {"1 000", s},
        // floats: a point is needed, the exponent has its sign
        {"1.", f},
        {".5", f},
        {"1.5", f},
        {"-1.5", f},
        {"6.8e+5", f},
        {"6.8E-05", f},
        {"1.2.3", f},
        {".", f},
        {"1_0.5", f},
        {"1:20.5", f},
        {"-190:20:30.15", f},
        {".inf", f},
        {"-.Inf", f},
        {"+.INF", f},
        {".nan", f},
        {".NaN", f},
        {".NAN", f},
        {"1.5e3", s},
        {"1.0_0", s},
        {"-.nan", s},
        {".Nan", s},
        {"inf", s},
        {"1.5e", s},
        {"1:60.5", s},
        // null
        {"", n},
        {"~", n},
        {"null", n},
        {"Null", n},
        {"NULL", n},
        {"nULL", s},
        {"~~", s},
        // timestamps
        {"2020-01-01", t},
        {"2001-12-14t21:59:43.10-05:00", t},
        {"2001-12-14 21:59:43.10 -5", t},
        {"2001-12-15 2:59:43.10", t},
        {"2001-12-15T02:59:43.1Z", t},
        {"2001-12-14 21:59:43.10 Z", t},
        {"2002-1-1 1:00:00", t},
        {"2020-1-1", s},
        {"2020-01-01x", s},
        {"20-01-01", s},
        {"2020-01-01 1:00", s},
        // merge and value keys
        {"<<", YamlResolver::mergetag},
        {"=", YamlResolver::valuetag},
        {"<<<", s},
        {"==", s},
        // texts
        {"abc", s},
        {"#ff0000", s},
        {" +-+ ", s},
        {"S", s},
        {"two\\nlines", s},
        {"日本", s},
    };
    // The text is also the name of its row. The empty text has the terminating zero as its first
    // character and gets a name that can be seen in the test log and picked on the command line.
    for (const auto &row : rows)
        QTest::newRow(row.first[0] ? row.first : "(empty)")
            << QString::fromUtf8(row.first) << row.second;
}

// Resolving and quoting have to agree: if a string that looks like another type were written
// plain, it would come back with that type. So for each row that is not a string, the text must
// also be refused as plain.
void TestYaml::resolve()
{
    QFETCH(QString, text);
    QFETCH(QString, tag);
    QCOMPARE(YamlResolver::resolve(text), tag);
    // A text of another type never goes plain; texts are checked by the
    // writer's quoting table, as other readers type some of them otherwise.
    if (tag != YamlResolver::strtag)
        QVERIFY(!YamlResolver::plainsafe(text));
}

// Integers in each notation, up to both ends of the 64-bit range. Rows that are not valid carry a
// zero to fill the column; toint() does not compare it.
void TestYaml::toint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // The values in this column need their qint64 casts, because Qt Test checks the type of each
    // value against its column and a bare literal would be an int.
    QTest::addColumn<qint64>("value");
    QTest::newRow("decimal") << "1234" << true << qint64(1234);
    QTest::newRow("negative") << "-17" << true << qint64(-17);
    QTest::newRow("plus") << "+5" << true << qint64(5);
    QTest::newRow("underscores") << "1_000_000" << true << qint64(1000000);
    QTest::newRow("octal") << "017" << true << qint64(15);
    QTest::newRow("binary") << "0b1010" << true << qint64(10);
    QTest::newRow("hex") << "-0x1F" << true << qint64(-31);
    QTest::newRow("base 60") << "1:20" << true << qint64(80);
    // Base 60 as in hours, minutes and seconds: 190 * 3600 + 20 * 60 + 30 = 684000 + 1200 + 30 =
    // 685230.
    QTest::newRow("base 60 long") << "190:20:30" << true << qint64(685230);
    QTest::newRow("max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    // The magnitude here is one more than the largest positive value, so a conversion that reads
    // the digits as a positive qint64 and negates them at the end would wrongly refuse it.
    QTest::newRow("min") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("overflow") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("hex overflow") << "0x1_0000_0000_0000_0000" << false << qint64(0);
    // The first part is still in range by itself; the overflow comes from multiplying it by 60 for
    // the second part.
    QTest::newRow("base 60 overflow") << "9223372036854775807:00" << false << qint64(0);
    QTest::newRow("float") << "1.5" << false << qint64(0);
    QTest::newRow("text") << "twelve" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

// The result is an optional, so a number that does not fit is told apart from a real zero. It is
// read only in the valid rows, as there is nothing to read in the others.
void TestYaml::toint()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const auto result = YamlResolver::toint(text);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, value);
}

// The expected value has three states in one int: 1 for true, 0 for false and -1 for no boolean at
// all. The last rows show that a single letter, a digit and an odd mix of cases are not taken for
// booleans.
void TestYaml::tobool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: not a boolean
    QTest::newRow("true") << "true" << 1;
    QTest::newRow("Yes") << "Yes" << 1;
    QTest::newRow("ON") << "ON" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("no") << "no" << 0;
    QTest::newRow("OFF") << "OFF" << 0;
    QTest::newRow("y") << "y" << -1;
    QTest::newRow("1") << "1" << -1;
    QTest::newRow("tRue") << "tRue" << -1;
}

void TestYaml::tobool()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const auto result = YamlResolver::tobool(text);
    // Both 0 and 1 demand a result, so a false that was found is not mistaken for a text that is
    // no boolean.
    QCOMPARE(result.has_value(), expected >= 0);
    if (result)
        QCOMPARE(int(*result), expected);
}

// One document with each scalar style, a flow collection and text beyond ASCII. The style has to
// survive reading because the writer uses it to tell '12' from 12.
void TestYaml::readstyles()
{
    const QByteArray text = "# a comment\n"
                            "plain: 12 # trailing comment\n"
                            "single: '12'\n"
                            "double: \"tab\\there\"\n"
                            "literal: |\n  one\n  two\n"
                            "folded: >\n  one\n  two\n"
                            "flow: {x: [1, 2], y: yes}\n"
                            "unicode: 日本語\n";
    const auto result = YamlReader::read(text);
    QVERIFY2(result, qPrintable(result.error));
    const auto root = result.root;
    QVERIFY(root->ismapping());
    // Comments leave no trace in the tree, so the seven keys are all there is.
    QCOMPARE(root->pairs.size(), 7);

    QCOMPARE(root->get("plain")->style, Style::Plain);
    QCOMPARE(root->get("plain")->resolvedtag(), YamlResolver::inttag);
    QCOMPARE(root->get("single")->style, Style::SingleQuoted);
    // The same two characters as in the entry before, but the quotes make them a string.
    QCOMPARE(root->get("single")->resolvedtag(), YamlResolver::strtag);
    // The source holds a backslash and a t, which the double quotes turn into a real tab.
    QCOMPARE(root->get("double")->value, QStringLiteral("tab\there"));
    QCOMPARE(root->get("double")->style, Style::DoubleQuoted);
    QCOMPARE(root->get("literal")->value, QStringLiteral("one\ntwo\n"));
    QCOMPARE(root->get("literal")->style, Style::Literal);
    // Folding turns the line break between the two lines into a space and keeps the last one; the
    // literal block above keeps both.
    QCOMPARE(root->get("folded")->value, QStringLiteral("one two\n"));
    QCOMPARE(root->get("folded")->style, Style::Folded);
    const auto flow = root->get("flow");
    QCOMPARE(flow->style, Style::Flow);
    QCOMPARE(flow->get("x")->items.size(), 2);
    QCOMPARE(flow->get("x")->items.at(1)->value, QStringLiteral("2"));
    QCOMPARE(flow->get("y")->resolvedtag(), YamlResolver::booltag);
    QCOMPARE(root->get("unicode")->value, QStringLiteral("日本語"));
    // A missing key gives a null pointer, so callers have to test the result before they use it.
    QVERIFY(!root->get("missing"));
}

// The pairs are kept as a list in document order, repeated keys included: b is there twice, which
// makes five pairs, while get() gives a single answer for it.
void TestYaml::readkeepsorderlinesandtags()
{
    const auto result = YamlReader::read("b: 1\na: !!str 2\nc: ! 3\nb: 4\nd: !local x\n");
    QVERIFY2(result, qPrintable(result.error));
    const auto root = result.root;
    QCOMPARE(root->pairs.size(), 5);
    QCOMPARE(root->pairs.at(0).first->value, QStringLiteral("b"));
    QCOMPARE(root->pairs.at(1).first->value, QStringLiteral("a"));
    QCOMPARE(root->pairs.at(1).first->line, 2);
    // Lines and columns count from one, and a node begins at its tag: in "a: !!str 2" the first
    // exclamation mark is the fourth character.
    QCOMPARE(root->pairs.at(1).second->column, 4);
    // A repeated key: the last one wins.
    QCOMPARE(root->get("b")->value, QStringLiteral("4"));
    QCOMPARE(root->get("a")->tag, YamlResolver::strtag);
    QCOMPARE(root->get("a")->resolvedtag(), YamlResolver::strtag);
    // A lone exclamation mark makes the scalar a string, although a plain 3 would be an integer.
    QCOMPARE(root->get("c")->resolvedtag(), YamlResolver::strtag);
    QCOMPARE(root->get("d")->tag, QStringLiteral("!local"));
}

// An alias gives the very node its anchor stands on, not a copy, for mappings, scalars and
// sequences alike. The test therefore compares addresses. A change made through one key shows
// under the others, and the writer can find the sharing again.
void TestYaml::readsharesaliases()
{
    const auto result = YamlReader::read("base: &b {x: 1}\none: *b\ntwo: *b\nname: &n text\n"
                                         "again: *n\nlist: &l [1]\nnested: [*l, *l]\n");
    QVERIFY2(result, qPrintable(result.error));
    const auto root = result.root;
    QCOMPARE(root->get("one").get(), root->get("base").get());
    QCOMPARE(root->get("two").get(), root->get("base").get());
    QCOMPARE(root->get("again").get(), root->get("name").get());
    QCOMPARE(root->get("nested")->items.at(0).get(), root->get("list").get());
    QCOMPARE(root->get("nested")->items.at(1).get(), root->get("list").get());
}

// Texts that must be refused, each with a part of its message. In the messages "N 行 M 列" means
// line N, column M, both from one. Rewording a message in the reader means changing it here too.
void TestYaml::readrefuses_data()
{
    // The byte arrays in this column are spelled out because Qt Test takes a bare string literal
    // as a QString, which would not match the column.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected"); // part of the message

    QTest::newRow("not yaml") << QByteArray("a: 1\n  b: 2\n")
                              << QStringLiteral("2 行 4 列: YAML として読めません (");
    QTest::newRow("unclosed flow")
        << QByteArray("a: [1, 2\n") << QStringLiteral("YAML として読めません");
    QTest::newRow("two documents")
        << QByteArray("a: 1\n---\nb: 2\n") << QStringLiteral("2 行 1 列: 2 つ目の文書があります");
    // Documents without content count too, so the second marker is refused even though neither
    // document holds anything.
    QTest::newRow("two empty documents")
        << QByteArray("---\n---\n") << QStringLiteral("2 つ目の文書があります");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("YAML の文書がありません");
    QTest::newRow("only a comment")
        << QByteArray("# nothing\n") << QStringLiteral("YAML の文書がありません");
    QTest::newRow("depth 65") << nested(65) << QStringLiteral("1 行 65 列: 入れ子が深すぎます");
    QTest::newRow("deep block mappings") << [] {
        QByteArray text;
        for (int i = 0; i < 70; ++i)
            text += QByteArray(i, ' ') + "k:\n";
        return text + QByteArray(70, ' ') + "v\n";
    }() << QStringLiteral("65 行 65 列: 入れ子が深すぎます");
    // Six levels take under 400 bytes of text and reach 10^7 scalars in the last list alone. With
    // four levels the same shape is accepted, as writersharednodes() shows.
    QTest::newRow("alias bomb") << aliasbomb(6)
                                << QStringLiteral("エイリアスを展開すると大きくなりすぎます");
    // The alias stands inside the list its anchor names, so resolving it would make a node that
    // contains itself, and a walk down the tree would never end.
    QTest::newRow("self alias") << QByteArray("a: &a [*a]\n")
                                << QStringLiteral("1 行 8 列: エイリアス *a が、それを含む");
    QTest::newRow("self alias in mapping")
        << QByteArray("&a {k: *a}\n") << QStringLiteral("エイリアス *a が、それを含む");
    QTest::newRow("unknown alias") << QByteArray("a: *nowhere\n")
                                   << QStringLiteral("エイリアス *nowhere のアンカーがありません");
    QTest::newRow("invalid utf-8") << QByteArray("a: 1\nb: x\xff\n")
                                   << QStringLiteral("2 行 5 列: UTF-8 のテキストとして読めません");
    // The length is given because the zero bytes would otherwise end the text early. The literal
    // is split so that the a is not read as another hex digit of \xfe, nor the 1 as an octal digit
    // after \0.
    QTest::newRow("utf-16") << QByteArray("\xff\xfe"
                                          "a\0:\0 \0"
                                          "1\0",
                                          10)
                            << QStringLiteral("UTF-8 のテキストとして読めません");
    QTest::newRow("control character")
        << QByteArray("a: \x01\n") << QStringLiteral("1 行 4 列: YAML に使えない文字があります");
}

// A refusal leaves no partial tree behind, just the message. It is searched for the expected part
// and not compared whole, since some rows leave out the position or what follows in brackets.
void TestYaml::readrefuses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const auto result = YamlReader::read(text);
    QVERIFY(!result);
    QVERIFY(!result.root);
    QVERIFY2(result.error.contains(expected), qPrintable(result.error));
}

// The deepest nesting allowed is still read in full; together with the rows for depth 65 this pins
// the bound from both sides.
void TestYaml::readdepthbound()
{
    const auto result = YamlReader::read(nested(YamlReader::maxdepth));
    QVERIFY2(result, qPrintable(result.error));
    auto node = result.root;
    // The root is level 1 and the innermost list is empty, which ends the walk: for [[[]]] the
    // count goes 1, 2, 3.
    int depth = 1;
    while (!node->items.isEmpty()) {
        node = node->items.first();
        ++depth;
    }
    QCOMPARE(depth, YamlReader::maxdepth);
}

// The brackets are never closed, so the text is also broken at its end. Expecting the message
// about depth shows that the bound is what stopped the reader.
void TestYaml::readmanybrackets()
{
    // LibYAML's own handling of deep flow nesting is quadratic; the reader must
    // stop at its bound instead of going through all of it.
    const auto result = YamlReader::read(QByteArray(100000, '['));
    QVERIFY(!result);
    QVERIFY2(result.error.contains(QStringLiteral("入れ子が深すぎます")), qPrintable(result.error));
}

// The three bytes of the mark must not become part of the first key, or get("key") would find
// nothing.
void TestYaml::readacceptsbyteordermark()
{
    const auto result = YamlReader::read("\xEF\xBB\xBFkey: value\n");
    QVERIFY2(result, qPrintable(result.error));
    QCOMPARE(result.root->get("key")->value, QStringLiteral("value"));
}

// A text given as a string and the exact bytes it must become. Quotes appear where the plain form
// would be read as another type or would not be read back whole; single quotes are used unless an
// escape is needed.
void TestYaml::emitterstring_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "abc"
                           << "abc\n";
    QTest::newRow("empty") << ""
                           << "''\n";
    QTest::newRow("colour") << "#ff0000"
                            << "'#ff0000'\n";
    QTest::newRow("integer") << "12"
                             << "'12'\n";
    QTest::newRow("octal") << "07"
                           << "'07'\n";
    QTest::newRow("float") << ".5"
                           << "'.5'\n";
    QTest::newRow("bool") << "no"
                          << "'no'\n";
    QTest::newRow("null") << "~"
                          << "'~'\n";
    QTest::newRow("date") << "2020-01-01"
                          << "'2020-01-01'\n";
    QTest::newRow("merge") << "<<"
                           << "'<<'\n";
    QTest::newRow("value") << "="
                           << "'='\n";
    // Texts to this reader that the float pattern of the resolver most
    // LibYAML-based readers share types as floats.
    QTest::newRow("underscore after point") << "1._5"
                                            << "'1._5'\n";
    QTest::newRow("point, digit, underscore") << ".5_"
                                              << "'.5_'\n";
    QTest::newRow("point, underscore") << "._"
                                       << "'._'\n";
    QTest::newRow("underscore before exponent") << "1.5_e+3"
                                                << "'1.5_e+3'\n";
    // Floats to YAML 1.1's own pattern only, quoted as well.
    QTest::newRow("two points") << "1.2.3"
                                << "'1.2.3'\n";
    QTest::newRow("point") << "."
                           << "'.'\n";
    QTest::newRow("minus point") << "-."
                                 << "'-.'\n";
    QTest::newRow("point point") << ".."
                                 << "'..'\n";
    QTest::newRow("dotted date") << "2024.01.15"
                                 << "'2024.01.15'\n";
    QTest::newRow("address") << "192.168.0.1"
                             << "'192.168.0.1'\n";
    // Texts to this reader and to that resolver stay plain.
    QTest::newRow("letter y") << "y"
                              << "y\n";
    QTest::newRow("underscore first") << "_.5"
                                      << "_.5\n";
    QTest::newRow("letter after point") << "1.a"
                                        << "1.a\n";
    // Plain, the text would end at the space before the # and the rest would be a comment. Inside
    // single quotes a quote is written twice.
    QTest::newRow("quote inside") << "it's # here"
                                  << "'it''s # here'\n";
    QTest::newRow("spaces") << " +-+ "
                            << "' +-+ '\n";
    // The tab is written as an escape, and double quotes are the one YAML style that has escapes.
    QTest::newRow("tab") << "a\tb"
                         << "\"a\\tb\"\n";
    QTest::newRow("japanese") << "日本"
                              << "日本\n";
}

void TestYaml::emitterstring()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    YamlEmitter emitter({});
    QVERIFY(emitter.string(text));
    QCOMPARE(QString::fromUtf8(emitter.finish()), expected);
    QVERIFY(emitter.error().isEmpty());
}

// With unicode off the output is pure ASCII: characters beyond it become escapes, which forces
// double quotes on the value. Reading the result back shows that the escapes stand for the same
// text.
void TestYaml::emitterasciionly()
{
    YamlEmitter::Options options;
    options.unicode = false;
    YamlEmitter emitter(options);
    // Inside a mapping the calls alternate between key and value. A nested mapping is the value of
    // the key before it, and each start needs its own end: the first one below closes the empty
    // mapping, the second the outer one.
    QVERIFY(emitter.mappingstart());
    QVERIFY(emitter.string("name"));
    QVERIFY(emitter.string("日本 é"));
    QVERIFY(emitter.string("count"));
    QVERIFY(emitter.integer(-1));
    QVERIFY(emitter.string("empty"));
    QVERIFY(emitter.mappingstart());
    QVERIFY(emitter.mappingend());
    QVERIFY(emitter.mappingend());
    const QByteArray text = emitter.finish();
    QCOMPARE(text, QByteArray("name: \"\\u65E5\\u672C \\xE9\"\ncount: -1\nempty: {}\n"));
    const auto back = YamlReader::read(text);
    QVERIFY2(back, qPrintable(back.error));
    QCOMPARE(back.root->get("name")->value, QStringLiteral("日本 é"));
}

// An emitter that has failed stays failed: later calls return false, finish() gives nothing rather
// than half a document, and the first message is kept. Callers can therefore make a run of calls
// and look at the error once at the end.
void TestYaml::emitterfailurestops()
{
    YamlEmitter emitter({});
    QVERIFY(emitter.mappingstart());
    // A mapping cannot end after a key without its value.
    QVERIFY(emitter.string("key"));
    QVERIFY(!emitter.mappingend());
    const QString error = emitter.error();
    QVERIFY(error.startsWith(QStringLiteral("YAML を書き出せません (")));
    QVERIFY(!emitter.string("value"));
    QVERIFY(!emitter.mappingend());
    QVERIFY(emitter.finish().isEmpty());
    QCOMPARE(emitter.error(), error);

    // A fresh emitter, because the one above no longer accepts anything. The spaces and the
    // exclamation mark make the name unusable, and the call itself reports that.
    YamlEmitter badanchor({});
    QVERIFY(!badanchor.alias("not an anchor!"));
    QVERIFY(!badanchor.error().isEmpty());
    QVERIFY(badanchor.finish().isEmpty());
}

// Trees built by hand and the exact text they must give. Keys are added out of order on purpose,
// since the writer sorts them, while the items of a sequence keep their order.
void TestYaml::writerexact_data()
{
    QTest::addColumn<YamlNode::Ptr>("root");
    QTest::addColumn<QString>("expected");

    {
        auto root = YamlNode::mapping();
        root->set("b", YamlNode::scalar("text"));
        root->set("a", YamlNode::scalar("12", Style::Plain));
        root->set("empty", YamlNode::mapping());
        root->set("ä", YamlNode::scalar("x"));
        // The quotes are characters of the value here, not its style. They have to be written
        // inside single quotes and doubled, which gives three on each side.
        root->set("B", YamlNode::scalar("'12'", Style::Plain));
        // U+1F600 is stored as surrogates, which compare below U+FF01 in UTF-16.
        // LibYAML escapes characters beyond the basic plane even in Unicode mode.
        root->set(QStringLiteral("\U0001F600"), YamlNode::scalar("face"));
        root->set(QStringLiteral("\uFF01"), YamlNode::scalar("mark"));
        QTest::newRow("text keys in code point order")
            << root
            << QStringLiteral("B: '''12'''\na: 12\nb: text\nempty: {}\nä: x\n\uFF01: mark\n"
                              "\"\\U0001F600\": face\n");
    }
    {
        auto root = YamlNode::mapping();
        root->set("10", YamlNode::scalar("ten"));
        root->set("x", YamlNode::scalar("text"));
        root->set("2", YamlNode::scalar("two"));
        // Sorted by value and written as spelled: 0x3 is 3 and comes between 2 and 10. Sorted as
        // text, 0x3 and 10 would both come before 2.
        root->set("0x3", YamlNode::scalar("three"));
        root->set("-1", YamlNode::scalar("minus"));
        QTest::newRow("integer keys first, numerically")
            << root << "-1: minus\n2: two\n0x3: three\n10: ten\nx: text\n";
    }
    {
        auto root = YamlNode::mapping();
        auto list = YamlNode::sequence();
        // Each item keeps the type it has in the tree: an empty plain scalar is a null and is
        // written as a bare dash, an empty quoted one as ''. The plain 5 tagged as a string needs
        // its tag written, or it would be read as an integer.
        list->items = {YamlNode::scalar("1", Style::SingleQuoted),
                       YamlNode::scalar("yes"),
                       YamlNode::scalar("yes", Style::DoubleQuoted),
                       YamlNode::scalar(""),
                       YamlNode::scalar("", Style::SingleQuoted),
                       YamlNode::scalar("1.5"),
                       YamlNode::scalar("5", Style::Plain, YamlResolver::strtag),
                       YamlNode::scalar("x", Style::Plain, "!custom")};
        root->set("list", list);
        root->set("nested", YamlNode::mapping());
        // get() hands out the node held by the tree, so what is set or appended through it changes
        // the tree itself.
        root->get("nested")->set("k", YamlNode::sequence());
        root->get("nested")->get("k")->items.append(YamlNode::scalar("#x"));
        QTest::newRow("types kept, block style")
            << root
            << "list:\n- '1'\n- yes\n- \"yes\"\n-\n- ''\n- 1.5\n- !!str 5\n- !custom x\n"
               "nested:\n  k:\n  - '#x'\n";
    }
    {
        auto root = YamlNode::sequence();
        root->items.append(YamlNode::scalar("line one\nline two\n", Style::Literal));
        QTest::newRow("literal kept") << root << "- |\n  line one\n  line two\n";
    }
}

void TestYaml::writerexact()
{
    QFETCH(YamlNode::Ptr, root);
    QFETCH(QString, expected);
    QCOMPARE(write(root), expected);
}

// The first writing brings the text into the writer's own form: keys sorted, flow collections
// opened into blocks, indentation reduced. Scalar styles and the explicit tag stay as they were.
void TestYaml::writerroundtrip()
{
    const QByteArray text = "z: [1, '2', yes, 'no', ~, '', 2020-01-01, '#c', !!float 3]\n"
                            "a: {q: 'it''s', r: \"tab\\t\"}\n"
                            "b: |\n    keep\n";
    const auto first = YamlReader::read(text);
    QVERIFY2(first, qPrintable(first.error));
    const QString written = write(first.root);
    QCOMPARE(written, QStringLiteral("a:\n  q: 'it''s'\n  r: \"tab\\t\"\nb: |\n  keep\n"
                                     "z:\n- 1\n- '2'\n- yes\n- 'no'\n- ~\n- ''\n- 2020-01-01\n"
                                     "- '#c'\n- !!float 3\n"));
    const auto second = YamlReader::read(written.toUtf8());
    QVERIFY2(second, qPrintable(second.error));
    // Writing what was read back must change nothing more, otherwise a file would differ after
    // each load and save.
    QCOMPARE(write(second.root), written);
    const auto list = second.root->get("z")->items;
    // The types are compared as well as the text, by the last part of each tag, so that a spelling
    // that survives but resolves differently would be noticed.
    QStringList tags;
    for (const auto &item : list)
        tags << item->resolvedtag().section(':', -1);
    QCOMPARE(tags, QStringList(
                       {"int", "str", "bool", "str", "null", "str", "timestamp", "str", "float"}));
}

// Nodes that occur more than once get an anchor at their first place and an alias at each later
// one. The names are made anew in the order of writing, so x and y from the source become a1 and
// a2.
void TestYaml::writersharednodes()
{
    const auto read = YamlReader::read("a: &x {k: v}\nb: *x\nc: [*x, &y s, *y]\n");
    QVERIFY2(read, qPrintable(read.error));
    const QString written = write(read.root);
    QCOMPARE(written, QStringLiteral("a: &a1\n  k: v\nb: *a1\nc:\n- *a1\n- &a2 s\n- *a2\n"));

    // A tree that expands to 10^7 scalars is written in its stored size.
    const auto bomb = YamlReader::read(aliasbomb(4));
    QVERIFY2(bomb, qPrintable(bomb.error));
    // Each shared list is written once, with a short alias line for each of its ten items, so the
    // size follows the stored nodes and not the expansion.
    QVERIFY(write(bomb.root).size() < 1000);
}

void TestYaml::aliasexpansionabsolutebound_data()
{
    QTest::addColumn<int>("aliases");
    QTest::addColumn<bool>("read");
    // A text of 20 MB: 16 times it would be 320 M, beyond the absolute bound.
    QTest::newRow("12 aliases, 260 M") << 12 << true;
    // The anchored text counts along with its aliases: 12 of them make 13 * 20 M = 260 M, 14 make
    // 15 * 20 M = 300 M. Both stay below 16 times the text, so it is the absolute bound that
    // separates the rows.
    QTest::newRow("14 aliases, 300 M") << 14 << false;
}

// However large the text, aliases never expand it beyond the absolute bound,
// which keeps the document under Qt's limit for one string when written.
void TestYaml::aliasexpansionabsolutebound()
{
    QFETCH(int, aliases);
    QFETCH(bool, read);
    // One long quoted scalar and a few short alias lines: the text grows by a handful of bytes for
    // each alias, while the expanded size grows by 20 M.
    QByteArray text = "detail: &d '" + QByteArray(20 * 1000 * 1000, 'x') + "'\ncopies:\n";
    for (int i = 0; i < aliases; ++i)
        text += "- *d\n";
    const auto result = YamlReader::read(text);
    QCOMPARE(bool(result), read);
    // The message has to name the absolute bound, which tells this refusal from one for another
    // reason.
    if (!read)
        QVERIFY2(result.error.contains(QString::number(YamlReader::maxexpandedsize)),
                 qPrintable(result.error));
}

// Nothing here needs a window, so the test runs on a core application and works without a display.
// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestYaml)
#include "tst_yaml.moc"
