/*
 * Holds one map file, either as a bare path or as a map with its undo history. read or load brings
 * the map in, record stores a change the caller has made to it, save commits the history, and
 * release goes back to the bare path. _map and _history come and go together, and a floor without
 * them counts as clean.
 */
#include "floor.h"

#include "mapengine.h"
#include "undomanager.h"

Floor::Floor(const QString &path, QObject *parent) : QObject(parent), _path(path) {}

// _path copies the name before map is moved away. Members are initialised in order of declaration,
// so _path has to be declared before _map.
Floor::Floor(std::unique_ptr<MapEngine> map, QObject *parent)
    : QObject(parent), _path(map->filename), _map(std::move(map))
{
    makehistory();
    starthistory();
}

Floor::~Floor() = default;

void Floor::makehistory()
{
    _history = std::make_unique<UndoManager>();
    // Changes made through the history itself (a test, a restore) count too.
    connect(_history.get(), &UndoManager::changed, this, [this](bool canundo, bool canredo) {
        reportclean();
        emit historychanged(canundo, canredo);
    });
}

void Floor::starthistory(const QByteArray &writertext)
{
    // A file in this program's own form is the text of the map already.
    if (writertext.isNull())
        _history->init(*_map);
    else
        _history->initutf8(writertext, *_map);
    reportclean();
    emit historychanged(false, false);
}

bool Floor::read(QString *error)
{
    if (isread())
        return true;
    auto map = std::make_unique<MapEngine>(1, 1, 1, 1, 0, 0);
    QByteArray writertext;
    if (!map->load(_path, error, &writertext))
        return false;
    _map = std::move(map);
    makehistory();
    starthistory(writertext);
    return true;
}

bool Floor::release()
{
    if (!isread() || !clean())
        return false;
    // Kept for filename and the next read, since the map's own name goes with it. The undo steps
    // are lost too.
    _path = _map->filename;
    _history.reset();
    _map.reset();
    return true;
}

QString Floor::filename() const
{
    return _map ? _map->filename : _path;
}

bool Floor::clean() const
{
    return !_history || _history->commited();
}

void Floor::record()
{
    if (!isread())
        return;
    _history->save(*_map);
    emit contentchanged();
}

bool Floor::undo(QString *error)
{
    // Nothing to undo is no failure: false is returned only when the history could not bring the
    // map back.
    if (!isread() || !_history->canundo())
        return true;
    // The file name stays: Save still writes to the same file. On failure
    // the map and the history are as they were.
    if (!_history->undo(*_map, error))
        return false;
    emit contentchanged();
    return true;
}

bool Floor::redo(QString *error)
{
    if (!isread() || !_history->canredo())
        return true;
    if (!_history->redo(*_map, error))
        return false;
    emit contentchanged();
    return true;
}

bool Floor::load(const QString &path, QString *error)
{
    auto map = std::make_unique<MapEngine>(1, 1, 1, 1, 0, 0);
    QByteArray writertext;
    // A failed load leaves the map, its file name and its history untouched.
    if (!map->load(path, error, &writertext))
        return false;
    // Compared before _map changes, because filename() answers from the map while there is one.
    const bool renamed = path != filename();
    _map = std::move(map);
    _path = path;
    // A history already there is reused, so its connection to this floor stays; starthistory
    // starts it anew from the loaded map.
    if (!_history)
        makehistory();
    starthistory(writertext);
    if (renamed)
        emit filenamechanged(path);
    emit replaced();
    emit contentchanged();
    return true;
}

bool Floor::save(const QString &path, QString *error)
{
    if (!isread())
        return false;
    const bool renamed = path != filename();
    if (!_map->save(path, error))
        return false;
    _path = path;
    // commit emits nothing: Undo and Redo keep their states.
    _history->commit();
    reportclean();
    if (renamed)
        emit filenamechanged(path);
    return true;
}

void Floor::replace(std::unique_ptr<MapEngine> map)
{
    const bool renamed = map->filename != filename();
    _map = std::move(map);
    _path = _map->filename;
    if (!_history)
        makehistory();
    starthistory();
    if (renamed)
        emit filenamechanged(_path);
    emit replaced();
    emit contentchanged();
}

void Floor::markunsaved()
{
    // An unread floor has no history to mark and stays clean.
    if (isread())
        _history->uncommit();
}

void Floor::setfilename(const QString &path)
{
    if (path == filename())
        return;
    _path = path;
    if (_map)
        _map->filename = path;
    emit filenamechanged(path);
}

void Floor::reportclean()
{
    const bool now = clean();
    if (now == _reportedclean)
        return;
    // Set before the signal, so a slot that leads back here does not announce the same state
    // twice.
    _reportedclean = now;
    emit cleanchanged(now);
}
