#pragma once

#include "floor.h"
#include "recoveryfile.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QThreadPool;
class QTimer;

// Keeps this editor's recovery copy while the document has unsaved changes:
// at most once per interval it writes the history's current snapshot, which
// already exists as text, through the safe writer on a worker thread, so no
// edit ever waits for the disk. Writing and removing run in order on that one
// thread: a copy removed after a save is never brought back by a write that
// was still under way.
class AutoSave : public QObject
{
    Q_OBJECT
public:
    explicit AutoSave(QObject *parent = nullptr);
    // Waits for the write under way, if any.
    ~AutoSave() override;

    // The floor whose copy is kept (null: none); its history's current
    // snapshot is what a write takes.
    void setfloor(Floor *floor);

    // Seconds between writes; 0 turns autosave off.
    void setinterval(int seconds);
    int interval() const { return _seconds; }

    // The folder of every editor's recovery copies.
    static QString directory();
    // This editor's copy.
    QString path() const;

    // The document changed; clean: it has no unsaved changes. Arms the timer
    // for the next write while there are changes.
    void documentchanged(bool clean);
    // Writes the current snapshot now (the timer's work), unless a write is
    // still under way; then the next one follows an interval later.
    void writenow();
    // Removes this editor's copy, after the write under way; no write is
    // pending afterwards. wait: return only when the copy is gone.
    void discard(bool wait = false);
    // Returns when every write and removal started so far has finished.
    void waitfordone();

signals:
    // A write failed for the first time in this run; later failures are quiet.
    void writefailed(const QString &message);
    void written(const QString &path);

private:
    void finished(bool ok, const QString &error);

    bool floorclean() const;

    QPointer<Floor> _floor;
    int _seconds = 60;
    QTimer *_timer;
    QThreadPool *_pool;
    RecoveryFile::Info _process;
    bool _writing = false;
    bool _warned = false;
    // Counts the changes of the document; the text written last was taken at
    // _writtenversion.
    quint64 _version = 0;
    quint64 _writtenversion = 0;
};
