#include "autosave.h"

#include "floor.h"
#include "mapengine.h"
#include "undomanager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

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
}

void AutoSave::setfloor(Floor *floor)
{
    _floor = floor;
}

bool AutoSave::floorclean() const
{
    return !_floor || _floor->clean();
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

QString AutoSave::path() const
{
    return directory() + QLatin1Char('/') + RecoveryFile::filename(_process);
}

void AutoSave::documentchanged(bool clean)
{
    ++_version;
    if (clean || _seconds == 0 || _timer->isActive())
        return;
    _timer->start(_seconds * 1000);
}

void AutoSave::writenow()
{
    _timer->stop();
    if (floorclean() || _version == _writtenversion)
        return;
    if (_writing) {
        // One write at a time; the changes since wait for the next turn.
        if (_seconds > 0)
            _timer->start(_seconds * 1000);
        return;
    }
    // Everything the worker needs is taken here; the text's pieces share the
    // history's data, so nothing is copied or converted on this thread.
    RecoveryFile::Info info = _process;
    info.mapfile = _floor->map()->filename;
    info.stamp = _floor->map()->filestamp;
    info.written = QDateTime::currentDateTime();
    QVector<QByteArray> owners;
    const QVector<QByteArray> text = _floor->history()->currentpieces(&owners);
    const QString target = path();
    _writing = true;
    _writtenversion = _version;
    // owners keeps the text the pieces lie in while they are written.
    _pool->start([this, info, text, owners, target] {
        QString error;
        bool ok = QDir().mkpath(QFileInfo(target).path());
        if (!ok)
            error = QStringLiteral("フォルダ「%1」を作れません")
                        .arg(QDir::toNativeSeparators(QFileInfo(target).path()));
        else
            ok = RecoveryFile::write(target, RecoveryFile::compose(info, text), info.mapfile,
                                     &error);
        QMetaObject::invokeMethod(
            this, [this, ok, error] { finished(ok, error); }, Qt::QueuedConnection);
    });
}

void AutoSave::finished(bool ok, const QString &error)
{
    _writing = false;
    if (ok) {
        emit written(path());
    } else if (!_warned) {
        _warned = true;
        emit writefailed(error);
    }
    // Changes made while the copy was being written go in the next one.
    if (_version != _writtenversion && !floorclean() && _seconds > 0 && !_timer->isActive())
        _timer->start(_seconds * 1000);
}

void AutoSave::discard(bool wait)
{
    _timer->stop();
    _writtenversion = _version;
    const QString target = path();
    _pool->start([target] { RecoveryFile::remove(target); });
    if (wait)
        waitfordone();
}

void AutoSave::waitfordone()
{
    _pool->waitForDone();
}
