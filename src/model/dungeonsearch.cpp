/*
 * Hands queries to a worker on a thread of its own and passes the results on in this object's
 * thread. The shared counter _latest ties the two sides: start raises it and queues a run with the
 * new number, and results are compared with it on arrival. Results of query 1 still waiting in the
 * event queue are thus dropped once query 2 has started.
 */
#include "dungeonsearch.h"

DungeonSearch::DungeonSearch(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<NoteSearch::Hit>();
    qRegisterMetaType<QVector<NoteSearch::Hit>>();
    qRegisterMetaType<NoteSearchWorker::Target>();
    qRegisterMetaType<QVector<NoteSearchWorker::Target>>();
    _thread.setObjectName(QStringLiteral("notesearch"));
    _worker = new NoteSearchWorker(_latest);
    _worker->moveToThread(&_thread);
    connect(&_thread, &QThread::finished, _worker, &QObject::deleteLater);
    // The generation travels with every result: one that is not the latest
    // belongs to a query the user has since changed.
    connect(_worker, &NoteSearchWorker::found, this,
            [this](quint64 generation, int id, const QVector<NoteSearch::Hit> &hits) {
                if (generation == _latest->load())
                    emit found(id, hits);
            });
    connect(_worker, &NoteSearchWorker::failed, this,
            [this](quint64 generation, int id, const QString &reason) {
                if (generation == _latest->load())
                    emit failed(id, reason);
            });
    connect(_worker, &NoteSearchWorker::finished, this, [this](quint64 generation) {
        if (generation != _latest->load())
            return;
        // Cleared before the signal, so a slot that calls start from it leaves _running true.
        _running = false;
        emit finished();
    });
    _thread.start();
}

DungeonSearch::~DungeonSearch()
{
    // The raised counter tells a running search that it is out of date. wait must return before
    // _thread is destroyed, since Qt aborts when a running QThread is.
    cancel();
    _thread.quit();
    _thread.wait();
}

void DungeonSearch::start(const QString &query, const QVector<NoteSearchWorker::Target> &targets)
{
    const quint64 generation = ++*_latest;
    _running = true;
    NoteSearchWorker *worker = _worker;
    QMetaObject::invokeMethod(
        worker, [worker, generation, query, targets] { worker->run(generation, query, targets); },
        Qt::QueuedConnection);
}

void DungeonSearch::cancel()
{
    ++*_latest;
    _running = false;
}
