#pragma once

#include "recoveryfile.h"

#include <QHash>
#include <QObject>
#include <QString>

class Dungeon;
class Floor;
class QThreadPool;
class QTimer;

// Keeps a recovery copy of every floor with unsaved changes, the current one
// or not: at most once per interval it writes each changed floor's current
// snapshot, which already exists as text, through the safe writer on a worker
// thread, so no edit ever waits for the disk. A floor's copy goes as soon as
// the floor has no unsaved changes (saved, its changes discarded) or is
// closed. Writing and removing run in order on that one thread: a copy
// removed after a save is never brought back by a write that was still
// under way.
//
// Each floor has a copy name of its own, made from this process and the
// floor's file, so two editors, or two floors of one editor, never write the
// same copy.
class AutoSave : public QObject
{
    Q_OBJECT
public:
    explicit AutoSave(QObject *parent = nullptr);
    // Waits for the write under way, if any.
    ~AutoSave() override;

    // Keeps the copies of the dungeon's floors, those it holds now and those
    // it gains later.
    void setdungeon(Dungeon *dungeon);
    // Keeps the copy of floor (done for every floor of the dungeon); a floor
    // with unsaved changes already is written at the next turn.
    void watch(Floor *floor);

    // Seconds between writes; 0 turns autosave off.
    void setinterval(int seconds);
    int interval() const { return _seconds; }

    // The folder of every editor's recovery copies.
    static QString directory();
    // The copy of floor: where it is written, whether it exists yet.
    QString path(Floor *floor);

    // Takes the file copy as floor's copy (a copy restored from an editor
    // that crashed), under the floor's own name: until the next write
    // replaces it, a crash still leaves it to be offered.
    void adopt(Floor *floor, const QString &copy);

    // Writes the copy of every floor changed since its last copy now (the
    // timer's work), unless writes are still under way; then the next turn
    // follows an interval later.
    void writenow();
    // Removes every copy this editor keeps, after the writes under way; no
    // write is pending afterwards (the program closes, the changes were
    // saved or discarded). wait: return only when the copies are gone.
    void removeall(bool wait = false);
    // Returns when every write and removal started so far has finished.
    void waitfordone();

signals:
    // A write failed for the first time in this run; later failures are quiet.
    void writefailed(const QString &message);
    void written(const QString &path);

private:
    struct Copy
    {
        QString path;
        // Counts the floor's changes; the copy written last was taken at
        // written. exists: a copy was written (or is being) and not removed.
        quint64 version = 0;
        quint64 written = 0;
        bool exists = false;
    };

    void changed(Floor *floor);
    void remove(Floor *floor);
    // The floor is being destroyed: removes its copy, never touching it.
    void forget(Floor *floor);
    void write(Floor *floor, Copy &copy);
    void finished(const QString &path, bool ok, const QString &error);
    bool pending() const;
    void arm();
    // A name for floor's copy, unique in this process.
    QString newpath(const Floor *floor) const;

    QHash<Floor *, Copy> _copies;
    int _seconds = 60;
    QTimer *_timer;
    QThreadPool *_pool;
    RecoveryFile::Info _process;
    int _writing = 0;
    bool _warned = false;
};
