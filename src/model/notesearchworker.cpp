/*
 * Runs one query over a list of targets and reports each result or failure by signal. Targets that
 * bring their notes are answered first; the others are loaded from their files through a cache
 * kept between runs. Once its generation is stale a run just returns, so finished is emitted only
 * after every target was dealt with.
 */
#include "notesearchworker.h"

#include "mapengine.h"
#include "mapreader.h"
#include "regularfile.h"

#include <QFileInfo>
#include <QSet>

NoteSearchWorker::NoteSearchWorker(std::shared_ptr<std::atomic<quint64>> latest)
    : _latest(std::move(latest))
{
}

void NoteSearchWorker::run(quint64 generation, const QString &query,
                           const QVector<NoteSearchWorker::Target> &targets)
{
    // Runs queued behind a newer one are skipped without a look at a file.
    if (stale(generation))
        return;
    const NoteQuery parsed(query);
    const auto stop = [this, generation] { return stale(generation); };
    // The floors already in memory answer at once; the files follow.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Target &t : targets) {
            // Pass 0 takes the targets with notes and pass 1 those without, so each is handled
            // once.
            if (t.notes.has_value() != (pass == 0))
                continue;
            if (stale(generation))
                return;
            QString reason;
            const auto notes = t.notes ? t.notes : notesof(t.path, &reason);
            // An unreadable file fails alone; the remaining targets are still searched.
            if (!notes) {
                emit failed(generation, t.id, reason);
                continue;
            }
            const auto hits = NoteSearch::search(*notes, parsed, stop);
            if (!hits)
                return;
            emit found(generation, t.id, *hits);
        }
    }
    // A run that was cut short never gets here, so the files it loaded stay cached for the next
    // one.
    forgetothers(targets);
    emit finished(generation);
}

std::optional<NoteSearch::Notes> NoteSearchWorker::notesof(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    const auto it = _cache.constFind(path);
    // A cached entry counts only while both size and modification time match the file.
    if (it != _cache.cend() && info.exists() && it->size == info.size() &&
        it->modified == info.lastModified())
        return it->notes;
    // Dropped before reading, so a failed load leaves no outdated notes behind.
    _cache.remove(path);

    QByteArray bytes;
    if (!RegularFile::read(path, MapReader::maxfilebytes, &bytes, reason))
        return std::nullopt;
    MapEngine map(1, 1, 1, 1, 0, 0);
    if (!MapReader::loadfromfile(bytes, map, reason))
        return std::nullopt;
    Cached cached;
    cached.size = info.size();
    cached.modified = info.lastModified();
    cached.notes = NoteSearch::Notes::of(map);
    _cache.insert(path, cached);
    return cached.notes;
}

// Targets that carry their own notes do not count as named, so a cached copy of their file is
// dropped as well.
void NoteSearchWorker::forgetothers(const QVector<Target> &targets)
{
    QSet<QString> named;
    for (const Target &t : targets) {
        if (!t.notes)
            named.insert(t.path);
    }
    for (auto it = _cache.begin(); it != _cache.end();) {
        if (named.contains(it.key()))
            ++it;
        else
            it = _cache.erase(it);
    }
}
