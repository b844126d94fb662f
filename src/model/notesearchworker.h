#pragma once

#include "notesearch.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <optional>

// Searches the floors of a dungeon on a thread of its own. A floor shown in
// the window is handed over as its notes (shared, not copied); a floor not
// shown is read from its file with the map reader, within the reader's
// bounds, and its notes kept until the file changes, so that the next query
// only searches. Each run ends as soon as a newer one is asked for.
class NoteSearchWorker : public QObject
{
    Q_OBJECT
public:
    // One floor to search: an id the caller knows it by, and either its notes
    // as they are in the window or the path of its file.
    struct Target
    {
        int id = 0;
        QString path;
        std::optional<NoteSearch::Notes> notes;
    };

    // latest holds the number of the newest run asked for; a run whose
    // number is older stops.
    explicit NoteSearchWorker(std::shared_ptr<std::atomic<quint64>> latest);

public slots:
    // Searches the targets: those with notes first, as they come, then the
    // files in their order. Reports every target once (found or failed),
    // then finished, unless a newer run was asked for in the meantime.
    void run(quint64 generation, const QString &query,
             const QVector<NoteSearchWorker::Target> &targets);

signals:
    void found(quint64 generation, int id, const QVector<NoteSearch::Hit> &hits);
    // reason names what went wrong reading the file (Japanese, for the user).
    void failed(quint64 generation, int id, const QString &reason);
    void finished(quint64 generation);

private:
    struct Cached
    {
        qint64 size = -1;
        QDateTime modified;
        NoteSearch::Notes notes;
    };
    // The notes of the file at path, from the cache while the file is as it
    // was read; nothing with reason when it cannot be read.
    std::optional<NoteSearch::Notes> notesof(const QString &path, QString *reason);
    // Drops the cached files no target names any more.
    void forgetothers(const QVector<Target> &targets);
    bool stale(quint64 generation) const { return _latest->load() != generation; }

    std::shared_ptr<std::atomic<quint64>> _latest;
    QHash<QString, Cached> _cache;
};

Q_DECLARE_METATYPE(NoteSearchWorker::Target)
Q_DECLARE_METATYPE(QVector<NoteSearchWorker::Target>)
