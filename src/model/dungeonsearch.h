#pragma once

#include "notesearch.h"
#include "notesearchworker.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

// The search over every floor of a dungeon, run off the caller's thread.
// Each start() replaces the search before it: results of an older query are
// never reported, and the worker drops it at its next check.
class DungeonSearch : public QObject
{
    Q_OBJECT
public:
    explicit DungeonSearch(QObject *parent = nullptr);
    // Stops the worker and waits for it (at most one floor's read).
    ~DungeonSearch() override;

    // Starts a search of the targets for query; found() reports each target
    // as it is done, in no set order, and finished() follows the last.
    void start(const QString &query, const QVector<NoteSearchWorker::Target> &targets);
    // Drops the search going on, if any: nothing more is reported of it.
    void cancel();
    bool running() const { return _running; }

signals:
    void found(int id, const QVector<NoteSearch::Hit> &hits);
    void failed(int id, const QString &reason);
    void finished();

private:
    std::shared_ptr<std::atomic<quint64>> _latest = std::make_shared<std::atomic<quint64>>(0);
    QThread _thread;
    NoteSearchWorker *_worker = nullptr; // lives on _thread, deleted when it ends
    bool _running = false;
};
