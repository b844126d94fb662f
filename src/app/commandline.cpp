/*
 * Turns the program's arguments into a Request and carries out the requests that open no window:
 * help, version, usage errors and exports. The raw arguments are decoded, stripped of Qt's own
 * options and checked by parse(), which opens no map; run() then acts on the Request, hands its
 * text back through out or err and returns the exit code. headless() and chooseplatform() work on
 * argc and argv, because the platform has to be settled before the application object is made. The
 * option objects are shared: Parser registers them and parse() asks for them by the same objects.
 */
#include "commandline.h"

#include "atlaswriter.h"
#include "filename.h"
#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstring>

namespace {

const QCommandLineOption
    exportoption(QStringLiteral("export"),
                 QStringLiteral("MAP を OUTPUT に書き出して終わります。"
                                "形式は拡張子 (.png, .svg, .pdf) で決まります。"
                                "PDF には複数の MAP をダンジョンの階として、"
                                "指定した順に目次付きで書き出せます。"),
                 QStringLiteral("OUTPUT"));
const QCommandLineOption scaleoption(QStringLiteral("scale"),
                                     QStringLiteral("倍率 (%1〜%2 %、既定 100)。")
                                         .arg(ExportOptions::minscale)
                                         .arg(ExportOptions::maxscale),
                                     QStringLiteral("PERCENT"));
const QCommandLineOption rulersoption(QStringLiteral("rulers"),
                                      QStringLiteral("上と左に座標を表示します。"));
const QCommandLineOption notesoption(QStringLiteral("notes"),
                                     QStringLiteral("メモ一覧を付けます。"));

// A parser of the whole command line; help and version are ours to print.
struct Parser
{
    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Karvelo: 方眼のダンジョンマップのエディタ。"));
        help = parser.addHelpOption();
        version = parser.addVersionOption();
        parser.addOption(exportoption);
        parser.addOption(scaleoption);
        parser.addOption(rulersoption);
        parser.addOption(notesoption);
        parser.addPositionalArgument(
            QStringLiteral("MAP"),
            QStringLiteral("地図ファイル (.karvelo)。PDF への書き出しには複数指定できます"),
            QStringLiteral("[MAP...]"));
    }
    QCommandLineParser parser;
    // Placeholders, since QCommandLineOption has no default constructor: the constructor above
    // replaces both with the options Qt registers, which may carry further names.
    QCommandLineOption help{QStringLiteral("help")};
    QCommandLineOption version{QStringLiteral("version")};
};

// The options Qt's application objects take out of the arguments for the
// window, with whether each takes a value, and what they do (--help-all).
struct QtOption
{
    // Without dashes, as qtoption() compares it after stripping them.
    const char *name;
    // Decides whether withoutqtoptions() drops the following argument too. A wrong value here
    // would leave a stray word as a map name, or swallow a real one.
    bool value;
    const char *help;
};
const QtOption qtoptions[] = {
    {"platform", true, "表示に使うプラットフォームプラグイン (xcb, wayland, offscreen など)"},
    {"platformpluginpath", true, "プラットフォームプラグインを探すフォルダ"},
    {"platformtheme", true, "プラットフォームのテーマ"},
    {"plugin", true, "追加で読み込む入力プラグイン"},
    {"qwindowgeometry", true, "最初のウィンドウの位置と大きさ (X11 の -geometry の形)"},
    {"qwindowtitle", true, "最初のウィンドウのタイトル"},
    {"qwindowicon", true, "ウィンドウのアイコン"},
    {"reverse", false, "右から左のレイアウトにします"},
    {"session", true, "復元するセッション"},
    {"display", true, "X11 のディスプレイ"},
    {"name", true, "X11 のアプリケーション名"},
    {"geometry", true, "-qwindowgeometry と同じ (X11)"},
    {"title", true, "-qwindowtitle と同じ (X11)"},
    {"icon", true, "-qwindowicon と同じ (X11)"},
    {"sync", false, "X11 と同期して動きます (デバッグ用)"},
    {"style", true, "ウィジェットのスタイル (Fusion など)"},
    {"stylesheet", true, "スタイルシートのファイル"},
    {"widgetcount", false, "終わるときに残ったウィジェットの数を表示します"},
    {"testability", false, "テスト用のプラグインを読み込みます"},
    {"nograb", false, "マウスとキーボードを占有しません"},
    {"dograb", false, "-nograb を打ち消します"},
};

// The Qt option named by argument (one or two dashes, a value after "="
// allowed), or none.
const QtOption *qtoption(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // Without "=", indexOf() gives -1 and left(-1) keeps the whole name. "--style=Fusion" becomes
    // "style=Fusion", then "style"; "-reverse" becomes "reverse".
    name = name.left(name.indexOf(QLatin1Char('=')));
    for (const QtOption &option : qtoptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// Several maps to one PDF, each a floor named after its file.
int runatlas(const CommandLine::Request &request, QString *err)
{
    QVector<AtlasWriter::Floor> floors;
    // The floors keep the order of the command line, which is the order the help text promises.
    for (const QString &path : request.mapfiles)
        floors.append({FileName::display(QFileInfo(path).completeBaseName()), path, {}});
    const MapImages images(false);
    QString error;
    if (!AtlasWriter::write(floors, images, request.output, request.options, &error)) {
        *err = error + QLatin1Char('\n');
        return CommandLine::Failure;
    }
    return CommandLine::Success;
}

// Starts from a fresh Request, so nothing parse() had gathered before the error reaches run().
CommandLine::Request usageerror(const QString &error)
{
    CommandLine::Request request;
    request.mode = CommandLine::Mode::UsageError;
    request.error = error;
    return request;
}

} // namespace

// Needed because the parser refuses options it doesn't know, and Qt's are not registered with it.
// {karvelo, -style, Fusion, a.karvelo} becomes {karvelo, a.karvelo}; with -style=Fusion only that
// one argument is dropped.
QStringList CommandLine::withoutqtoptions(const QStringList &arguments)
{
    QStringList left;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            // What follows "--" is positional even if it looks like a Qt option. The "--" itself
            // stays, so that the parser sees the same boundary.
            left += arguments.mid(i);
            break;
        }
        // Argument 0 is the program's name, which the parser expects in front, so it is kept
        // whatever it looks like.
        const QtOption *option = i > 0 ? qtoption(argument) : nullptr;
        if (!option) {
            left += argument;
            continue;
        }
        // Qt takes the value that follows, if any.
        if (option->value && !argument.contains(QLatin1Char('=')) && i + 1 < arguments.size())
            ++i;
    }
    return left;
}

CommandLine::Request CommandLine::parse(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments += FileName::decode(QByteArray(argv[i]));
    return parse(withoutqtoptions(arguments));
}

// True for usage errors as well as for help, version and export: each of them ends without a
// window.
bool CommandLine::headless(int argc, char **argv)
{
    return parse(argc, argv).mode != Mode::Window;
}

// Call before the application object is made, as that is when Qt reads the variable. The mode
// isn't checked here: the caller asks headless() first, or a window would open offscreen, where
// nobody sees it.
void CommandLine::chooseplatform(int argc, char **argv)
{
    // A platform chosen by the user, here or by the option below, wins over the offscreen default.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform"))
            return;
    // Nothing is shown, so nothing needs a screen: the same on a desktop,
    // over ssh and in a build job, with the same fonts and resolution.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString CommandLine::usage()
{
    Parser p;
    return p.parser.helpText();
}

QString CommandLine::usageall()
{
    QString text =
        usage() + QStringLiteral("\nQt のオプション (ウィンドウを開くときに使えます):\n");
    for (const QtOption &option : qtoptions) {
        // Padded to 28 columns so that the descriptions line up: the longest entry, "
        // -platformpluginpath <値>", takes 25. A longer name would not be cut, only push its
        // description to the right.
        const QString name = QStringLiteral("  -%1%2").arg(
            QLatin1String(option.name), option.value ? QStringLiteral(" <値>") : QString());
        text += name.leftJustified(28) + QLatin1Char(' ') + QString::fromUtf8(option.help) +
                QLatin1Char('\n');
    }
    return text;
}

// The order of the checks decides which request wins: a line that doesn't parse is an error even
// with --help in it, then come help, help-all and version, and only then the export options. So
// --version with --export prints the version and writes nothing.
CommandLine::Request CommandLine::parse(const QStringList &arguments)
{
    Parser p;
    QCommandLineParser &parser = p.parser;
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usageerror(QStringLiteral("知らないオプションです: %1")
                                  .arg(unknown.join(QLatin1String(", "))));
        // Errors other than unknown names, such as --export as the last argument with no value
        // after it.
        return usageerror(parser.errorText());
    }
    Request request;
    if (parser.isSet(p.help)) {
        request.mode = Mode::Help;
        return request;
    }
    // Asked for by name: addHelpOption() registers it along with help but returns only the help
    // option.
    if (parser.isSet(QStringLiteral("help-all"))) {
        request.mode = Mode::HelpAll;
        return request;
    }
    if (parser.isSet(p.version)) {
        request.mode = Mode::Version;
        return request;
    }
    const QStringList positional = parser.positionalArguments();
    if (!parser.isSet(exportoption)) {
        // Without --export these would have no effect, so they are refused rather than dropped
        // silently.
        for (const auto &option : {scaleoption, rulersoption, notesoption})
            if (parser.isSet(option))
                return usageerror(QStringLiteral("--%1 は --export といっしょに使います")
                                      .arg(option.names().constFirst()));
        // Further arguments are ignored, as they always were.
        request.mapfile = positional.value(0);
        // The mode stays at the Request's default, and mapfile is empty when no map was named.
        return request;
    }

    request.mode = Mode::Export;
    request.output = parser.value(exportoption);
    // Reached by "--export=" or an empty argument, which the parser accepts as a value.
    if (request.output.isEmpty())
        return usageerror(QStringLiteral("--export に書き出すファイルを指定してください"));
    if (MapExporter::formatof(request.output) == MapExporter::Format::Unknown)
        return usageerror(QStringLiteral("「%1」の形式がわかりません。拡張子を .png、.svg、.pdf "
                                         "のどれかにしてください")
                              .arg(request.output));
    if (positional.isEmpty())
        return usageerror(QStringLiteral("書き出す地図ファイルを指定してください"));
    if (positional.size() > 1 && MapExporter::formatof(request.output) != MapExporter::Format::Pdf)
        return usageerror(QStringLiteral("複数の地図は PDF にだけ書き出せます。PNG と SVG には"
                                         "地図ファイルを一つだけ指定してください"));
    // Both are filled: run() loads mapfile for a single map and goes by mapfiles when there are
    // several.
    request.mapfile = positional.constFirst();
    request.mapfiles = positional;
    if (parser.isSet(scaleoption)) {
        bool ok = false;
        const int scale = parser.value(scaleoption).toInt(&ok);
        // Both limits are allowed. toInt() takes the whole text or fails, so "150%" and "12.5" are
        // refused, not cut to a number.
        if (!ok || scale < ExportOptions::minscale || scale > ExportOptions::maxscale)
            return usageerror(QStringLiteral("倍率は %1 から %2 までの整数で指定してください: %3")
                                  .arg(ExportOptions::minscale)
                                  .arg(ExportOptions::maxscale)
                                  .arg(parser.value(scaleoption)));
        request.options.scale = scale;
    }
    request.options.rulers = parser.isSet(rulersoption);
    request.options.notes = parser.isSet(notesoption);
    return request;
}

int CommandLine::run(const Request &request, QString *out, QString *err)
{
    switch (request.mode) {
    case Mode::Help:
        *out = usage();
        return Success;
    case Mode::HelpAll:
        *out = usageall();
        return Success;
    case Mode::Version:
        *out = QStringLiteral("Karvelo %1\n").arg(projectversion);
        return Success;
    case Mode::UsageError:
        *err = QStringLiteral("karvelo: %1\n\n%2").arg(request.error, usage());
        return Usage;
    // Nothing to do here: opening the window is left to the caller.
    case Mode::Window:
        return Success;
    case Mode::Export:
        break;
    }
    // A single map goes through MapExporter even for a PDF; parse() has made sure that several
    // maps mean a PDF.
    if (request.mapfiles.size() > 1)
        return runatlas(request, err);
    // Only a holder for load() to fill; its size of one cell doesn't matter.
    MapEngine map(1, 1, 1, -1, 0, 0);
    QString error;
    if (!map.load(request.mapfile, &error)) {
        *err = QStringLiteral("%1 を開けませんでした。\n%2\n")
                   .arg(FileName::display(request.mapfile), error);
        return Failure;
    }

    // The tiles beside the program, or the built-in ones; no menu texts.
    const MapImages images(false);
    if (!MapExporter::write(map, images, request.output, MapExporter::formatof(request.output),
                            request.options, &error)) {
        *err = error + QLatin1Char('\n');
        return Failure;
    }
    return Success;
}
