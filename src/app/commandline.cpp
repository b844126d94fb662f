#include "commandline.h"

#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

namespace {

const QCommandLineOption
    exportoption(QStringLiteral("export"),
                 QStringLiteral("MAP を OUTPUT に書き出して終わります。"
                                "形式は拡張子 (.png, .svg, .pdf) で決まります。"),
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
        parser.addPositionalArgument(QStringLiteral("MAP"),
                                     QStringLiteral("地図ファイル (.karvelo)"),
                                     QStringLiteral("[MAP]"));
    }
    QCommandLineParser parser;
    QCommandLineOption help{QStringLiteral("help")};
    QCommandLineOption version{QStringLiteral("version")};
};

CommandLine::Request usageerror(const QString &error)
{
    CommandLine::Request request;
    request.mode = CommandLine::Mode::UsageError;
    request.error = error;
    return request;
}

} // namespace

bool CommandLine::headless(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--"))
            break;
        for (const char *option : {"--export", "-export", "--help", "-help", "-h", "-?",
                                   "--version", "-version", "-v"}) {
            const size_t n = std::strlen(option);
            if (!std::strncmp(a, option, n) && (a[n] == '\0' || a[n] == '='))
                return true;
        }
    }
    return false;
}

void CommandLine::chooseplatform(int argc, char **argv)
{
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

CommandLine::Request CommandLine::parse(const QStringList &arguments)
{
    Parser p;
    QCommandLineParser &parser = p.parser;
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return usageerror(QStringLiteral("知らないオプションです: %1")
                                  .arg(unknown.join(QLatin1String(", "))));
        return usageerror(parser.errorText());
    }
    Request request;
    if (parser.isSet(p.help)) {
        request.mode = Mode::Help;
        return request;
    }
    if (parser.isSet(p.version)) {
        request.mode = Mode::Version;
        return request;
    }
    const QStringList positional = parser.positionalArguments();
    if (!parser.isSet(exportoption)) {
        for (const auto &option : {scaleoption, rulersoption, notesoption})
            if (parser.isSet(option))
                return usageerror(QStringLiteral("--%1 は --export といっしょに使います")
                                      .arg(option.names().constFirst()));
        // Further arguments are ignored, as they always were.
        request.mapfile = positional.value(0);
        return request;
    }

    request.mode = Mode::Export;
    request.output = parser.value(exportoption);
    if (request.output.isEmpty())
        return usageerror(QStringLiteral("--export に書き出すファイルを指定してください"));
    if (MapExporter::formatof(request.output) == MapExporter::Format::Unknown)
        return usageerror(QStringLiteral("「%1」の形式がわかりません。拡張子を .png、.svg、.pdf "
                                         "のどれかにしてください")
                              .arg(request.output));
    if (positional.size() != 1)
        return usageerror(positional.isEmpty()
                              ? QStringLiteral("書き出す地図ファイルを指定してください")
                              : QStringLiteral("地図ファイルは一つだけ指定してください"));
    request.mapfile = positional.constFirst();
    if (parser.isSet(scaleoption)) {
        bool ok = false;
        const int scale = parser.value(scaleoption).toInt(&ok);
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
    case Mode::Version:
        *out = QStringLiteral("Karvelo %1\n").arg(projectversion);
        return Success;
    case Mode::UsageError:
        *err = QStringLiteral("karvelo: %1\n\n%2").arg(request.error, usage());
        return Usage;
    case Mode::Window:
        return Success;
    case Mode::Export:
        break;
    }
    MapEngine map(1, 1, 1, -1, 0, 0);
    QString error;
    if (!map.load(request.mapfile, &error)) {
        *err = QStringLiteral("%1 を開けませんでした。\n%2\n").arg(request.mapfile, error);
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
