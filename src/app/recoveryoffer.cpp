#include "recoveryoffer.h"

#include "documentcommands.h"
#include "filename.h"
#include "mapengine.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(FileName::display(path));
}

} // namespace

RecoveryOffer::RecoveryOffer(QWidget *dialogparent, const QString &directory,
                             const QString &ownname)
    : _dialogparent(dialogparent), _directory(directory), _ownname(ownname)
{
}

RecoveryOffer::Chosen RecoveryOffer::run()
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
    const QString own = _ownname;
    const bool listed = wait(
        [listing, directory, own] {
            const QFileInfoList copies = QDir(directory).entryInfoList(
                {QLatin1Char('*') + RecoveryFile::suffix}, QDir::Files, QDir::Time);
            for (const QFileInfo &copy : copies) {
                if (copy.fileName() == own)
                    continue;
                const QString path = copy.filePath();
                RecoveryFile::Info info;
                QString error;
                if (!RecoveryFile::readinfo(path, &info, &error))
                    listing->setaside.append({path, RecoveryFile::setaside(path), error});
                // Another editor running now keeps its own copy.
                else if (!RecoveryFile::running(info))
                    listing->found.append({path, info});
            }
        },
        QStringLiteral("復元用のコピーを探しています…"));
    Chosen chosen;
    if (!listed)
        return chosen;

    QVector<SetAside> setaside = listing->setaside;
    for (const Found &found : qAsConst(listing->found)) {
        struct Reading
        {
            std::unique_ptr<MapEngine> map;
            RecoveryFile::Info info;
            QString error;
            QString aside;
        };
        auto reading = std::make_shared<Reading>();
        const QString path = found.path;
        // Read before asking, so that only a copy that can be restored is offered.
        const bool read = wait(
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
        if (!read)
            break;
        if (!reading->map) {
            setaside.append({path, reading->aside, reading->error});
            continue;
        }
        const int answer = ask(reading->info);
        if (answer > 0) {
            chosen.map = std::move(reading->map);
            chosen.info = reading->info;
            chosen.copy = path;
            break;
        }
        if (answer < 0)
            break;
        RecoveryFile::remove(path);
    }
    if (!setaside.isEmpty())
        report(setaside);
    return chosen;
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

int RecoveryOffer::ask(const RecoveryFile::Info &info)
{
    const QString map = info.mapfile.isEmpty()
                            ? DocumentCommands::getfilename(QString())
                            : QStringLiteral("%1 (%2)").arg(
                                  DocumentCommands::getfilename(info.mapfile), shown(info.mapfile));
    QMessageBox box(QMessageBox::Question, QStringLiteral("復元"),
                    QStringLiteral("保存されていない変更が残っています。\n"
                                   "地図: %1\n書き込まれた日時: %2\n"
                                   "復元しますか?")
                        .arg(map, QLocale().toString(info.written, QLocale::LongFormat)),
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
