#pragma once

#include "exportoptions.h"

#include <QString>
#include <QStringList>

// The program's command line: a map to open in the window, or an export
// that writes a file and ends without a window:
//
//   karvelo [MAP]
//   karvelo --export OUTPUT [--scale PERCENT] [--rulers] [--notes] MAP...
//
// Several maps go to one PDF, in the order given, as the floors of a dungeon;
//
// plus --help, --help-all and --version. Qt's own options (-style, -platform,
// ...) are for the window and are passed on to it.
class CommandLine
{
public:
    enum class Mode
    {
        Window,
        Export,
        Help,
        HelpAll,
        Version,
        UsageError
    };
    // Exit statuses of a run without a window.
    enum Status
    {
        Success = 0,
        Failure = 1,
        Usage = 2
    };

    struct Request
    {
        Mode mode = Mode::Window;
        QString mapfile;      // empty: none; the first of mapfiles for an export
        QStringList mapfiles; // an export's maps, in the order given
        QString output;
        ExportOptions options;
        QString error; // what is wrong with a command line of mode UsageError
    };

    // Reads the raw arguments, before any Qt application object exists:
    // whether a window is needed decides which application object is made,
    // and a usage error or the help must not need a display. Each argument
    // is taken as the bytes given, so a file name that is not UTF-8 names
    // the very file the user meant. Qt's own options are left out.
    static Request parse(int argc, char **argv);
    // Whether the raw arguments ask for a run without a window (an export,
    // the help, the version or a usage error).
    static bool headless(int argc, char **argv);
    // For a run without a window: the offscreen platform, unless the
    // environment or the arguments name one, so that no display is needed.
    static void chooseplatform(int argc, char **argv);

    // Reads the arguments (program name first) as the application object
    // left them, Qt's own options taken out.
    static Request parse(const QStringList &arguments);
    // The usage text printed by --help and after a usage error.
    static QString usage();
    // The usage with the options Qt takes for the window (--help-all).
    static QString usageall();
    // The arguments without the options Qt takes for itself (and their
    // values), as QApplication would leave them.
    static QStringList withoutqtoptions(const QStringList &arguments);

    // Runs a request of any mode but Window: writes what it has to say to
    // out (help, version) or err (errors, usage) and returns the exit status.
    static int run(const Request &request, QString *out, QString *err);
};
