/*
 * Keeps a list of floors in step with the files of one folder and decides which of them stay read.
 * open and reset empty the old list, set the folder and hand the first floor to showfirst, which
 * lists the rest; later changes on disk reach relist through the watcher and a short timer. Floors
 * enter through addfloor, which neither sorts nor announces and leaves that to its callers. _shown
 * gives floors a rising count, by which releaseold picks the ones to let go.
 */
#include "dungeon.h"

#include "floor.h"
#include "floorfolder.h"
#include "mapengine.h"
#include "naturalorder.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <algorithm>

Dungeon::Dungeon(QObject *parent)
    : QObject(parent), _watcher(new QFileSystemWatcher(this)), _relisttimer(new QTimer(this))
{
    // A program writing many files at once is seen as one change.
    qRegisterMetaType<Floor *>();
    _relisttimer->setSingleShot(true);
    _relisttimer->setInterval(100);
    connect(_relisttimer, &QTimer::timeout, this, &Dungeon::relist);
    // Each notice restarts the 100 ms wait, so relist runs once the folder has been quiet that
    // long: notices at 0, 60 and 120 ms give one listing at about 220 ms.
    connect(_watcher, &QFileSystemWatcher::directoryChanged, _relisttimer,
            qOverload<>(&QTimer::start));
}

Dungeon::~Dungeon() = default;

// The form in which paths are compared. Cleaning works on the text alone: /a/./b/../c becomes
// /a/c, and links are not resolved.
QString Dungeon::key(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void Dungeon::clear()
{
    _current = nullptr;
    emit currentchanged(nullptr);
    // The copy keeps the pointers for the deletion below. _shown is emptied too, since a later
    // floor could be allocated at a freed address and inherit its count.
    const QVector<Floor *> floors = _floors;
    _floors.clear();
    _shown.clear();
    // Told while the floors still live: a list showing them lets them go first.
    emit floorschanged();
    qDeleteAll(floors);
}

void Dungeon::setfolder(const QString &folder)
{
    if (!_watcher->directories().isEmpty())
        _watcher->removePaths(_watcher->directories());
    _folder = folder;
    if (!_folder.isEmpty())
        _watcher->addPath(_folder);
}

Floor *Dungeon::addfloor(std::unique_ptr<Floor> owned)
{
    Floor *floor = owned.release();
    floor->setParent(this);
    connect(floor, &Floor::cleanchanged, this, [this, floor] { emit floorchanged(floor); });
    connect(floor, &Floor::filenamechanged, this, [this, floor] {
        sortfloors();
        emit floorchanged(floor);
        emit floorschanged();
    });
    _floors.append(floor);
    return floor;
}

bool Dungeon::open(const QString &path, QString *error)
{
    auto floor = std::make_unique<Floor>(path);
    if (!floor->read(error))
        return false;
    // Nothing held is touched until the new floor has been read; from here on the old floors go.
    clear();
    setfolder(QFileInfo(path).absolutePath());
    showfirst(addfloor(std::move(floor)));
    return true;
}

Floor *Dungeon::reset(std::unique_ptr<MapEngine> map)
{
    clear();
    const QString file = map->filename;
    setfolder(file.isEmpty() ? QString() : QFileInfo(file).absolutePath());
    Floor *floor = addfloor(std::make_unique<Floor>(std::move(map)));
    showfirst(floor);
    return floor;
}

void Dungeon::showfirst(Floor *floor)
{
    // Current before the folder is listed: a floor whose file the listing
    // does not hold (gone already, or not named as a floor) stays.
    _current = floor;
    // The counter is raised before use, so a stamp is at least 1, and a floor without one, which
    // value() reads as 0, counts as the oldest.
    _shown.insert(floor, ++_shows);
    relist();
    emit currentchanged(floor);
    emit floorschanged();
}

Floor *Dungeon::adopt(std::unique_ptr<MapEngine> map)
{
    if (Floor *listed = find(map->filename)) {
        // An unread floor takes the map in place, so the list keeps its length; a floor already
        // read is left alone and the map gets a floor of its own.
        if (!listed->isread()) {
            listed->replace(std::move(map));
            _shown.insert(listed, ++_shows);
            return listed;
        }
    }
    Floor *floor = addfloor(std::make_unique<Floor>(std::move(map)));
    _shown.insert(floor, ++_shows);
    sortfloors();
    emit floorschanged();
    return floor;
}

Floor *Dungeon::find(const QString &path) const
{
    const QString wanted = key(path);
    if (wanted.isEmpty())
        return nullptr;
    for (Floor *floor : _floors)
        if (key(floor->filename()) == wanted)
            return floor;
    return nullptr;
}

Floor *Dungeon::neighbour(int step) const
{
    if (_floors.isEmpty())
        return nullptr;
    const int n = _floors.size();
    const int at = std::max(0, int(_floors.indexOf(_current)));
    // C++ keeps the sign of a remainder, so n is added before the second one: with 5 floors, at 0
    // and step -1, -1 % 5 is -1, plus 5 is 4, the last floor.
    return _floors.at(((at + step) % n + n) % n);
}

QVector<Floor *> Dungeon::unsaved() const
{
    QVector<Floor *> floors;
    for (Floor *floor : _floors)
        if (!floor->clean())
            floors.append(floor);
    return floors;
}

bool Dungeon::show(Floor *floor, QString *error)
{
    if (!floor || !_floors.contains(floor))
        return false;
    if (!floor->read(error))
        return false;
    _shown.insert(floor, ++_shows);
    if (floor == _current)
        return true;
    _current = floor;
    // Runs after _current is set, so the new floor is spared while the one just left becomes a
    // candidate.
    releaseold();
    emit currentchanged(floor);
    return true;
}

void Dungeon::releaseold()
{
    QVector<Floor *> read;
    for (Floor *floor : qAsConst(_floors))
        if (floor != _current && floor->isread() && floor->clean())
            read.append(floor);
    if (read.size() <= KEEP_READ)
        return;
    // Newest first: with 10 candidates, places 0 to 7 stay read and 8 and 9 are released. The
    // current floor and unsaved ones were left out above and do not count towards the 8.
    std::sort(read.begin(), read.end(),
              [this](Floor *a, Floor *b) { return _shown.value(a) > _shown.value(b); });
    for (int i = KEEP_READ; i < read.size(); ++i)
        read.at(i)->release();
}

QString Dungeon::checkname(const QString &name, QString *path) const
{
    if (_folder.isEmpty())
        return QStringLiteral("無題のマップにはまだフォルダがありません。先に保存してください。");
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("名前が空です。");
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')) ||
        trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return QStringLiteral("名前に / や \\ は使えません。");
    QString file = trimmed;
    if (!FloorFolder::isfloorname(file))
        file += FloorFolder::extension;
    const QString target = QDir(_folder).absoluteFilePath(file);
    if (path)
        *path = target;
    // A held floor whose file is gone still owns its name, and names that
    // differ by case only would be one file on many systems.
    bool taken = QFileInfo::exists(target);
    for (const Floor *floor : _floors)
        taken = taken ||
                QFileInfo(floor->filename()).fileName().compare(file, Qt::CaseInsensitive) == 0;
    if (taken)
        return QStringLiteral("%1 はすでにあります。").arg(file);
    return QString();
}

Floor *Dungeon::create(const QString &name, QString *error)
{
    QString path;
    const QString problem = checkname(name, &path);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return nullptr;
    }
    // The floors of a dungeon usually share their size and coordinates.
    const MapEngine *model = _current ? _current->map() : nullptr;
    auto map = model
                   ? std::make_unique<MapEngine>(model->width(), model->height(), model->signx(),
                                                 model->signy(), model->offsetx(), model->offsety())
                   : std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19);
    // Written before the floor is added, so a failed save leaves the list as it was. Once added,
    // its path is among those relist finds held, and the watcher's notice of the new file adds no
    // second floor.
    if (!map->save(path, error))
        return nullptr;
    Floor *floor = addfloor(std::make_unique<Floor>(std::move(map)));
    sortfloors();
    emit floorschanged();
    return floor;
}

void Dungeon::relist()
{
    // An untitled map saved for the first time brings its folder.
    if (_folder.isEmpty() && _current && !_current->filename().isEmpty())
        setfolder(QFileInfo(_current->filename()).absolutePath());
    if (_folder.isEmpty())
        return;
    const QStringList paths = FloorFolder::list(_folder);
    // Looked up by path once each: a folder of a thousand floors would
    // otherwise cost a million path comparisons.
    QSet<QString> held;
    for (const Floor *floor : qAsConst(_floors))
        held.insert(key(floor->filename()));
    QSet<QString> listed;
    bool changed = false;
    for (const QString &path : paths) {
        listed.insert(path);
        // The listed paths are compared as they come with results of key, so FloorFolder::list has
        // to return absolute, clean paths.
        if (!held.contains(path)) {
            addfloor(std::make_unique<Floor>(path));
            changed = true;
        }
    }
    // Floors whose file is gone: only those that hold nothing unsaved go.
    for (Floor *floor : QVector<Floor *>(_floors)) {
        if (floor == _current || !floor->clean() || listed.contains(key(floor->filename())))
            continue;
        _floors.removeOne(floor);
        _shown.remove(floor);
        // deleteLater keeps the floor alive until control is back in the event loop, so the slots
        // of floorschanged can still drop their pointers to it.
        floor->deleteLater();
        changed = true;
    }
    // The watcher drops a folder that was removed and made again.
    if (!_watcher->directories().contains(_folder))
        _watcher->addPath(_folder);
    if (changed) {
        sortfloors();
        emit floorschanged();
    }
}

void Dungeon::sortfloors()
{
    // Untitled floors have no name to sort by: they go last.
    QHash<const Floor *, QString> names;
    for (const Floor *floor : qAsConst(_floors))
        names.insert(floor, QFileInfo(floor->filename()).fileName());
    std::stable_sort(_floors.begin(), _floors.end(), [&names](Floor *a, Floor *b) {
        const QString &na = names[a];
        const QString &nb = names[b];
        // When just one name is empty, the named floor comes first. Every floor has an entry in
        // names, so operator[] inserts nothing and both references hold.
        if (na.isEmpty() != nb.isEmpty())
            return nb.isEmpty();
        return NaturalOrder::less(na, nb);
    });
}
