/*
 * Tests the settings store: what it reads from YAML text, what it writes back, and how it treats a
 * settings file it cannot use. Some tests stay in memory, passing text to parse() and comparing
 * the accessors or serialize() with exact bytes. Others go through load() and save() on a path
 * inside a QTemporaryDir of their own, with two small helpers that write and read raw bytes beside
 * the class under test. Several tests feed the output to a second Settings object, so that a value
 * kept in memory cannot hide one missing from the text. Tests with a _data function run once for
 * each of its rows.
 */
#include "settings.h"

#include "filename.h"
#include "yamlreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens without the Text flag, so CRLF line ends and invalid UTF-8 reach the disk as given.
// WriteOnly truncates, so a second call for the same path replaces the content. A short write
// counts as failure, since the byte count is compared with the size asked for.
bool writefile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The marker for a file that cannot be opened makes a comparison fail with a telling text; an
// empty result would look the same as an empty file.
QByteArray readfile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

// Qt Test finds the tests as private slots and pairs a test with its rows by the _data suffix, so
// both names must change together. The class has no fields, and the tests share nothing.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void writtenform();
    void roundtripkeepsunknownkeys();
    void utf8text();
    void writtenwithinthereaderslimit();
    void unreadablefilesetaside_data();
    void unreadablefilesetaside();
    void recentfilescuttoten();
    void recentfilesnotutf8();
    void unusablefiles_data();
    void unusablefiles();
    void wrongtypes_data();
    void wrongtypes();
    void customcolorreadsintegerslots();
    void setcustomcolorreplaceswholeentry();
    void textandboolean();
    void zoom_data();
    void zoom();
    void filemissingandsave();
    void savefailurekeepsfile();
    void fifoisnosettingsfile();
};

void TestSettings::writtenform()
{
    Settings settings;
    // Settings without entries are written as an empty mapping, not as empty text.
    QCOMPARE(settings.serialize(), QByteArray("{}\n"));
    settings.setwindowsize(QSize(800, 600));
    settings.setshowwallmenustring(true);
    // The slots are given out of order to show that they are written by number: 0, 2, 10. Sorted
    // as text, 10 would come before 2. The top-level keys come out alphabetically too, though the
    // window size was set first.
    settings.setcustomcolor({{10, "#00ff00"}, {2, "#FF0000"}, {0, "#000000"}});
    QCOMPARE(settings.serialize(), QByteArray("customColor:\n"
                                              "  0: '#000000'\n"
                                              "  2: '#FF0000'\n"
                                              "  10: '#00ff00'\n"
                                              "showWallMenuString: true\n"
                                              "windowSize:\n"
                                              "  height: 600\n"
                                              "  width: 800\n"));
    // Switching off writes an explicit false and keeps the key. The newline at the start of the
    // searched text ties the key to the beginning of a line.
    settings.setshowwallmenustring(false);
    QVERIFY(settings.serialize().contains("\nshowWallMenuString: false\n"));
}

void TestSettings::roundtripkeepsunknownkeys()
{
    // The hexadecimal height 0x1E0 is 256 + 224 = 480, which the size check below expects. The
    // keys zeta, alpha and projectUrl stand for entries that must survive although nothing here
    // sets them.
    const QByteArray text = "zeta: {list: [1, 'two', {deep: yes}], when: 2020-01-01}\n"
                            "windowSize: {width: 640, height: 0x1E0}\n"
                            "alpha: 'it''s'\n"
                            "showWallMenuString: Yes\n"
                            "projectUrl: https://example.org/\n";
    Settings settings;
    settings.parse(text);
    QCOMPARE(settings.windowsize(), std::optional<QSize>(QSize(640, 480)));
    QVERIFY(settings.showwallmenustring());
    settings.setwindowsize(QSize(1024, 768));

    // Unknown scalars keep their spelling: yes stays yes, 'two' keeps its quotes and the date
    // stays plain. The known switch is normalised from Yes to true even though no setter touched
    // it. Flow collections come out in block form, and the keys are sorted.
    const QByteArray expected = "alpha: 'it''s'\n"
                                "projectUrl: https://example.org/\n"
                                "showWallMenuString: true\n"
                                "windowSize:\n"
                                "  height: 768\n"
                                "  width: 1024\n"
                                "zeta:\n"
                                "  list:\n"
                                "  - 1\n"
                                "  - 'two'\n"
                                "  - deep: yes\n"
                                "  when: 2020-01-01\n";
    QCOMPARE(settings.serialize(), expected);

    // What was written reads back to the same settings and the same text.
    Settings again;
    again.parse(expected);
    // The written form is a fixed point: parsing and writing it again changes nothing, so repeated
    // saves do not alter the file.
    QCOMPARE(again.serialize(), expected);
    QCOMPARE(again.windowsize(), std::optional<QSize>(QSize(1024, 768)));
}

// Text is written as UTF-8, as it is read; only what YAML cannot hold as
// text is escaped.
void TestSettings::utf8text()
{
    Settings settings;
    settings.parse("name: 日本語 text\n");
    settings.setcustomcolor({{0, "#ffcc00"}, {1, "é"}});
    // The C++ literal holds three characters: a, the bell control character and b. The node goes
    // straight into the root mapping, and its text must be written double-quoted with the escape
    // \a, while the Japanese text and the é stay as they are.
    settings.root()->set(QStringLiteral("bell"), YamlNode::scalar(QStringLiteral("a\ab")));
    const QByteArray text = settings.serialize();
    QCOMPARE(text, QByteArray("bell: \"a\\ab\"\n"
                              "customColor:\n"
                              "  0: '#ffcc00'\n"
                              "  1: 'é'\n"
                              "name: 日本語 text\n"));
    Settings again;
    again.parse(text);
    QCOMPARE(again.text("name", QString()), QStringLiteral("日本語 text"));
    QCOMPARE(again.customcolor().value(1), QStringLiteral("é"));
    QCOMPARE(again.serialize(), text);
}

// What is written is read back: a file the reader takes stays within its
// limit when written again, and a value that would take it beyond is left
// out, not the whole file.
void TestSettings::writtenwithinthereaderslimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Karvelo.config");
    // 200,000 Japanese characters: 600 KB as UTF-8, 1.2 MB escaped.
    const QByteArray note = QString(200000, QChar(0x65E5)).toUtf8();
    // The keys after the long value matter: they are read back below, which shows that the text
    // was not cut off at the memo.
    QVERIFY(writefile(path, "memo: " + note + "\nzoom: 150\ncheckForUpdates: false\n"));
    Settings settings;
    QVERIFY(settings.load(path));
    QCOMPARE(settings.zoom().value_or(0), 150);
    settings.setwindowsize(QSize(900, 700));
    QString error;
    QVERIFY2(settings.save(path, &error), qPrintable(error));
    QVERIFY(QFileInfo(path).size() <= Settings::maxbytes);
    Settings again;
    QVERIFY(again.load(path));
    QCOMPARE(again.zoom().value_or(0), 150);
    QCOMPARE(again.boolean("checkForUpdates", true), false);
    QCOMPARE(again.windowsize(), std::optional<QSize>(QSize(900, 700)));
    QCOMPARE(again.text("memo", QString()).toUtf8(), note);

    // Beyond the limit the largest value goes; the rest, and the settings
    // the program reads, stay.
    again.root()->set(QStringLiteral("big"), YamlNode::scalar(QString(300000, QLatin1Char('b'))));
    again.root()->set(QStringLiteral("bigger"),
                      YamlNode::scalar(QString(700000, QLatin1Char('c'))));
    // serialize() reports the keys it left out through this list, so a caller can tell the user
    // what was not written.
    QStringList dropped;
    const QByteArray text = again.serialize(&dropped);
    QVERIFY(text.size() <= Settings::maxbytes);
    QCOMPARE(dropped, QStringList({QStringLiteral("bigger")}));
    // Leaving a value out does not make the save fail; the result still says success.
    QVERIFY2(again.save(path, &error), qPrintable(error));
    Settings third;
    QVERIFY(third.load(path));
    QCOMPARE(third.zoom().value_or(0), 150);
    QCOMPARE(third.text("big", QString()).size(), 300000);
    QCOMPARE(third.text("memo", QString()).toUtf8(), note);
    // The dropped key is absent from the file, so text() returns the empty fallback passed to it.
    QVERIFY(third.text("bigger", QString()).isEmpty());
}

// The flag separates text that cannot be used from text that merely holds no settings. Empty text,
// comments alone and a null document count as readable, so load() succeeds and the file stays
// where it is.
void TestSettings::unreadablefilesetaside_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("unreadable");
    // The run of x alone fills the limit, and the 17 bytes around it take the file over. It is
    // valid YAML otherwise, so size is the one reason to refuse it.
    QTest::newRow("larger than the limit")
        << "zoom: 150\nmemo: " + QByteArray(Settings::maxbytes, 'x') + "\n"
        << true;
    QTest::newRow("invalid yaml") << QByteArray("zoom: 150\n  windowSize: [\n") << true;
    QTest::newRow("a list") << QByteArray("- zoom\n- 150\n") << true;
    QTest::newRow("application tag")
        << QByteArray("zoom: 150\nx: !!python/object:os.system {}\n") << true;
    // The byte C3 opens a two-byte UTF-8 sequence, but a line feed follows where a continuation
    // byte is required.
    QTest::newRow("invalid utf-8") << QByteArray("zoom: 150\nname: \xc3\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("comments only") << QByteArray("# nothing yet\n\n") << false;
    QTest::newRow("a null document") << QByteArray("---\n...\n") << false;
}

// A settings file that cannot be read is never written over by the
// defaults: it is renamed, said so, and the next save makes a new file.
void TestSettings::unreadablefilesetaside()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    const QString path = dir.filePath("Karvelo.config");
    const QString aside = path + Settings::unreadablesuffix;
    QVERIFY(writefile(path, text));
    Settings settings;
    // An entry from earlier shows that load() clears the old settings in every row, whether it
    // succeeds or fails.
    settings.parse("stale: 1\n");
    QString problem;
    QCOMPARE(settings.load(path, &problem), !unreadable);
    QVERIFY(settings.root()->pairs.isEmpty());
    // Saving stays allowed after a failed load, because the broken file has been moved away and a
    // save can no longer destroy it.
    QVERIFY(settings.savable());
    // A readable file gives no message and no copy, so these rows end here.
    if (!unreadable) {
        QVERIFY(problem.isEmpty());
        QVERIFY(!QFile::exists(aside));
        return;
    }
    QVERIFY(!QFile::exists(path));
    QCOMPARE(readfile(aside), text);
    // The message must name both the original path and the new one, so that the user can find the
    // old settings.
    QVERIFY2(problem.contains(path) && problem.contains(aside), qPrintable(problem));

    settings.setzoom(75);
    QVERIFY(settings.save(path));
    QCOMPARE(readfile(aside), text);
    // A second broken file does not take the first one's place.
    QVERIFY(writefile(path, text));
    QVERIFY(!settings.load(path, &problem));
    QCOMPARE(readfile(aside), text);
    QCOMPARE(readfile(dir.filePath("Karvelo.config.2.unreadable")), text);
}

// However many entries the file holds, ten are read.
void TestSettings::recentfilescuttoten()
{
    QByteArray text = "recentFiles:\n";
    for (int i = 0; i < 27169; ++i)
        text += "- '/maps/m" + QByteArray::number(i) + ".karvelo'\n";
    Settings settings;
    QVERIFY(settings.parse(text));
    const QStringList paths = settings.recentfiles();
    // The entries kept are the first ten in file order, m0 to m9, not the last ten.
    QCOMPARE(paths.size(), Settings::maxrecentfiles);
    QCOMPARE(paths.first(), QStringLiteral("/maps/m0.karvelo"));
    QCOMPARE(paths.last(), QStringLiteral("/maps/m9.karvelo"));
}

// A name that is not UTF-8 comes back to the same bytes after a restart;
// a UTF-8 name stays readable text in the file.
void TestSettings::recentfilesnotutf8()
{
    // The byte E9 is é in Latin-1. In UTF-8 it would open a three-byte sequence, but a full stop
    // follows, so the name cannot be decoded as UTF-8.
    const QByteArray latin1 = "/maps/caf\xe9.karvelo";
    const QString plain = QStringLiteral("/maps/地図.karvelo");
    Settings settings;
    settings.setrecentfiles({FileName::decode(latin1), plain});
    const QByteArray text = settings.serialize();
    QVERIFY2(text.contains("- '/maps/地図.karvelo'\n"), text.constData());
    // A question mark would show that a character was lost in conversion.
    QVERIFY2(!text.contains('?'), text.constData());
    Settings again;
    QVERIFY(again.parse(text));
    const QStringList paths = again.recentfiles();
    QCOMPARE(paths.size(), 2);
    // The encoded bytes are compared, not the decoded string, because the bytes are what
    // identifies the file on disk.
    QCOMPARE(FileName::encode(paths.at(0)), latin1);
    QCOMPARE(paths.at(1), plain);
    QCOMPARE(again.serialize(), text);
}

// Most rows carry showWallMenuString: true beside the fault. A parser that kept what it had read
// before the fault would leave the switch on and fail the test.
void TestSettings::unusablefiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only a comment") << QByteArray("# nothing here\n");
    QTest::newRow("list") << QByteArray("- showWallMenuString\n- true\n");
    QTest::newRow("scalar") << QByteArray("showWallMenuString\n");
    QTest::newRow("invalid yaml") << QByteArray("showWallMenuString: true\n  windowSize: [\n");
    // The first document would be usable alone, but a second one makes the whole text invalid; it
    // is not read in part.
    QTest::newRow("two documents") << QByteArray("showWallMenuString: true\n---\na: 1\n");
    QTest::newRow("application tag") << QByteArray("showWallMenuString: true\n"
                                                   "x: !!python/object:os.system {}\n");
    QTest::newRow("local tag") << QByteArray("showWallMenuString: true\nx: !thing 1\n");
    QTest::newRow("tag on the mapping") << QByteArray("--- !settings\nshowWallMenuString: true\n");
    QTest::newRow("invalid utf-8") << QByteArray("showWallMenuString: true\nname: \xc3\n");
}

void TestSettings::unusablefiles()
{
    QFETCH(QByteArray, text);
    Settings settings;
    // The switch is on before parsing, so finding it off afterwards shows that neither the old
    // value nor the one in the text remains.
    settings.setshowwallmenustring(true);
    QString reason;
    // Text without a document is no fault; the rest is.
    QCOMPARE(settings.parse(text, &reason), text.isEmpty() || text.startsWith('#'));
    QCOMPARE(reason.isEmpty(), text.isEmpty() || text.startsWith('#'));
    QVERIFY(!settings.showwallmenustring());
    // The root is a mapping even after a list or a scalar was parsed, so entries can still be
    // added to it.
    QVERIFY(settings.root()->ismapping());
    QVERIFY(settings.root()->pairs.isEmpty());
    QCOMPARE(settings.serialize(), QByteArray("{}\n"));
}

// The first row is the valid form, and the others each break one rule. A size needs two plain
// positive integers that fit an int; one bad side discards both.
void TestSettings::wrongtypes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("hassize");
    QTest::addColumn<bool>("show");
    QTest::newRow("well formed") << QByteArray("windowSize: {width: 10, height: 20}\n"
                                               "showWallMenuString: on\n")
                                 << true << true;
    QTest::newRow("width missing") << QByteArray("windowSize: {height: 20}\n") << false << false;
    QTest::newRow("zero") << QByteArray("windowSize: {width: 0, height: 20}\n") << false << false;
    QTest::newRow("negative") << QByteArray("windowSize: {width: -5, height: 20}\n") << false
                              << false;
    QTest::newRow("quoted number")
        << QByteArray("windowSize: {width: '10', height: 20}\n") << false << false;
    QTest::newRow("float") << QByteArray("windowSize: {width: 10.5, height: 20}\n") << false
                           << false;
    // 99999999999 is beyond 2147483647, the largest 32-bit int. It must be refused, not wrapped
    // round to some other width.
    QTest::newRow("too large") << QByteArray("windowSize: {width: 99999999999, height: 20}\n")
                               << false << false;
    QTest::newRow("a list") << QByteArray("windowSize: [10, 20]\n") << false << false;
    QTest::newRow("switch quoted") << QByteArray("showWallMenuString: 'true'\n") << false << false;
    // The letter y is no boolean here, though on in the first row is.
    QTest::newRow("switch a letter") << QByteArray("showWallMenuString: y\n") << false << false;
    QTest::newRow("switch a number") << QByteArray("showWallMenuString: 1\n") << false << false;
    QTest::newRow("switch a mapping")
        << QByteArray("showWallMenuString: {a: true}\n") << false << false;
}

void TestSettings::wrongtypes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, hassize);
    QFETCH(bool, show);
    Settings settings;
    settings.parse(text);
    QCOMPARE(settings.windowsize().has_value(), hassize);
    QCOMPARE(settings.showwallmenustring(), show);
    // A switch that is not a boolean is not written back either.
    if (!show)
        QVERIFY(!settings.serialize().contains("showWallMenuString"));
}

void TestSettings::zoom_data()
{
    QTest::addColumn<QByteArray>("text");
    // The test reads the zoom with value_or(0), so 0 in this column means that no zoom is
    // expected.
    QTest::addColumn<int>("zoom"); // 0: none

    QTest::newRow("absent") << QByteArray("windowSize: {width: 10, height: 20}\n") << 0;
    QTest::newRow("a percentage") << QByteArray("zoom: 150\n") << 150;
    QTest::newRow("zero") << QByteArray("zoom: 0\n") << 0;
    QTest::newRow("negative") << QByteArray("zoom: -50\n") << 0;
    QTest::newRow("quoted") << QByteArray("zoom: '150'\n") << 0;
    QTest::newRow("fraction") << QByteArray("zoom: 1.5\n") << 0;
    QTest::newRow("a mapping") << QByteArray("zoom: {x: 1}\n") << 0;
}

// The zoom is kept as a plain number and read back; anything else is absent.
void TestSettings::zoom()
{
    QFETCH(QByteArray, text);
    QFETCH(int, zoom);
    Settings settings;
    settings.parse(text);
    QCOMPARE(settings.zoom().value_or(0), zoom);

    // Setting the zoom replaces whatever the row left under the key, even a quoted string or a
    // mapping.
    settings.setzoom(75);
    QVERIFY(settings.serialize().contains("zoom: 75\n"));
    Settings again;
    again.parse(settings.serialize());
    QCOMPARE(again.zoom().value_or(0), 75);
}

void TestSettings::customcolorreadsintegerslots()
{
    Settings settings;
    // Whether the entry exists and whether it holds colours are separate questions; here both
    // answers are no.
    QVERIFY(!settings.hascustomcolor());
    QVERIFY(settings.customcolor().isEmpty());
    // Two entries qualify: slot 0, and 0x0f, which is 15. The others are skipped, each for its own
    // reason: '3' is a quoted string, name is no number, 12 is not text, -1 is negative and [a] is
    // a list.
    settings.parse("customColor:\n"
                   "  0: '#ff0000'\n"
                   "  0x0f: '#00ff00'\n"
                   "  '3': '#0000ff'\n"
                   "  name: '#ffffff'\n"
                   "  4: 12\n"
                   "  -1: '#123456'\n"
                   "  5: [a]\n");
    QVERIFY(settings.hascustomcolor());
    const QMap<int, QString> expected{{0, "#ff0000"}, {15, "#00ff00"}};
    QCOMPARE(settings.customcolor(), expected);
    // Entries the accessor skips stay in the file until the colours are set.
    QVERIFY(settings.serialize().contains("name: '#ffffff'"));
}

void TestSettings::setcustomcolorreplaceswholeentry()
{
    Settings settings;
    settings.parse("customColor: {name: '#ffffff', 3: '#333333'}\nother: 1\n");
    // Setting the colours drops the whole old entry, including the name key and slot 3, while the
    // neighbouring key stays.
    settings.setcustomcolor({{1, "#111111"}});
    QCOMPARE(settings.serialize(), QByteArray("customColor:\n  1: '#111111'\nother: 1\n"));
    // An empty map does not remove the entry. It is written as {} and still counts as present,
    // which differs from settings that never had colours.
    settings.setcustomcolor({});
    QVERIFY(settings.hascustomcolor());
    QCOMPARE(settings.serialize(), QByteArray("customColor: {}\nother: 1\n"));
}

void TestSettings::textandboolean()
{
    Settings settings;
    // A plain 12 is an integer, so text() gives the fallback for it. The quoted 'no' is a string,
    // so text() returns it, but boolean() does not take it for false and returns its fallback,
    // true.
    settings.parse("releaseFeedUrl: http://127.0.0.1:1/feed\ncheckForUpdates: false\n"
                   "number: 12\nquoted: 'no'\n");
    QCOMPARE(settings.text("releaseFeedUrl", "x"), QStringLiteral("http://127.0.0.1:1/feed"));
    QCOMPARE(settings.text("missing", "fallback"), QStringLiteral("fallback"));
    QCOMPARE(settings.text("number", "fallback"), QStringLiteral("fallback"));
    QCOMPARE(settings.text("quoted", "fallback"), QStringLiteral("no"));
    QCOMPARE(settings.boolean("checkForUpdates", true), false);
    QCOMPARE(settings.boolean("quoted", true), true);
    QCOMPARE(settings.boolean("missing", true), true);
}

void TestSettings::filemissingandsave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Karvelo.config");
    Settings settings;
    settings.parse("stale: 1\n");
    // A missing file means default settings, so the stale entry must be gone afterwards.
    settings.load(path);
    QVERIFY(settings.root()->pairs.isEmpty());

    // The file has CRLF line ends and a flow list. After the save it has plain line feeds and the
    // list in block form, with the unknown key kept.
    QVERIFY(writefile(path, "windowSize:\r\n  width: 300\r\n  height: 200\r\nextra: [x]\r\n"));
    settings.load(path);
    QCOMPARE(settings.windowsize(), std::optional<QSize>(QSize(300, 200)));
    settings.setshowwallmenustring(true);
    QString error;
    QVERIFY2(settings.save(path, &error), qPrintable(error));
    QCOMPARE(readfile(path), QByteArray("extra:\n- x\nshowWallMenuString: true\n"
                                        "windowSize:\n  height: 200\n  width: 300\n"));
}

void TestSettings::savefailurekeepsfile()
{
    QTemporaryDir dir;
    // The directory named missing is never created, so the save has nowhere to write and must
    // return false with a message naming the path.
    const QString path = dir.filePath("missing/Karvelo.config");
    Settings settings;
    QString error;
    QVERIFY(!settings.save(path, &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
}

// A FIFO in the settings file's place would block start-up in open() for
// ever; it gives the default settings at once (the alarm ends the test
// instead of hanging it).
void TestSettings::fifoisnosettingsfile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Karvelo.config");
    // The FIFO has no writer, so a plain blocking open for reading would wait for one.
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    Settings settings;
    settings.parse("stale: 1\n");
    // After 20 seconds SIGALRM ends the process by default. The call with 0 below cancels it, so
    // the alarm cannot strike after load() has returned.
    alarm(20);
    QVERIFY(!settings.load(path));
    alarm(0);
    QVERIFY(settings.root()->pairs.isEmpty());
    // The FIFO no longer stands at the path once load() has returned, which leaves the name free
    // for a later save.
    QVERIFY(!QFile::exists(path));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
