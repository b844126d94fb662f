#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class Floor;
class MapEngine;
class QFileSystemWatcher;
class QTimer;

// The open dungeon: the map files of one folder, each a floor, in natural
// order of their names, and the floor shown. Opening a floor lists the
// others without reading them; a floor is read the first time it is shown.
// The folder is watched, so floors made, removed or renamed by other programs
// come and go; a floor with unsaved changes stays whatever happens to its file.
//
// An untitled map is a dungeon of one floor without a folder until it is saved.
class Dungeon : public QObject
{
    Q_OBJECT
public:
    // Read floors kept besides the current one and those with unsaved changes;
    // the ones shown longest ago are let go beyond that (read again when shown).
    static constexpr int KEEP_READ = 8;

    explicit Dungeon(QObject *parent = nullptr);
    ~Dungeon() override;

    // The dungeon of the map file at path, showing it: the floor is read
    // first, and a file that cannot be read changes nothing (false, error
    // says why). Every floor held before goes.
    bool open(const QString &path, QString *error = nullptr);
    // The dungeon of map alone (New, a restored copy): the floors of its
    // file's folder when it has a file, none else. Every floor held before goes.
    Floor *reset(std::unique_ptr<MapEngine> map);
    // Adds map as a floor of the dungeon, held like a read floor (a restored
    // copy of a floor besides the first); replaces an unread floor of the
    // same file. The floor added.
    Floor *adopt(std::unique_ptr<MapEngine> map);

    // The folder; empty while the dungeon is an untitled map.
    QString folder() const { return _folder; }
    const QVector<Floor *> &floors() const { return _floors; }
    Floor *current() const { return _current; }
    // The floor of the file at path, or null.
    Floor *find(const QString &path) const;
    // The floor step places after (positive) or before (negative) the current
    // one in the list, going round at either end; null without floors.
    Floor *neighbour(int step) const;
    // The floors with unsaved changes, in list order.
    QVector<Floor *> unsaved() const;

    // Shows floor, reading it first when it is not read yet. A floor that
    // cannot be read stays as it is and the current floor with it (false,
    // error says why).
    bool show(Floor *floor, QString *error = nullptr);
    // Makes a floor of name in the folder: a new map of the current floor's
    // size, signs and offsets, written at once. A name not ending in the
    // floors' extension gets it. Refused (null, error says why): no folder
    // yet, a name that is empty, names a folder, or that a file has already.
    Floor *create(const QString &name, QString *error = nullptr);
    // Lists the folder again: new floors appear, floors whose file is gone
    // leave unless they have unsaved changes or are shown. Also adopts the
    // folder of an untitled map's file after its first save.
    void relist();

    // Why a floor name cannot be made in the folder; empty when it can.
    // path gets the file the name stands for.
    QString checkname(const QString &name, QString *path) const;

signals:
    // Floors came or went, or their order changed.
    void floorschanged();
    // The floor shown changed (to null only while the dungeon is emptied).
    void currentchanged(Floor *floor);
    // A floor's name or unsaved state changed: its line in the panel.
    void floorchanged(Floor *floor);

private:
    Floor *addfloor(std::unique_ptr<Floor> floor);
    // Shows the first floor of a dungeon just opened, then lists the others.
    void showfirst(Floor *floor);
    void clear();
    void setfolder(const QString &folder);
    void sortfloors();
    // Lets go of the clean floors shown longest ago beyond KEEP_READ.
    void releaseold();
    static QString key(const QString &path);

    QString _folder;
    QVector<Floor *> _floors; // owned (children of this object)
    Floor *_current = nullptr;
    // When each floor was shown last, in shows counted.
    QHash<Floor *, quint64> _shown;
    quint64 _shows = 0;
    QFileSystemWatcher *_watcher;
    QTimer *_relisttimer;
};
