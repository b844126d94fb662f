#include "autosave.h"

#include "dungeon.h"
#include "floor.h"
#include "mapengine.h"
#include "undomanager.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

namespace {

// The copy names taken in this process, by every window's autosave: two
// floors never share a copy, even two untitled maps or a floor renamed to
// where another one was. Touched on the GUI thread only.
QSet<QString> &namestaken()
{
    static QSet<QString> names;
    return names;
}

} // namespace

AutoSave::AutoSave(QObject *parent)
    : QObject(parent), _timer(new QTimer(this)), _pool(new QThreadPool(this)),
      _process(RecoveryFile::thisprocess())
{
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &AutoSave::writenow);
    // One thread: writes and removals happen in the order they were asked for.
    _pool->setMaxThreadCount(1);
    _pool->setExpiryTimeout(-1);
}

AutoSave::~AutoSave()
{
    _pool->waitForDone();
    for (const Copy &copy : qAsConst(_copies))
        namestaken().remove(copy.path);
}

void AutoSave::setdungeon(Dungeon *dungeon)
{
    const auto watchall = [this, dungeon] {
        for (Floor *floor : dungeon->floors())
            watch(floor);
    };
    // Floors come with a dungeon opened, a floor made or listed, a copy restored.
    connect(dungeon, &Dungeon::floorschanged, this, watchall);
    connect(dungeon, &Dungeon::currentchanged, this, watchall);
    watchall();
}

void AutoSave::watch(Floor *floor)
{
    if (!floor || _copies.contains(floor))
        return;
    Copy &copy = _copies[floor];
    // Changed before it was watched (a restored floor): written at the next turn.
    if (!floor->clean()) {
        copy.version = 1;
        arm();
    }
    connect(floor, &Floor::historychanged, this, [this, floor] { changed(floor); });
    connect(floor, &Floor::cleanchanged, this, [this, floor](bool clean) {
        if (clean)
            remove(floor);
    });
    // The copy names the floor's file: a floor renamed is written again.
    connect(floor, &Floor::filenamechanged, this, [this, floor] {
        if (!floor->clean())
            changed(floor);
    });
    // The pointer is only a key by then: the floor is being destroyed.
    connect(floor, &QObject::destroyed, this, [this, floor] { forget(floor); });
}

void AutoSave::setinterval(int seconds)
{
    _seconds = qMax(0, seconds);
    if (_seconds == 0)
        _timer->stop();
}

QString AutoSave::directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recovery");
}

QString AutoSave::newpath(const Floor *floor) const
{
    // The floor's file as the dungeon knows it; one name for all untitled maps,
    // told apart by the number that follows.
    const QString file = floor->filename();
    const QString key =
        file.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    QString tag = hash;
    for (int n = 2; namestaken().contains(directory() + QLatin1Char('/') +
                                          RecoveryFile::filename(_process, tag));
         ++n)
        tag = hash + QStringLiteral("-%1").arg(n);
    return directory() + QLatin1Char('/') + RecoveryFile::filename(_process, tag);
}

QString AutoSave::path(Floor *floor)
{
    watch(floor);
    Copy &copy = _copies[floor];
    if (copy.path.isEmpty()) {
        copy.path = newpath(floor);
        namestaken().insert(copy.path);
    }
    return copy.path;
}

void AutoSave::adopt(Floor *floor, const QString &copy)
{
    const QString own = path(floor);
    waitfordone();
    QFile::remove(own);
    if (QFile::rename(copy, own))
        _copies[floor].exists = true;
}

void AutoSave::changed(Floor *floor)
{
    Copy &copy = _copies[floor];
    ++copy.version;
    if (floor->clean())
        remove(floor);
    else
        arm();
}

void AutoSave::remove(Floor *floor)
{
    Copy &copy = _copies[floor];
    copy.written = copy.version;
    if (!copy.exists)
        return;
    copy.exists = false;
    const QString target = copy.path;
    _pool->start([target] { RecoveryFile::remove(target); });
}

void AutoSave::forget(Floor *floor)
{
    if (!_copies.contains(floor))
        return;
    // A floor closed has nothing left to recover: its changes were saved or
    // discarded before its dungeon let it go.
    remove(floor);
    namestaken().remove(_copies.value(floor).path);
    _copies.remove(floor);
}

bool AutoSave::pending() const
{
    for (auto it = _copies.cbegin(); it != _copies.cend(); ++it)
        if (it.value().version != it.value().written && !it.key()->clean())
            return true;
    return false;
}

void AutoSave::arm()
{
    if (_seconds > 0 && !_timer->isActive())
        _timer->start(_seconds * 1000);
}

void AutoSave::writenow()
{
    _timer->stop();
    if (_writing > 0) {
        // One turn at a time; the changes since wait for the next one.
        if (pending())
            arm();
        return;
    }
    for (auto it = _copies.begin(); it != _copies.end(); ++it)
        if (it.value().version != it.value().written && !it.key()->clean())
            write(it.key(), it.value());
}

void AutoSave::write(Floor *floor, Copy &copy)
{
    // Everything the worker needs is taken here; the text's pieces share the
    // history's data, so nothing is copied or converted on this thread, and
    // those still to be unpacked or written are made on the worker.
    RecoveryFile::Info info = _process;
    info.mapfile = floor->map()->filename;
    info.stamp = floor->map()->filestamp;
    info.written = QDateTime::currentDateTime();
    QVector<QByteArray> owners;
    const SnapshotText text = floor->history()->currentsnapshot(&owners);
    const QString target = path(floor);
    ++_writing;
    copy.written = copy.version;
    copy.exists = true;
    // owners keeps the text the pieces lie in while they are written.
    _pool->start([this, info, text, owners, target] {
        QString error;
        bool ok = QDir().mkpath(QFileInfo(target).path());
        if (!ok)
            error = QStringLiteral("フォルダ「%1」を作れません")
                        .arg(QDir::toNativeSeparators(QFileInfo(target).path()));
        else
            ok = RecoveryFile::write(target, RecoveryFile::compose(info, text.pieces()),
                                     info.mapfile, &error);
        QMetaObject::invokeMethod(
            this, [this, target, ok, error] { finished(target, ok, error); }, Qt::QueuedConnection);
    });
}

void AutoSave::finished(const QString &path, bool ok, const QString &error)
{
    --_writing;
    if (ok) {
        emit written(path);
    } else if (!_warned) {
        _warned = true;
        emit writefailed(error);
    }
    // Changes made while the copies were being written go in the next turn.
    if (_writing == 0 && pending())
        arm();
}

void AutoSave::removeall(bool wait)
{
    _timer->stop();
    for (auto it = _copies.begin(); it != _copies.end(); ++it)
        remove(it.key());
    if (wait)
        waitfordone();
}

void AutoSave::waitfordone()
{
    _pool->waitForDone();
}
