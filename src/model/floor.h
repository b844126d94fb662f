#pragma once

#include <QObject>
#include <QString>

#include <memory>

class MapEngine;
class UndoManager;

// One floor of a dungeon: a map file with everything the editor holds for it
// (the map, which carries its file name and the stamp of what the file held;
// its Undo history, whose clean flag says whether it has unsaved changes).
// Several live at once, one per floor; the autosave keeps each changed
// floor's recovery copy, named after the floor's file.
//
// A floor listed but not read yet holds only its file name: the dungeon reads
// a floor the first time it is shown. Every change of the map goes through
// the floor (record, undo, redo, load, replace), which tells the widgets
// showing it by its signals.
class Floor : public QObject
{
    Q_OBJECT
public:
    // A floor of the map file at path, not read yet.
    explicit Floor(const QString &path, QObject *parent = nullptr);
    // A floor holding map, read, with a fresh history: clean.
    explicit Floor(std::unique_ptr<MapEngine> map, QObject *parent = nullptr);
    ~Floor() override;

    bool isread() const { return bool(_map); }
    // Reads the floor's file when it is not read yet. A file that cannot be
    // read leaves the floor unread; error (Japanese, for the user) says why.
    bool read(QString *error = nullptr);
    // Lets go of the map and its history (read again when next shown); only
    // a floor without unsaved changes can be let go. Whether it was.
    bool release();

    // The map and its history; null until read.
    MapEngine *map() const { return _map.get(); }
    UndoManager *history() const { return _history.get(); }
    // The floor's file; empty for an untitled map.
    QString filename() const;
    // No unsaved changes (an unread floor has none).
    bool clean() const;

    // The map was edited: takes its snapshot into the history and tells the
    // widgets. Every edit ends with it.
    void record();
    // Steps the history back or forward and reloads the map from it. When
    // nothing can be undone or redone, changes nothing (true). A snapshot the
    // map cannot take back leaves the map and the history as they were:
    // false, error says why.
    bool undo(QString *error = nullptr);
    bool redo(QString *error = nullptr);
    // Reads the map file at path into this floor: a fresh history, clean. A
    // file that cannot be read changes nothing (false, error says why).
    bool load(const QString &path, QString *error = nullptr);
    // Writes the map to path, which becomes its file, and marks it clean; a
    // failed write changes nothing (false, error says why).
    bool save(const QString &path, QString *error = nullptr);
    // Puts map in place of the floor's map with a fresh history: clean.
    void replace(std::unique_ptr<MapEngine> map);
    // The map holds changes no file has (a restored recovery copy).
    void markunsaved();
    // The file was renamed or moved outside the editor: the floor follows.
    void setfilename(const QString &path);

signals:
    // The map's content changed (an edit, Undo, Redo, a load): repaint.
    void contentchanged();
    // The map was put in place whole (a load, New, a restore): the widgets
    // take its size and place their cursor afresh. contentchanged follows.
    void replaced();
    // The floor gained or lost its unsaved changes.
    void cleanchanged(bool clean);
    // What Undo and Redo can do now.
    void historychanged(bool canundo, bool canredo);
    // The floor's file name changed (a save under another name, a rename).
    void filenamechanged(const QString &path);

private:
    // Starts the history from the map as it is, or from the file's own bytes
    // when they are the writer's text to the letter.
    void starthistory(const QByteArray &writertext = QByteArray());
    // Emits cleanchanged when the clean state differs from the last one told.
    void reportclean();
    void makehistory();

    QString _path;
    std::unique_ptr<MapEngine> _map;
    std::unique_ptr<UndoManager> _history;
    bool _reportedclean = true;
};
