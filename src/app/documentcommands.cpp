#include "documentcommands.h"

#include "autosave.h"
#include "dungeon.h"
#include "filename.h"
#include "floor.h"
#include "karveloasksavedialog.h"
#include "mapengine.h"
#include "recoveryfile.h"
#include "recoveryoffer.h"
#include "settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

const QString DocumentCommands::filefilter = QStringLiteral("*.karvelo;;*.*");
const QString DocumentCommands::selectedfilter = QStringLiteral("*.karvelo");
const QString DocumentCommands::defaultsuffix = QStringLiteral("karvelo");

DocumentCommands::FileDialog DocumentCommands::filedialog = &DocumentCommands::runfiledialog;

QString DocumentCommands::runfiledialog(const FileDialogRequest &request)
{
    QString selected = request.selectedfilter;
    if (request.save) {
        // The static function cannot take a default suffix.
        QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultsuffix);
        dialog.selectNameFilter(selected);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    }
    return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory,
                                        request.filter, &selected);
}

DocumentCommands::DocumentCommands(Dungeon *dungeon, QWidget *dialogparent, QObject *parent)
    : QObject(parent), _dungeon(dungeon), _dialogparent(dialogparent), _autosave(new AutoSave(this))
{
    _autosave->setinterval(config().autosaveseconds());
    _autosave->setdungeon(_dungeon);
    connect(_autosave, &AutoSave::writefailed, this, &DocumentCommands::autosavefailed);
    connect(_dungeon, &Dungeon::currentchanged, this, &DocumentCommands::floorshown);
    floorshown(floor());
}

Floor *DocumentCommands::floor() const
{
    return _dungeon->current();
}

void DocumentCommands::floorshown(Floor *floor)
{
    if (!floor)
        return;
    connect(floor, &Floor::historychanged, this, &DocumentCommands::historychanged,
            Qt::UniqueConnection);
    connect(floor, &Floor::cleanchanged, this, &DocumentCommands::reportclean,
            Qt::UniqueConnection);
    connect(floor, &Floor::filenamechanged, this, &DocumentCommands::reporttitle,
            Qt::UniqueConnection);
    reportclean();
    reporttitle();
}

void DocumentCommands::reporttitle()
{
    if (floor())
        emit titlechanged(getfilename(floor()->filename()));
}

QString DocumentCommands::getfilename(const QString &filename)
{
    if (filename.isEmpty())
        return QStringLiteral("無題");
    // A byte of the name that is not UTF-8 shows as U+FFFD.
    QString path = FileName::display(filename);
#ifdef Q_OS_WIN
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    int leadingdots = 0;
    while (leadingdots < name.size() && name.at(leadingdots) == QLatin1Char('.'))
        ++leadingdots;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= leadingdots ? name.left(dot) : name;
}

void DocumentCommands::historychanged()
{
    // Another floor's history (one shown before) is not this copy's.
    if (sender() && sender() != floor())
        return;
    reportclean();
}

void DocumentCommands::reportclean()
{
    if (!floor())
        return;
    const bool clean = floor()->clean();
    if (clean == _reportedclean)
        return;
    _reportedclean = clean;
    emit cleanchanged(clean);
}

bool DocumentCommands::confirmdiscarding()
{
    const QVector<Floor *> unsaved = _dungeon->unsaved();
    if (unsaved.isEmpty())
        return true;
    QStringList names;
    for (const Floor *floor : unsaved)
        names.append(getfilename(floor->filename()));
    KarveloAskSaveDialog dialog(_dialogparent, names);
    switch (dialog.exec()) {
    case QMessageBox::Save:
        // A save that was cancelled or failed keeps the changes: stop.
        return saveall_triggered();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool DocumentCommands::new_triggered()
{
    if (!confirmdiscarding())
        return false;
    new_();
    return true;
}

void DocumentCommands::new_()
{
    // The floors let go take their recovery copies with them.
    _dungeon->reset(std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19));
    reportclean();
    reporttitle();
}

void DocumentCommands::open_triggered()
{
    // Cancelling keeps the map as it is, changes included.
    const QString path = askfile(false);
    if (path.isEmpty() || showfloor(path))
        return;
    if (confirmdiscarding())
        open(path);
}

bool DocumentCommands::openasked(const QString &path)
{
    return showfloor(path) || (confirmdiscarding() && open(path));
}

bool DocumentCommands::showfloor(const QString &path)
{
    Floor *floor = _dungeon->find(path);
    if (!floor || !_dungeon->show(floor))
        return false;
    emit fileused(floor->filename());
    return true;
}

bool DocumentCommands::open(const QString &path)
{
    QString error;
    // A failed load leaves the dungeon and its floors untouched.
    if (!_dungeon->open(path, &error)) {
        QMessageBox::warning(
            _dialogparent, QStringLiteral("開く"),
            QStringLiteral("%1 を開けませんでした。\n%2").arg(FileName::display(path), error));
        return false;
    }
    reportclean();
    reporttitle();
    emit fileused(floor()->filename());
    return true;
}

bool DocumentCommands::save_triggered()
{
    const QString filename = floor()->filename();
    if (filename.isEmpty())
        return saveas_triggered();
    return save(filename);
}

bool DocumentCommands::saveas_triggered()
{
    // A name typed bare gets the extension, so that the Open dialog's filter
    // shows the file; a platform dialog may not have added it.
    const QString path = withdefaultsuffix(askfile(true));
    if (path.isEmpty())
        return false;
    return save(path);
}

bool DocumentCommands::saveall_triggered()
{
    for (Floor *floor : _dungeon->unsaved()) {
        // Only an untitled map has no file, and it is the only floor.
        const bool saved =
            floor->filename().isEmpty() ? saveas_triggered() : save(*floor, floor->filename());
        if (!saved)
            return false;
    }
    return true;
}

bool DocumentCommands::save(const QString &path)
{
    return save(*floor(), path);
}

bool DocumentCommands::save(Floor &floor, const QString &path)
{
    if (!confirmoverwrite(*floor.map(), path))
        return false;
    QString error;
    if (!floor.save(path, &error)) {
        QMessageBox::warning(
            _dialogparent, QStringLiteral("保存"),
            QStringLiteral("%1 を保存できませんでした。\n%2").arg(FileName::display(path), error));
        return false;
    }
    // The floor, clean now, has its recovery copy removed; the others keep theirs.
    reportclean();
    reporttitle();
    // An untitled map saved for the first time brings its folder's floors.
    _dungeon->relist();
    emit fileused(floor.filename());
    return true;
}

bool DocumentCommands::confirmoverwrite(const MapEngine &map, const QString &path)
{
    // Only the map's own file is checked: another file chosen in Save As was
    // never read here, and the file dialog has asked about it already.
    if (map.filename.isEmpty() ||
        QFileInfo(path).absoluteFilePath() != QFileInfo(map.filename).absoluteFilePath() ||
        !map.filestamp.changed(path))
        return true;
    const QString modified =
        QLocale().toString(QFileInfo(path).lastModified(), QLocale::ShortFormat);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("保存"),
                    QStringLiteral("%1 は、読み込んだ後か前に保存した後に、ほかのプログラムで"
                                   "書き換えられています (更新日時 %2)。\n"
                                   "上書きすると、その変更は失われます。上書きしますか?")
                        .arg(QDir::toNativeSeparators(path), modified),
                    QMessageBox::NoButton, _dialogparent);
    QPushButton *overwrite = box.addButton(QStringLiteral("上書きする"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == overwrite;
}

void DocumentCommands::undo_triggered()
{
    // The map and its history stay as they were when the step fails.
    QString error;
    if (!floor()->undo(&error))
        QMessageBox::warning(_dialogparent, QStringLiteral("元に戻す"),
                             QStringLiteral("元に戻せませんでした。\n%1").arg(error));
}

void DocumentCommands::redo_triggered()
{
    QString error;
    if (!floor()->redo(&error))
        QMessageBox::warning(_dialogparent, QStringLiteral("やり直し"),
                             QStringLiteral("やり直せませんでした。\n%1").arg(error));
}

QString DocumentCommands::startdirectory() const
{
    const QString filename = floor()->filename();
    return filename.isEmpty() ? QString() : QFileInfo(filename).path();
}

QString DocumentCommands::withdefaultsuffix(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + defaultsuffix;
}

QString DocumentCommands::askfile(bool save) const
{
    FileDialogRequest request;
    request.save = save;
    if (save)
        request.defaultsuffix = defaultsuffix;
    request.directory = startdirectory();
    request.filter = filefilter;
    request.selectedfilter = selectedfilter;
    return filedialog ? filedialog(request) : runfiledialog(request);
}

void DocumentCommands::closing()
{
    _autosave->removeall(true);
}

void DocumentCommands::autosavefailed(const QString &message)
{
    // Not modal: the warning must not stop the edit under way.
    auto *box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("自動保存"),
                        QStringLiteral("復元用のコピーを保存できません。編集は続けられますが、"
                                       "異常終了したときには変更を復元できません。\n%1")
                            .arg(message),
                        QMessageBox::Ok, _dialogparent);
    box->setObjectName(QStringLiteral("autosavewarning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void DocumentCommands::offerrecovery()
{
    RecoveryOffer offer(_dialogparent, AutoSave::directory());
    std::vector<RecoveryOffer::Restored> chosen = offer.run();
    if (!chosen.empty())
        restore(std::move(chosen));
}

void DocumentCommands::restore(std::vector<RecoveryOffer::Restored> copies)
{
    // The newest copy's floor is shown, in the dungeon of its folder; each
    // other copy takes the place of its floor there.
    Floor *first = nullptr;
    for (RecoveryOffer::Restored &copy : copies) {
        copy.map->filename = copy.info.mapfile;
        copy.map->filestamp = copy.info.stamp;
        Floor *floor =
            first ? _dungeon->adopt(std::move(copy.map)) : _dungeon->reset(std::move(copy.map));
        if (!first)
            first = floor;
        // Unsaved changes of the floor's file: Save writes there, closing asks.
        floor->markunsaved();
        _autosave->adopt(floor, copy.copy);
    }
    reporttitle();
}
