#include "recoveryoffer.h"

#include "documentcommands.h"
#include "filename.h"
#include "mapengine.h"
#include "naturalorder.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(FileName::display(path));
}

// The folder of the map a copy was kept for; empty for an untitled map.
QString dungeonof(const RecoveryFile::Info &info)
{
    return info.mapfile.isEmpty() ? QString() : QFileInfo(info.mapfile).absolutePath();
}

QString floorof(const RecoveryFile::Info &info)
{
    return info.mapfile.isEmpty() ? QString()
                                  : QDir::cleanPath(QFileInfo(info.mapfile).absoluteFilePath());
}

} // namespace

RecoveryOffer::RecoveryOffer(QWidget *dialogparent, const QString &directory)
    : _dialogparent(dialogparent), _directory(directory)
{
}

std::vector<RecoveryOffer::Restored> RecoveryOffer::run()
{
    // What the threads fill is shared with them: a wait cancelled leaves
    // the thread to end on its own, with its results.
    struct Listing
    {
        QVector<SetAside> setaside;
        QVector<Found> found;
    };
    auto listing = std::make_shared<Listing>();
    const QString directory = _directory;
    const bool listed = wait(
        [listing, directory] {
            const QFileInfoList copies = QDir(directory).entryInfoList(
                {QLatin1Char('*') + RecoveryFile::suffix}, QDir::Files, QDir::Time);
            for (const QFileInfo &copy : copies) {
                const QString path = copy.filePath();
                RecoveryFile::Info info;
                QString error;
                if (!RecoveryFile::readinfo(path, &info, &error))
                    listing->setaside.append({path, RecoveryFile::setaside(path), error});
                // An editor running now (this one too) keeps its own copies.
                else if (!RecoveryFile::running(info))
                    listing->found.append(
                        {path, info, copy.size(), dungeonof(info), floorof(info)});
            }
        },
        QStringLiteral("復元用のコピーを探しています…"));
    std::vector<Restored> chosen;
    if (!listed)
        return chosen;

    QVector<SetAside> setaside = listing->setaside;
    for (const Group &group : groups(listing->found)) {
        std::vector<Restored> read;
        // Read before asking, so that only copies that can be restored are offered.
        if (!readgroup(group, &read, &setaside))
            break;
        if (read.empty())
            continue;
        const int answer = ask(read);
        if (answer > 0) {
            chosen = std::move(read);
            break;
        }
        if (answer < 0)
            break;
        for (const Restored &copy : read)
            RecoveryFile::remove(copy.copy);
    }
    if (!setaside.isEmpty())
        report(setaside);
    return chosen;
}

QVector<RecoveryOffer::Group> RecoveryOffer::groups(const QVector<Found> &found)
{
    // found is newest first, and so are the groups, by their newest copy.
    QVector<Group> groups;
    for (const Found &copy : found) {
        Group *joined = nullptr;
        // A copy joins the copies its editor kept of the same dungeon, unless
        // the group holds its floor already (a second copy of one floor is
        // offered on its own) or is full.
        for (Group &group : groups) {
            const Found &first = group.first();
            if (copy.folder.isEmpty() || first.folder != copy.folder ||
                first.info.pid != copy.info.pid ||
                first.info.processstart != copy.info.processstart || group.size() >= maxpergroup)
                continue;
            qint64 bytes = copy.size;
            bool samefloor = false;
            for (const Found &member : qAsConst(group)) {
                bytes += member.size;
                samefloor = samefloor || member.floor == copy.floor;
            }
            if (!samefloor && bytes <= maxgroupbytes) {
                joined = &group;
                break;
            }
        }
        if (joined)
            joined->append(copy);
        else
            groups.append(Group{copy});
    }
    return groups;
}

bool RecoveryOffer::readgroup(const Group &group, std::vector<Restored> *read,
                              QVector<SetAside> *setaside)
{
    for (const Found &found : group) {
        struct Reading
        {
            std::unique_ptr<MapEngine> map;
            RecoveryFile::Info info;
            QString error;
            QString aside;
        };
        auto reading = std::make_shared<Reading>();
        const QString path = found.path;
        const bool done = wait(
            [reading, path] {
                QByteArray document;
                if (RecoveryFile::read(path, &reading->info, &document, &reading->error)) {
                    auto map = std::make_unique<MapEngine>(1, 1, 1, 1, 0, 0);
                    if (MapReader::loadfromfile(document, *map, &reading->error))
                        reading->map = std::move(map);
                }
                if (!reading->map)
                    reading->aside = RecoveryFile::setaside(path);
            },
            QStringLiteral("復元用のコピー %1 を読んでいます…").arg(shown(path)));
        if (!done)
            return false;
        if (reading->map)
            read->push_back({std::move(reading->map), reading->info, path});
        else
            setaside->append({path, reading->aside, reading->error});
    }
    return true;
}

bool RecoveryOffer::wait(const std::function<void()> &work, const QString &label)
{
    // The application's pool: a read cancelled and left running is waited
    // for when the program ends, never cut off in the middle.
    auto done = std::make_shared<std::atomic_bool>(false);
    QThreadPool::globalInstance()->start([work, done] {
        work();
        *done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, done] {
        if (*done)
            loop.quit();
    });
    poll.start(pollinterval);
    // Input waits until the copy is read, so that no edit is made to a map a
    // restore would replace; the window still paints.
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (*done)
        return true;
    QProgressDialog progress(label, QStringLiteral("キャンセル"), 0, 0, _dialogparent);
    progress.setObjectName(QStringLiteral("recoveryprogress"));
    progress.setWindowTitle(QStringLiteral("復元"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    progress.show();
    loop.exec();
    return *done;
}

QString RecoveryOffer::floorlist(const std::vector<Restored> &copies)
{
    // In the order the floor panel lists them.
    QStringList names;
    for (const Restored &copy : copies)
        names << DocumentCommands::getfilename(copy.info.mapfile);
    std::sort(names.begin(), names.end(), &NaturalOrder::less);
    if (names.size() > namedinmessage) {
        const int more = names.size() - namedinmessage;
        names.erase(names.begin() + namedinmessage, names.end());
        names << QStringLiteral("ほかに %1 個").arg(more);
    }
    return names.join(QStringLiteral("、"));
}

int RecoveryOffer::ask(const std::vector<Restored> &copies)
{
    // The newest copy comes first: its time is the changes' latest.
    const RecoveryFile::Info &info = copies.front().info;
    QString what;
    if (copies.size() > 1)
        what = QStringLiteral("ダンジョン: %1\nフロア (%2 個): %3")
                   .arg(shown(dungeonof(info)))
                   .arg(copies.size())
                   .arg(floorlist(copies));
    else if (info.mapfile.isEmpty())
        what = QStringLiteral("地図: %1").arg(DocumentCommands::getfilename(QString()));
    else
        what = QStringLiteral("地図: %1 (%2)")
                   .arg(DocumentCommands::getfilename(info.mapfile), shown(info.mapfile));
    QMessageBox box(QMessageBox::Question, QStringLiteral("復元"),
                    QStringLiteral("保存されていない変更が残っています。\n"
                                   "%1\n書き込まれた日時: %2\n"
                                   "復元しますか?")
                        .arg(what, QLocale().toString(info.written, QLocale::LongFormat)),
                    QMessageBox::NoButton, _dialogparent);
    QPushButton *restorebutton = box.addButton(QStringLiteral("復元する"), QMessageBox::AcceptRole);
    QPushButton *discardbutton =
        box.addButton(QStringLiteral("破棄する"), QMessageBox::DestructiveRole);
    box.setDefaultButton(restorebutton);
    box.exec();
    if (box.clickedButton() == restorebutton)
        return 1;
    if (box.clickedButton() == discardbutton)
        return 0;
    return -1;
}

void RecoveryOffer::report(const QVector<SetAside> &setaside)
{
    // The folder is named once; each copy by its name in it.
    QStringList lines;
    for (int i = 0; i < setaside.size() && i < namedinmessage; ++i) {
        const SetAside &copy = setaside.at(i);
        lines << QStringLiteral("・%1: %2 → %3")
                     .arg(FileName::display(QFileInfo(copy.path).fileName()), copy.reason,
                          copy.aside.isEmpty()
                              ? QStringLiteral("(名前を変えられないため、そのままです)")
                              : FileName::display(QFileInfo(copy.aside).fileName()));
    }
    if (setaside.size() > namedinmessage)
        lines << QStringLiteral("ほかに %1 個").arg(setaside.size() - namedinmessage);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("復元"),
                    QStringLiteral("フォルダ %1 に読めない復元用のコピーが %2 個ありました。"
                                   "どれも消さずに、名前を変えて残してあります。\n\n%3")
                        .arg(shown(_directory))
                        .arg(setaside.size())
                        .arg(lines.join(QLatin1Char('\n'))),
                    QMessageBox::Ok, _dialogparent);
    box.setObjectName(QStringLiteral("recoverysetaside"));
    box.exec();
}
