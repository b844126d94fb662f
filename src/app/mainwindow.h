#pragma once

#include "documentcommands.h"
#include "exportcommands.h"
#include "settings.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QString>

class Dungeon;
class FindCommands;
class Floor;
class FloorCommands;
class FloorList;
class QDockWidget;
class MainFrame;
class MapFrame;
class QAction;
class QCloseEvent;
class QLabel;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QMenu;
class QStatusBar;
class UpdateCheck;

// The top-level window: the menu bar, the title, the close handling and the
// editing panel as central widget. It wires the menus to the commands.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // mapfile: a map document to open at start-up; none when empty.
    explicit MainWindow(const QString &mapfile = QString());

    // Window title for a map file: its display name and " - Karvelo", with
    // the modified marker after the name while there are unsaved changes.
    void setTitle(const QString &filename);
    // Display name of a map file (see DocumentCommands::getfilename).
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
    // Offers the recovery copies left by editors that crashed; once the
    // window is shown at start-up.
    void offerrecovery();
    DocumentCommands *document() const { return _document; }
    // The open dungeon and the floor shown.
    Dungeon *dungeon() const { return _dungeon; }
    Floor *floor() const;

    FloorCommands *floors() const { return _floors; }
    // The floor panel: a dock on the left listing the dungeon's floors.
    QDockWidget *floordock = nullptr;
    FloorList *floorlist = nullptr;

    QAction *undoact = nullptr;
    QAction *redoact = nullptr;
    MainFrame *mainframe = nullptr;
    QStatusBar *statusbar = nullptr;
    // The zoom in use, in the status bar: "150%".
    QLabel *zoomlabel = nullptr;

public slots:
    bool new_triggered();
    void open_triggered();
    bool save_triggered();
    bool saveas_triggered();
    bool saveall_triggered();
    void exit_triggered();
    void export_triggered();
    void exportdungeon_triggered();
    void print_triggered();
    void printpreview_triggered();
    void undo_triggered();
    void redo_triggered();
    void find_triggered();
    void findnext_triggered();
    void findprevious_triggered();
    void setmapsize_triggered();
    void setorigine_triggered();
    void togglewallmenustring_triggered();
    void zoomin_triggered();
    void zoomout_triggered();
    void actualsize_triggered();
    void fittowindow_triggered();
    void showzoom(int percent);
    void tutorial_triggered();
    void project_triggered();
    void about_triggered();
    void updateundostate(bool canundo, bool canredo);
    // The document's display name and clean state, as the commands report them.
    void showdisplayname(const QString &displayname);
    void showclean(bool clean);
    // Puts path first in the recent files (at most maxrecentfiles, absolute
    // paths, each once).
    void addrecentfile(const QString &path);
    void clearrecentfiles_triggered();

public:
    static constexpr int maxrecentfiles = Settings::maxrecentfiles;
    // The menu of recent files, rebuilt from the settings each time it opens.
    QMenu *recentmenu = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    // A .karvelo file dropped on the window is opened, after the prompt.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Another floor is shown: the panel, Undo and Redo follow it.
    void floorshown(Floor *floor);
    // The フロア menu and the floor panel, with the docks' state of the last run.
    void addfloors();
    // The docks' places and shown state as the last run left them.
    void restoredocks();
    void setmenu();
    void addregionactions();
    void fillrecentmenu();
    // The first local .karvelo file among the dropped URLs; empty when none.
    static QString droppedmap(const QMimeData *data);
    MapFrame *canvas() const;
    template <typename Slot>
    QAction *addaction(QMenu *menu, const char *name, const QString &text, Slot slot,
                       QKeySequence::StandardKey key = QKeySequence::UnknownKey);

    Dungeon *_dungeon = nullptr;
    DocumentCommands *_document = nullptr;
    FindCommands *_find = nullptr;
    // Null when the settings turned the lookup off.
    UpdateCheck *_updatecheck = nullptr;
    FloorCommands *_floors = nullptr;
    ExportCommands _export{this};
};
