/*
 * Makes the three floor actions and carries them out on the dungeon. Next, previous and new floor
 * all end in show(), which reports a floor that could not be shown. Making a floor first checks
 * that there is a folder for it, then asks the name, then creates and shows it.
 */
#include "floorcommands.h"

#include "dungeon.h"
#include "filename.h"
#include "floor.h"

#include <QAction>
#include <QInputDialog>
#include <QMessageBox>

FloorCommands::NameDialog FloorCommands::namedialog = &FloorCommands::runnamedialog;

QString FloorCommands::runnamedialog(QWidget *parent, const QString &title, const QString &label)
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok);
    // Cancelling and accepting an empty name look the same to the caller: both give an empty
    // string, and no floor is made.
    return ok ? name : QString();
}

FloorCommands::FloorCommands(Dungeon *dungeon, QWidget *dialogparent, QObject *parent)
    : QObject(parent), _dungeon(dungeon), _dialogparent(dialogparent)
{
    newflooract = new QAction(QStringLiteral("新しいフロア(&N)..."), this);
    newflooract->setObjectName(QStringLiteral("newflooract"));
    connect(newflooract, &QAction::triggered, this, &FloorCommands::newfloor_triggered);
    nextflooract = new QAction(QStringLiteral("次のフロア(&X)"), this);
    nextflooract->setObjectName(QStringLiteral("nextflooract"));
    nextflooract->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    connect(nextflooract, &QAction::triggered, this, &FloorCommands::next_triggered);
    previousflooract = new QAction(QStringLiteral("前のフロア(&P)"), this);
    previousflooract->setObjectName(QStringLiteral("previousflooract"));
    previousflooract->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    connect(previousflooract, &QAction::triggered, this, &FloorCommands::previous_triggered);
}

// A null floor returns false without a warning, so next and previous can pass on the result of
// neighbour() unchecked.
bool FloorCommands::show(Floor *floor)
{
    if (!floor)
        return false;
    QString error;
    if (_dungeon->show(floor, &error))
        return true;
    QMessageBox::warning(_dialogparent, QStringLiteral("フロア"),
                         QStringLiteral("%1 を表示できませんでした。\n%2")
                             .arg(FileName::display(floor->filename()), error));
    return false;
}

void FloorCommands::next_triggered()
{
    show(_dungeon->neighbour(1));
}

void FloorCommands::previous_triggered()
{
    show(_dungeon->neighbour(-1));
}

Floor *FloorCommands::newfloor_triggered()
{
    const QString title = QStringLiteral("新しいフロア");
    // Refused early: an untitled map has no folder to put a floor in.
    QString path;
    // The name "x" is only a probe: with no folder, checkname() is asked for its reason, which
    // becomes the warning's text. The path it fills in is not used.
    const QString nofolder =
        _dungeon->folder().isEmpty() ? _dungeon->checkname(QStringLiteral("x"), &path) : QString();
    if (!nofolder.isEmpty()) {
        QMessageBox::warning(_dialogparent, title, nofolder);
        return nullptr;
    }
    // Calling an empty std::function throws, so an unset namedialog falls back to the built-in
    // dialog.
    const QString name =
        namedialog ? namedialog(_dialogparent, title, QStringLiteral("フロアの名前 (ファイル名):"))
                   : runnamedialog(_dialogparent, title, QString());
    if (name.isEmpty())
        return nullptr;
    QString error;
    Floor *floor = _dungeon->create(name, &error);
    if (!floor) {
        QMessageBox::warning(
            _dialogparent, title,
            QStringLiteral("フロア「%1」を作れませんでした。\n%2").arg(name, error));
        return nullptr;
    }
    // The result is ignored on purpose of the return value: the floor exists by now, so it is
    // returned even when showing it failed and was reported.
    show(floor);
    return floor;
}
