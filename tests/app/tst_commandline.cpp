/*
 * Checks the command line in two ways. Some tests call CommandLine::parse() and headless() in this
 * process with made-up argument lists, and the others start the built program through run() and
 * judge it by its exit status, its two output streams and the files it leaves. Throughout, status
 * 0 is success, 1 is a file that could not be read or written, and 2 is a usage error.
 * initTestCase() writes one small map that several tests export, while tests that compare folder
 * listings work in a temporary folder of their own. The helpers in front of the class build maps
 * and handle files whose names are not valid UTF-8.
 */
#include "commandline.h"

#include "mapengine.h"
#include "runprogram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <cstdio>

#include <dirent.h>
#include <unistd.h>

namespace {

// False when the file cannot be opened or takes fewer bytes than given. An existing file is
// replaced. The local QFile closes on return, so the bytes are on disk before the program is
// started on them.
bool writefile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden files are listed too, so a temporary file with a leading dot shows up as a leftover.
// Subfolders are not listed. QDir sorts by name, so a listing taken before a run can be compared
// directly with one taken after it.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A small map: 3 x 2 cells, a wall and a note with a Japanese mark.
QByteArray smallmap()
{
    // The last argument is the height less one, here 2 - 1 = 1, as bigmap() also passes it.
    MapEngine map(3, 2, 1, -1, 0, 1);
    map.setdata(1, 1, 'h', 1);
    map.setmark(1, 1, QStringLiteral("宝"));
    return map.savestring().toUtf8();
}

// The program run from a shell in folder with arguments given as bytes
// (names that are not UTF-8 reach it exactly as typed, which a QString
// argument cannot carry), under a UTF-8 locale as a desktop has it.
Run runbytes(const QString &folder, const QList<QByteArray> &arguments,
             const QString &before = QString())
{
    // With bash -c, the words after the script become $0 and $1: the program and the folder. The
    // cd makes relative names in the arguments resolve inside the folder, and exec replaces the
    // shell, so the status seen is the program's own. The text in before is pasted in front as it
    // is and must end with its own separator.
    QString script = before + QStringLiteral("cd \"$1\" && exec \"$0\"");
    for (const QByteArray &argument : arguments) {
        QString octal;
        // Each byte becomes a backslash and three octal digits: 0xE9 is 233 and gives \351, the
        // letter a gives \141. The cast to uchar comes first because a negative char would turn
        // into a huge uint. The fixed width of three keeps a digit that follows from being read as
        // part of the escape.
        for (const char c : argument)
            octal += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        // printf turns the octal back into bytes inside the shell. As all bytes are escaped,
        // quotes, spaces and percent signs in a name need no further care, and the outer double
        // quotes keep the result one argument. Command substitution drops trailing newlines, so an
        // argument must not end in one.
        script += QStringLiteral(" \"$(printf '%1')\"").arg(octal);
    }
    return run({}, QStringLiteral("bash"), {QStringLiteral("-c"), script, binary, folder},
               {QStringLiteral("LC_ALL=C.UTF-8")});
}

// Takes the path as bytes and goes through stdio, so no decoding touches the name. A file that
// cannot be opened gives an empty array, the same as an empty file, so callers compare with
// content that is not empty.
QByteArray readbytes(const QByteArray &path)
{
    FILE *stream = std::fopen(path.constData(), "rb");
    if (!stream)
        return QByteArray();
    QByteArray bytes;
    char buffer[4096];
    // A short read is still appended; the loop ends when fread() returns 0, at the end of the file
    // or on an error.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        bytes.append(buffer, int(n));
    std::fclose(stream);
    return bytes;
}

// The counterpart of readbytes() for names that a QString cannot carry; an existing file is
// truncated first.
bool writebytes(const QByteArray &path, const QByteArray &bytes)
{
    FILE *stream = std::fopen(path.constData(), "wb");
    if (!stream)
        return false;
    const bool ok =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    // fclose() stands first so that the stream is closed even after a short write. Its result
    // counts as well, because buffered bytes may reach the disk only then and fail there.
    return std::fclose(stream) == 0 && ok;
}

// Tests for existence, not for permission to read. access() follows symbolic links, so a dangling
// link counts as absent.
bool exists(const QByteArray &path)
{
    return ::access(path.constData(), F_OK) == 0;
}

// A map of width by height cells with a wall on every cell: its file, and
// its PDF, grow with it.
QByteArray bigmap(int width, int height)
{
    MapEngine map(width, height, 1, -1, 0, height - 1);
    // The value runs through 1, 2, 3 along both rows and columns, so adjacent cells differ: (0, 0)
    // gets 1, (1, 0) gets 2, (1, 1) gets 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            map.setdata(x, y, 'h', 1 + (x + y) % 3);
    return map.savestring().toUtf8();
}

} // namespace

// QtTest runs the private slots in the order declared, initTestCase() first, and calls a test once
// for each row of the function with the same name and _data. Columns are fetched by name and type,
// so a renamed column has to change in both functions.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void headless_data();
    void headless();
    void exports_data();
    void exports();
    void failures_data();
    void failures();
    void readonlyfolder();
    void helpandversion();
    void withoutdisplay_data();
    void withoutdisplay();
    void helpallwithdisplay();
    void namesasbytes();
    void outputisthemap_data();
    void outputisthemap();
    void filesizelimit_data();
    void filesizelimit();

private:
    // Lives as long as the test object and is removed with its contents at the end. The exports()
    // rows all write here, so their output names must differ.
    QTemporaryDir _dir;
    // Set once by initTestCase() and then only read. Its name is not ASCII, so the exports that
    // use it also cover such a path.
    QString _map;
};

// A failure here makes QtTest skip all the tests, so a program that was not built is reported
// once, with the path where it was expected.
void TestCommandLine::initTestCase()
{
    QVERIFY(_dir.isValid());
    _map = _dir.filePath(QStringLiteral("迷宮.karvelo"));
    QVERIFY(writefile(_map, smallmap()));
    QVERIFY2(QFile::exists(binary), qPrintable(binary));
}

// The mode travels as an int, so the enum needs no registration with Qt's meta-type system. The
// error column holds a fragment of the message. In usage error rows parse() looks at nothing else,
// so the map, output and option columns there are mere fillers.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("rulers");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("error");

    using M = CommandLine::Mode;
    QTest::newRow("nothing") << QStringList{} << int(M::Window) << ""
                             << "" << 100 << false << false << "";
    QTest::newRow("a map, as before") << QStringList{"a.karvelo"} << int(M::Window) << "a.karvelo"
                                      << "" << 100 << false << false << "";
    // A window takes the first map and drops the rest, whereas an export to PNG with two maps is a
    // usage error, as a later row shows.
    QTest::newRow("further arguments ignored")
        << QStringList{"a.karvelo", "b.karvelo"} << int(M::Window) << "a.karvelo"
        << "" << 100 << false << false << "";
    QTest::newRow("export with everything")
        << QStringList{"--export", "out.pdf", "--scale", "250", "--rulers", "--notes", "m.karvelo"}
        << int(M::Export) << "m.karvelo"
        << "out.pdf" << 250 << true << true << "";
    // Options may follow the map, and the format is recognised from an upper-case suffix too. The
    // output name must come back with its case unchanged.
    QTest::newRow("export, options after the map, = form")
        << QStringList{"m.karvelo", "--export=out.SVG"} << int(M::Export) << "m.karvelo"
        << "out.SVG" << 100 << false << false << "";
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate", "m.karvelo"} << int(M::UsageError) << ""
        << "" << 100 << false << false << "frobnicate";
    QTest::newRow("unknown format")
        << QStringList{"--export", "out.jpg", "m.karvelo"} << int(M::UsageError) << ""
        << "" << 100 << false << false << "out.jpg";
    QTest::newRow("no map") << QStringList{"--export", "out.png"} << int(M::UsageError) << ""
                            << "" << 100 << false << false << "地図ファイル";
    QTest::newRow("two maps") << QStringList{"--export", "out.png", "a.karvelo", "b.karvelo"}
                              << int(M::UsageError) << ""
                              << "" << 100 << false << false << "一つだけ";
    // PDF accepts several maps. The map column then holds the first one given, b2f.karvelo, which
    // also shows that the names are not sorted: b10f.karvelo would come first in a sorted list.
    QTest::newRow("three maps to a pdf")
        << QStringList{"--export", "d.pdf", "--notes", "b2f.karvelo", "b10f.karvelo", "b1f.karvelo"}
        << int(M::Export) << "b2f.karvelo"
        << "d.pdf" << 100 << false << true << "";
    QTest::newRow("export without its value")
        << QStringList{"m.karvelo", "--export"} << int(M::UsageError) << ""
        << "" << 100 << false << false << "export";
    QTest::newRow("scale too small")
        << QStringList{"--export", "o.png", "--scale", "24", "m.karvelo"} << int(M::UsageError)
        << ""
        << "" << 100 << false << false << "倍率";
    QTest::newRow("scale not a number")
        << QStringList{"--export", "o.png", "--scale", "50%", "m.karvelo"} << int(M::UsageError)
        << ""
        << "" << 100 << false << false << "50%";
    QTest::newRow("scale without export")
        << QStringList{"--scale", "200", "m.karvelo"} << int(M::UsageError) << ""
        << "" << 100 << false << false << "--scale";
    QTest::newRow("help") << QStringList{"--help"} << int(M::Help) << ""
                          << "" << 100 << false << false << "";
    QTest::newRow("version") << QStringList{"--version"} << int(M::Version) << ""
                             << "" << 100 << false << false << "";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(QString, map);
    QFETCH(QString, output);
    QFETCH(int, scale);
    QFETCH(bool, rulers);
    QFETCH(bool, notes);
    QFETCH(QString, error);
    // The first entry takes the place of the program's own name, as in a real argument list, and
    // is not read as a map.
    const auto request = CommandLine::parse(QStringList{QStringLiteral("karvelo")} + arguments);
    QCOMPARE(int(request.mode), mode);
    if (request.mode == CommandLine::Mode::UsageError) {
        // Only a fragment is compared, so the wording around it may change. The return leaves the
        // other fields of a refused request unchecked.
        QVERIFY2(request.error.contains(error), qPrintable(request.error));
        return;
    }
    QCOMPARE(request.mapfile, map);
    // mapfile and the head of mapfiles have to agree. constFirst() needs a list that is not empty,
    // which an export has because one without a map is a usage error.
    if (request.mode == CommandLine::Mode::Export)
        QCOMPARE(request.mapfiles.constFirst(), map);
    QCOMPARE(request.output, output);
    QCOMPARE(request.options.scale, scale);
    QCOMPARE(request.options.rulers, rulers);
    QCOMPARE(request.options.notes, notes);
}

// True means that the arguments are to be handled without a window. That includes mistakes such as
// an unknown option, whose message has to appear on a terminal without a display as well.
void TestCommandLine::headless_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("headless");
    QTest::newRow("map") << QStringList{"m.karvelo"} << false;
    QTest::newRow("export") << QStringList{"--export", "o.png", "m.karvelo"} << true;
    QTest::newRow("export=") << QStringList{"m.karvelo", "--export=o.png"} << true;
    QTest::newRow("help") << QStringList{"-h"} << true;
    QTest::newRow("version") << QStringList{"--version"} << true;
    // After the bare -- everything is a file name, so this --export is a map to open in the
    // window.
    QTest::newRow("a map named like an option, after --") << QStringList{"--", "--export"} << false;
    // This guards against matching by prefix alone: --exporter is not --export, yet it still
    // counts as headless because it is an error to report.
    QTest::newRow("a longer option: a usage error") << QStringList{"--exporter"} << true;
    QTest::newRow("an option for the window only") << QStringList{"--rulers"} << true;
    QTest::newRow("Qt's own options")
        << QStringList{"-style", "fusion", "-reverse", "m.karvelo"} << false;
}

void TestCommandLine::headless()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, headless);
    // bytes owns the text that argv points into, so it is filled completely before the first
    // pointer is taken; a later append could move or free the buffers.
    QList<QByteArray> bytes{"karvelo"};
    for (const QString &a : arguments)
        bytes << a.toLocal8Bit();
    QVector<char *> argv;
    for (QByteArray &b : bytes)
        argv << b.data();
    // The array has no null pointer at its end, unlike the one main() receives, so argc alone
    // bounds it here.
    QCOMPARE(CommandLine::headless(argv.size(), argv.data()), headless);
}

void TestCommandLine::exports_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("png") << "out.png" << QStringList{};
    // exports() looks for the text 200 among the options to know the expected size, so another
    // scale needs a change there too.
    QTest::newRow("png at 200 %") << "double.png" << QStringList{"--scale", "200"};
    QTest::newRow("svg with rulers and notes") << "out.svg" << QStringList{"--rulers", "--notes"};
    QTest::newRow("pdf with notes") << "out.pdf" << QStringList{"--notes"};
}

// Without a display, without a platform named: the file is written, nothing
// is printed, and the settings file beside the program is left alone.
void TestCommandLine::exports()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    const QString settings = QStringLiteral(KARVELO_BINARY_DIR "/Karvelo.config");
    // Only a change in the file's existence is tested, so the result does not depend on whether
    // the program has been used from this folder before.
    const bool hadsettings = QFile::exists(settings);
    const QString output = _dir.filePath(name);
    const Run result = run(QStringList{"--export", output} + options + QStringList{_map});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QString());
    // A lower bound that rules out an empty or barely started file of any of the formats.
    QVERIFY(QFileInfo(output).size() > 100);
    QCOMPARE(QFile::exists(settings), hadsettings);
    // Only the PNG rows have a size in pixels to compare. At 200 % the expected image is 156 x
    // 108.
    if (name.endsWith(QLatin1String(".png"))) {
        // 3 x 2 cells of the built-in tiles: 78 x 54 pixels at 100 %.
        const int factor = options.contains(QStringLiteral("200")) ? 2 : 1;
        QCOMPARE(QImage(output).size(), QSize(78, 54) * factor);
    }
}

void TestCommandLine::failures_data()
{
    // failures() takes an empty text to mean that the map is not created at all, so a row cannot
    // stand for an empty map file.
    QTest::addColumn<QString>("mapcontent"); // empty: no map file at all
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing map") << QString() << "a.png" << QStringList{} << 1
                                 << "を開けませんでした";
    // The bracket is never closed, so this is not valid YAML and the map is refused while reading.
    QTest::newRow("refused map") << "map: [1, 2\n"
                                 << "b.svg" << QStringList{} << 1 << "を開けませんでした";
    // For status 2 the fragment is --export, which the usage text contains.
    QTest::newRow("unknown format")
        << QString::fromUtf8(smallmap()) << "c.jpg" << QStringList{} << 2 << "--export";
    QTest::newRow("unknown option")
        << QString::fromUtf8(smallmap()) << "d.png" << QStringList{"--sharpen"} << 2 << "--export";
    QTest::newRow("missing argument")
        << QString::fromUtf8(smallmap()) << "e.png" << QStringList{"--scale"} << 2 << "--export";
}

// Each failure says why on standard error, with the usage for a usage
// error, and leaves no file behind.
void TestCommandLine::failures()
{
    QFETCH(QString, mapcontent);
    QFETCH(QString, output);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString map = dir.filePath(QStringLiteral("m.karvelo"));
    if (!mapcontent.isEmpty())
        QVERIFY(writefile(map, mapcontent.toUtf8()));
    // Taken after the map is written, so the comparison at the end shows both a leftover output
    // and a leftover temporary file.
    const QStringList before = entries(dir.path());
    // The extra options go last on purpose: --scale has to end the line to lack its value, as a
    // map after it would be taken as the value.
    const Run result =
        run(QStringList{"--export", dir.filePath(output)} + QStringList{map} + extra);
    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    if (status == 1)
        QVERIFY2(result.err.contains(map), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(entries(dir.path()), before);
}

// A folder that cannot be written to: status 1, the file named, nothing left.
void TestCommandLine::readonlyfolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    const QString output = QDir(folder).filePath(QStringLiteral("map.png"));
    Run result;
    // An ordinary user is stopped by taking the write permission away. For root, sh receives the
    // folder as $0, mounts it onto itself and makes that mount read-only before the program
    // starts. The mount belongs to the child's namespace and goes away with it, so that branch has
    // nothing to undo.
    if (geteuid() != 0) {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        result = run({"--export", output, _map});
        // Given back before any check can return early, so that the temporary folder can be
        // removed even if the export left something inside.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    } else {
        // Permission bits do not stop root: a read-only bind mount in a mount
        // namespace of the child's own.
        result = run({"--export", output, _map}, QStringLiteral("unshare"),
                     {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("mount --bind \"$0\" \"$0\" && "
                                     "mount -o remount,bind,ro \"$0\" \"$0\" || exit 97; "
                                     "exec \"$@\""),
                      folder});
        // 97 is the script's own code for a mount that failed, kept apart from the statuses 0, 1
        // and 2 of the program. Without the mount the export would simply succeed, so the test is
        // skipped rather than failed.
        if (result.status == 97 || result.status == -1)
            QSKIP("cannot make a folder read-only as root here");
    }
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(output), qPrintable(result.err));
    QCOMPARE(entries(folder), QStringList());
}

void TestCommandLine::helpandversion()
{
    const Run help = run({"--help"});
    QCOMPARE(help.status, 0);
    QVERIFY2(help.out.contains(QStringLiteral("--export <OUTPUT>")), qPrintable(help.out));
    QVERIFY(help.out.contains(QStringLiteral("--scale <PERCENT>")));
    const Run version = run({"--version"});
    QCOMPARE(version.status, 0);
    QVERIFY2(version.out.startsWith(QStringLiteral("Karvelo ")), qPrintable(version.out));
}

// out and err are fragments to look for, and an empty one demands that the stream stays empty. So
// a usage error must print nothing on standard output, and help nothing on standard error.
void TestCommandLine::withoutdisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("scale without export") << QStringList{"--scale", "200", "m.karvelo"} << 2 << ""
                                          << "--scale";
    QTest::newRow("rulers without export") << QStringList{"--rulers", "m"} << 2 << ""
                                           << "--rulers";
    QTest::newRow("notes without export") << QStringList{"--notes", "m"} << 2 << ""
                                          << "--notes";
    QTest::newRow("unknown option") << QStringList{"--bogus", "m"} << 2 << ""
                                    << "bogus";
    QTest::newRow("unknown short option") << QStringList{"-x", "m"} << 2 << ""
                                          << "x";
    QTest::newRow("several maps to a png")
        << QStringList{"--export", "o.png", "a.karvelo", "b.karvelo"} << 2 << ""
        << "PDF";
    QTest::newRow("several maps to an svg")
        << QStringList{"--export", "o.svg", "a.karvelo", "b.karvelo", "c.karvelo"} << 2 << ""
        << "PDF";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--export <OUTPUT>"
                          << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "--export <OUTPUT>"
                        << "";
    // -platform is one of Qt's own options, which --help-all lists in addition to those of the
    // program.
    QTest::newRow("help-all") << QStringList{"--help-all"} << 0 << "-platform"
                              << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Karvelo "
                             << "";
    QTest::newRow("version, Qt's options before it")
        << QStringList{"-style", "fusion", "--version"} << 0 << "Karvelo "
        << "";
}

// Run as a user would from a terminal without a display: a usage error
// says what is wrong with the usage after it (status 2) and each help
// option prints; nothing needs a display.
void TestCommandLine::withoutdisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run result = run(arguments, QString(), {}, {}, 30000);
    QCOMPARE(result.status, status);
    if (out.isEmpty())
        QCOMPARE(result.out, QString());
    else
        QVERIFY2(result.out.contains(out), qPrintable(result.out));
    if (err.isEmpty()) {
        QCOMPARE(result.err, QString());
        return;
    }
    // The message has to begin with the program's name, as is usual for terminal tools, and name
    // the offending option or reason after it.
    QVERIFY2(result.err.startsWith(QStringLiteral("karvelo: ")) && result.err.contains(err),
             qPrintable(result.err));
    // The usage follows the reason.
    QVERIFY2(result.err.contains(QStringLiteral("--export <OUTPUT>")), qPrintable(result.err));
}

// With a platform to show a window on, --help-all still prints and ends.
void TestCommandLine::helpallwithdisplay()
{
    // The offscreen platform lets Qt create windows without a real display, so this runs on a
    // build machine too.
    const Run result =
        run({"--help-all"}, QString(), {}, {QStringLiteral("QT_QPA_PLATFORM=offscreen")}, 30000);
    QCOMPARE(result.status, 0);
    QVERIFY2(result.out.contains(QStringLiteral("--export <OUTPUT>")) &&
                 result.out.contains(QStringLiteral("-style")),
             qPrintable(result.out));
}

// Names that are not UTF-8 name the very files given: neither a neighbour
// that reads the same once each odd byte is U+FFFD, nor a new name with
// U+FFFD in it.
void TestCommandLine::namesasbytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Qt cannot name these files to remove them.
    const auto removeall = qScopeGuard([&folder] {
        // The guard is declared after dir and therefore runs before dir's destructor, also when a
        // check returns early, leaving an empty folder to remove. The entries . and .. are passed
        // to unlink() as well, which refuses folders.
        if (DIR *d = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(d))
                ::unlink((folder + entry->d_name).constData());
            ::closedir(d);
        }
    });
    // Two maps of different sizes whose names differ in a Latin-1 byte.
    QVERIFY(writebytes(folder + "\xe9.karvelo", smallmap()));
    QVERIFY(writebytes(folder + "\xe8.karvelo", bigmap(5, 5)));
    const QByteArray neighbour = "neighbour's own bytes";
    // Read as UTF-8, this name and that of the export below both become U+FFFD, t, U+FFFD. A
    // program that went through decoded names could overwrite this file, so its bytes are checked
    // afterwards.
    QVERIFY(writebytes(folder + "\xe8t\xe9.png", neighbour));

    Run result = runbytes(dir.path(), {"--export", "\xe9t\xe9.png", "\xe9.karvelo"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(readbytes(folder + "\xe8t\xe9.png"), neighbour);
    // The map of 3 x 2 cells, not its neighbour of 5 x 5.
    QImage image;
    // The image is loaded from bytes because QImage takes its file name as a QString, which cannot
    // name this file.
    QVERIFY(image.loadFromData(readbytes(folder + "\xe9t\xe9.png")));
    QCOMPARE(image.size(), QSize(78, 54));

    result = runbytes(dir.path(), {"--export", "caf\xe9.svg", "\xe9.karvelo"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(exists(folder + "caf\xe9.svg"));
    // EF BF BD is U+FFFD in UTF-8: the name that would appear if the output path were decoded and
    // encoded again.
    QVERIFY(!exists(folder + "caf\xef\xbf\xbd.svg"));

    // A failure names the file as it can be shown.
    result = runbytes(dir.path(), {"--export", "x.png", "\xe7.karvelo"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("\uFFFD.karvelo")), qPrintable(result.err));

    // So does every map of an atlas: both neighbours are read, each by its
    // own bytes, and a missing one among them fails the whole atlas.
    result = runbytes(dir.path(), {"--export", "atlas\xe9.pdf", "\xe9.karvelo", "\xe8.karvelo"});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY(exists(folder + "atlas\xe9.pdf"));
    QVERIFY(!exists(folder + "atlas\xef\xbf\xbd.pdf"));
    result = runbytes(dir.path(), {"--export", "other.pdf", "\xe9.karvelo", "\xe7.karvelo"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("\uFFFD.karvelo")), qPrintable(result.err));
    // The first map was readable, so this shows that no atlas with only some of its floors is
    // written.
    QVERIFY(!exists(folder + "other.pdf"));
}

void TestCommandLine::outputisthemap_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("link"); // "symbolic", "hard" or none: output made a link to map
    QTest::newRow("a map saved under an export's name") << "m.svg"
                                                        << "m.svg"
                                                        << "";
    // The paths differ as text but lead to one file. The folder sub has to exist for this, since
    // the system resolves each step of the path; the test creates it.
    QTest::newRow("the same file by another path") << "m.pdf"
                                                   << "./sub/../m.pdf"
                                                   << "";
    QTest::newRow("a symbolic link to the map") << "m.karvelo"
                                                << "m.png"
                                                << "symbolic";
    // A hard link has no target to follow: both names are equal, and only the identity of the
    // file, its device and inode, shows that they are one.
    QTest::newRow("a hard link to the map") << "m.karvelo"
                                            << "m.pdf"
                                            << "hard";
}

// An output that is the map's own file is refused with the reason; the map
// (and a link to it) stays as it was.
void TestCommandLine::outputisthemap()
{
    QFETCH(QString, map);
    QFETCH(QString, output);
    QFETCH(QString, link);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString mappath = dir.filePath(map);
    const QString outputpath = dir.filePath(output);
    QVERIFY(writefile(mappath, smallmap()));
    // map is a bare name, so the link's target is relative and is resolved from the folder that
    // holds the link.
    if (link == QLatin1String("symbolic"))
        QVERIFY(QFile::link(map, outputpath));
    // QFile::link() makes symbolic links on Unix, so the hard link needs the POSIX call, which
    // returns 0 on success.
    if (link == QLatin1String("hard"))
        QCOMPARE(::link(QFile::encodeName(mappath).constData(),
                        QFile::encodeName(outputpath).constData()),
                 0);
    const QStringList before = entries(dir.path());
    const Run result = run({"--export", outputpath, mappath});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(outputpath) && result.err.contains(QStringLiteral("地図")),
             qPrintable(result.err));
    QCOMPARE(readbytes(QFile::encodeName(mappath)), smallmap());
    QCOMPARE(entries(dir.path()), before);
    // Unchanged map bytes are not enough here: an export that replaced the link with a new file
    // would leave the map intact but lose the link.
    if (link == QLatin1String("symbolic"))
        QVERIFY(QFileInfo(outputpath).isSymLink());
}

void TestCommandLine::filesizelimit_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("png") << "big.png";
    QTest::newRow("svg") << "big.svg";
    QTest::newRow("pdf") << "big.pdf";
}

// Under a file size limit (ulimit -f) an export that would pass it fails as
// on a full disk: status 1 and the reason, not the end of the program by
// SIGXFSZ; the old file stays and no temporary is left.
void TestCommandLine::filesizelimit()
{
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString map = dir.filePath(QStringLiteral("big.karvelo"));
    // Written by the test itself, which the limit does not touch: ulimit acts in the child's shell
    // and passes through exec to the program alone.
    QVERIFY(writefile(map, bigmap(60, 60)));
    const QString path = dir.filePath(output);
    const QByteArray old = "the old file";
    QVERIFY(writefile(path, old));
    const QStringList before = entries(dir.path());
    // 16 blocks of 1 KiB: the map's PNG, SVG and PDF are all larger.
    const Run result = run({"--export", path, map}, QStringLiteral("bash"),
                           {QStringLiteral("-c"), QStringLiteral("ulimit -f 16 && exec \"$@\""),
                            QStringLiteral("bash")});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(path), qPrintable(result.err));
    // The output must not be truncated before the new content is complete, or the old bytes would
    // be gone by the time the limit is hit.
    QCOMPARE(readbytes(QFile::encodeName(path)), old);
    QCOMPARE(entries(dir.path()), before);
}

// Creates a QCoreApplication rather than a GUI one, so the test itself needs no display either.
// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
