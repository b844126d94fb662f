#pragma once

#include "exportoptions.h"

#include <QString>

#include <functional>

class MainWindow;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Export to PNG, SVG or PDF, printing and the print preview of the current
// map. Each asks for its options first (remembered in the settings); the
// export then asks for the file, the print for the printer.
class ExportCommands
{
public:
    // Asks where to export: returns the path (empty when cancelled) and sets
    // *filter to the filter chosen. Tests put their own function here.
    using FileDialog =
        std::function<QString(QWidget *parent, const QString &directory, QString *filter)>;
    static FileDialog filedialog;
    static QString runfiledialog(QWidget *parent, const QString &directory, QString *filter);
    // Asks where to write the whole dungeon (a PDF), as filedialog does.
    static FileDialog atlasfiledialog;
    static QString runatlasfiledialog(QWidget *parent, const QString &directory, QString *filter);

    // "PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"
    static const QString filters;
    // The path as typed when its extension names a format; otherwise the
    // path with the extension of the chosen filter (PNG when none).
    static QString withformat(const QString &path, const QString &filter);

    // How long an export or a print runs before its progress dialog shows
    // (milliseconds); tests shorten it.
    static int progressdelay;

    explicit ExportCommands(MainWindow *window);

    void export_triggered();
    // Writes the current map to path; a failure is shown in a warning that
    // names the file and the reason (false).
    bool exportto(const QString &path, const ExportOptions &options);
    // Every floor of the dungeon, in the floor panel's order, to one PDF.
    void exportdungeon_triggered();
    // Writes the dungeon's floors to the PDF at path: a floor with unsaved
    // changes as the window has it, the others read from their files (the
    // open floors stay untouched). A failure is shown in a warning that
    // names the file and the reason (false).
    bool exportdungeonto(const QString &path, const ExportOptions &options);
    void print_triggered();
    void printpreview_triggered();

private:
    // Runs the options dialog; false when cancelled.
    bool askoptions(bool print, ExportOptions *options, bool *fittopage);
    // The options asked and the printer named after the map; false when cancelled.
    bool prepareprint(ExportOptions *options, bool *fittopage, QPrinter &printer);
    // Prints with a progress dialog over parent; false when the device
    // failed or the user stopped it (*cancelled).
    bool print(const ExportOptions &options, bool fittopage, QPagedPaintDevice &device,
               QWidget *parent, bool *cancelled);
    // Why the print cannot be made so, shown in a warning (false); true when it can.
    bool allowed(const ExportOptions &options, bool fittopage, const QPagedPaintDevice &device,
                 QWidget *parent);

    MainWindow *_window;
};
