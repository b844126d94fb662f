#pragma once

#include "documentcommands.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QString>

class MainFrame;
class MapFrame;
class QAction;
class QCloseEvent;
class QMenu;
class QStatusBar;

// The top-level window: the menu bar, the title, the close handling and the
// editing panel as central widget. It wires the menus to the commands.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // mapfile: a map document to open at start-up; none when empty.
    explicit MainWindow(const QString &mapfile = QString());

    // Window title for a map file: its display name and " - Karvelo".
    void setTitle(const QString &filename);
    // Display name of a map file: the last path component without its last
    // extension (leading dots start no extension); "無題" when there is none.
    static QString getfilename(const QString &filename);

    // Makes a new 20 x 20 map and starts its history; no prompt.
    void new_();
    // Loads the map file at path into the current map; a file that cannot be
    // read is reported and changes nothing (false).
    bool open(const QString &path);
    // Writes the document to path; false (reported) when the write failed.
    bool save(const QString &path);
    // Asks about unsaved changes; true when the caller may discard them.
    bool confirmdiscarding();
    // True when the program may end; the settings are written then.
    bool exit();

    QAction *undoact = nullptr;
    QAction *redoact = nullptr;
    MainFrame *mainframe = nullptr;
    QStatusBar *statusbar = nullptr;

public slots:
    bool new_triggered();
    void open_triggered();
    bool save_triggered();
    bool saveas_triggered();
    void exit_triggered();
    void undo_triggered();
    void redo_triggered();
    void setmapsize_triggered();
    void setorigine_triggered();
    void togglewallmenustring_triggered();
    void tutorial_triggered();
    void project_triggered();
    void about_triggered();
    void updateundostate(bool canundo, bool canredo);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setmenu();
    MapFrame *canvas() const;
    template <typename Slot>
    QAction *addaction(QMenu *menu, const char *name, const QString &text, Slot slot,
                       QKeySequence::StandardKey key = QKeySequence::UnknownKey);

    DocumentCommands _document{this};
};
