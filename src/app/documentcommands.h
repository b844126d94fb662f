#pragma once

#include "recoveryoffer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AutoSave;
class Dungeon;
class Floor;
class MapEngine;
class QWidget;

// New, Open, Save, Save As, Undo and Redo, and the unsaved-changes prompt
// that guards New, Open and closing. They work on the current floor of the
// dungeon (its map holds the file name, its history's clean flag is the only
// record of unsaved changes). They know no window: they report the current
// floor's display name and clean state by signals, and the window shows
// them. Commands the user can refuse return true when they went through.
class DocumentCommands : public QObject
{
    Q_OBJECT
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

    // dialogparent: the window the prompts and messages belong to.
    DocumentCommands(Dungeon *dungeon, QWidget *dialogparent, QObject *parent = nullptr);

    Dungeon *dungeon() const { return _dungeon; }
    // The floor shown; null only while a dungeon is being replaced.
    Floor *floor() const;

    // Display name of a map file: the last path component without its last
    // extension (leading dots start no extension); "無題" when there is none.
    static QString getfilename(const QString &filename);

    // True when no floor has unsaved changes or the user saved or discarded
    // them: one question listing every such floor.
    bool confirmdiscarding();
    bool new_triggered();
    // A new 20 x 20 map without a file and a fresh history; no prompt.
    void new_();
    void open_triggered();
    // Opens the map at path after the unsaved-changes prompt (recent files,
    // a file dropped on the window); false when the prompt or the load stopped
    // it. A floor of the open dungeon is shown instead: nothing to discard.
    bool openasked(const QString &path);
    // Opens the dungeon of the map file at path, showing that floor. A file
    // that cannot be read or is no map document is reported and changes
    // nothing (false).
    bool open(const QString &path);
    bool save_triggered();
    bool saveas_triggered();
    // Saves every floor with unsaved changes, each as 上書き保存 would; stops
    // at the first that is not saved (false).
    bool saveall_triggered();
    // Writes the document to path and marks it clean; a failed write is
    // reported and leaves the document, its file name and the file as they
    // were. Over the map's own file changed by someone else, asks first.
    bool save(const QString &path);
    bool save(Floor &floor, const QString &path);
    void undo_triggered();
    void redo_triggered();

    // The program closes: the recovery copies go, after any write under way.
    void closing();
    // At start-up: offers the recovery copies left by editors that no longer
    // run, newest first, one question per dungeon, until one is restored (see
    // RecoveryOffer); restoring puts each floor's changes back into that floor.
    // The copies that cannot be read are set aside under another name and
    // reported in one message.
    void offerrecovery();
    AutoSave *autosave() const { return _autosave; }

signals:
    // The document's display name changed (New, Open, a save under a name).
    void titlechanged(const QString &displayname);
    // The history became clean (a save, New, Open) or not (an edit, Undo, Redo).
    void cleanchanged(bool clean);
    // A map file was opened or written: the recent files take it.
    void fileused(const QString &path);

private:
    // Shows the floor of the open dungeon at path, when it is one.
    bool showfloor(const QString &path);
    // The floor shown changed: its name, clean state and history are told.
    void floorshown(Floor *floor);
    // Before a save over the map's own file: when the file holds something
    // else than this editor read or wrote last, asks whether to overwrite it.
    bool confirmoverwrite(const MapEngine &map, const QString &path);
    void historychanged();
    void reportclean();
    void reporttitle();
    // The directory of the current file; empty for a map without one.
    QString startdirectory() const;
    QString askfile(bool save) const;

    Dungeon *_dungeon;
    QWidget *_dialogparent;
    // Opens the dungeon of the copies chosen, the first one's floor shown,
    // and puts each copy's map in its floor as unsaved changes; the copies
    // become this editor's own.
    void restore(std::vector<RecoveryOffer::Restored> copies);
    void autosavefailed(const QString &message);

    AutoSave *_autosave;
    // The clean state last reported; the history's commit emits nothing, so
    // it is compared after every command and every change of the history.
    bool _reportedclean = true;
};
