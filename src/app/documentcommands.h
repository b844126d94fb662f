#pragma once

#include <QString>

#include <functional>

class MainWindow;
class QWidget;

// New, Open, Save, Save As, Undo and Redo of the one open document, and the
// unsaved-changes prompt that guards New, Open and closing. They work on the
// current map (which holds the file name), the undo history (whose clean flag
// is the only record of unsaved changes) and the window's title and canvas.
// Commands the user can refuse return true when they went through.
class DocumentCommands
{
public:
    // The arguments of QFileDialog::getOpenFileName (save false) or
    // getSaveFileName (save true).
    struct FileDialogRequest
    {
        bool save = false;
        QWidget *parent = nullptr;
        QString caption;
        QString directory;
        QString filter;
        QString selectedfilter;
        // Added by the save dialog to a name typed without an extension.
        QString defaultsuffix;
    };
    using FileDialog = std::function<QString(const FileDialogRequest &)>;
    // Asks for a file; an empty answer means the user cancelled. Tests put
    // their own function here to run the commands without a native dialog.
    static FileDialog filedialog;
    // The default: QFileDialog's static function to open; to save, a
    // QFileDialog that adds the default suffix before it asks about
    // overwriting.
    static QString runfiledialog(const FileDialogRequest &request);

    // The filters both file dialogs offer, and the one selected at first.
    static const QString filefilter;
    static const QString selectedfilter;
    // The map document's extension, without its dot.
    static const QString defaultsuffix;
    // path with ".karvelo" added when its file name has no extension; a name
    // with one is kept as typed.
    static QString withdefaultsuffix(const QString &path);

    explicit DocumentCommands(MainWindow *window);

    // True when the history is clean or the user saved or discarded the changes.
    bool confirmdiscarding();
    bool new_triggered();
    // A new 20 x 20 map without a file and a fresh history; no prompt.
    void new_();
    void open_triggered();
    // Loads the map file at path into the current map. A file that cannot be
    // read or is no map document is reported and changes nothing (false).
    bool open(const QString &path);
    bool save_triggered();
    bool saveas_triggered();
    // Writes the document to path and marks it clean; a failed write is
    // reported and leaves the document, its file name and the file as they were.
    bool save(const QString &path);
    void undo_triggered();
    void redo_triggered();

private:
    // The directory of the current file; empty for a map without one.
    QString startdirectory() const;
    QString askfile(bool save) const;
    void repaint();

    MainWindow *_window;
};
