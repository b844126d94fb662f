#include "mainwindow.h"

#include "dungeon.h"
#include "filename.h"
#include "findcommands.h"
#include "floor.h"
#include "floorcommands.h"
#include "floorlist.h"
#include "helpcommands.h"
#include "mainframe.h"
#include "regioncommands.h"
#include "searchdock.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "mapscrollarea.h"
#include "setsizedialog.h"
#include "settings.h"
#include "settingsfile.h"
#include "undomanager.h"
#include "updatecheck.h"

#include <QAction>
#include <QLabel>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include <memory>

namespace {

// Smallest window size taken from the settings.
const QSize minimumwindowsize(320, 240);

// The saved size comes from a file anyone can edit: one beyond the screen
// would ask the platform for a backing store it cannot make. reserve: room
// kept free for the window's frame.
QSize heldtoscreen(const QSize &size, const QSize &reserve = QSize(0, 0))
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize available =
        (screen ? screen->availableGeometry().size() : QSize(1024, 768)) - reserve;
    return size.boundedTo(available).expandedTo(minimumwindowsize.boundedTo(available));
}

} // namespace

MainWindow::MainWindow(const QString &mapfile)
{
    // The order matters: the canvas sizes itself from the tile set, and the
    // first New must already reach the Undo and Redo items.
    setmapimages(std::make_unique<MapImages>(config().showwallmenustring()));
    setmenu();
    // The title holds the modified marker's place before the first report.
    showdisplayname(getfilename(QString()));
    _dungeon = new Dungeon(this);
    connect(_dungeon, &Dungeon::currentchanged, this, &MainWindow::floorshown);
    _document = new DocumentCommands(_dungeon, this, this);
    connect(_document, &DocumentCommands::titlechanged, this, &MainWindow::showdisplayname);
    connect(_document, &DocumentCommands::cleanchanged, this, &MainWindow::showclean);
    connect(_document, &DocumentCommands::fileused, this, &MainWindow::addrecentfile);
    setAcceptDrops(true);
    new_();
    if (!mapfile.isEmpty())
        open(mapfile);

    mainframe = new MainFrame(this);
    mainframe->setObjectName(QStringLiteral("mainframe"));
    mainframe->setfloor(floor());
    setCentralWidget(mainframe);
    connect(mainframe, &MainFrame::edit_refused, this,
            [this](const QString &title, const QString &message) {
                QMessageBox::warning(this, title, message);
            });

    statusbar = new QStatusBar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    statusbar->showMessage(QString());
    setStatusBar(statusbar);
    zoomlabel = new QLabel(statusbar);
    zoomlabel->setObjectName(QStringLiteral("zoomlabel"));
    statusbar->addPermanentWidget(zoomlabel);
    connect(canvas(), &MapFrame::zoomchanged, this, &MainWindow::showzoom);
    // The zoom of the last run; the canvas holds it to its range.
    canvas()->setzoom(config().zoom().value_or(100));
    showzoom(canvas()->zoom());
    addregionactions();
    addfloors();

    auto *searchdock = new SearchDock(this);
    addDockWidget(Qt::RightDockWidgetArea, searchdock);
    searchdock->hide();
    _find = new FindCommands(_dungeon, searchdock, this);
    _find->setmainframe(mainframe);
    restoredocks();

    // Without a stored size the window shows the whole map at the zoom in
    // use, as far as the screen allows. The frame the window manager adds is
    // not known before the window shows: room is kept for a title bar and a
    // border as the style draws them for windows of its own.
    if (const auto size = config().windowsize()) {
        resize(heldtoscreen(*size));
    } else {
        const int border = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        resize(heldtoscreen(sizeHint(), QSize(border, title + border)));
    }

    // The window does not wait for the release feed: the notice shows when
    // the answer comes. The settings can turn the lookup off.
    if (config().boolean(QStringLiteral("checkForUpdates"), true)) {
        _updatecheck = new UpdateCheck(this);
        connect(_updatecheck, &UpdateCheck::finished, mainframe, &MainFrame::showupdate);
        _updatecheck->start();
    }
}

// The panel's selection and clipboard actions, between Undo/Redo and the map's
// settings; their keys act only while the canvas has the focus.
void MainWindow::addregionactions()
{
    QMenu *edit = menuBar()->findChild<QMenu *>(QStringLiteral("editmenu"));
    QAction *before = findChild<QAction *>(QStringLiteral("setmapsizeact"));
    const RegionCommands *region = mainframe->regioncommands;
    edit->insertActions(before,
                        {region->cutact, region->copyact, region->pasteact, region->deleteact});
    edit->insertSeparator(before);
    edit->insertActions(before, {region->selectallact, region->wallboxact, region->fillact});
    edit->insertSeparator(before);
    connect(region, &RegionCommands::message, statusbar,
            [this](const QString &text) { statusbar->showMessage(text, 10000); });
}

void MainWindow::addfloors()
{
    _floors = new FloorCommands(_dungeon, this, this);
    auto *floormenu = new QMenu(QStringLiteral("フロア(&L)"), this);
    floormenu->setObjectName(QStringLiteral("floormenu"));
    floormenu->addAction(_floors->newflooract);
    floormenu->addSeparator();
    floormenu->addAction(_floors->nextflooract);
    floormenu->addAction(_floors->previousflooract);
    QMenu *help = menuBar()->findChild<QMenu *>(QStringLiteral("helpmenu"));
    menuBar()->insertMenu(help->menuAction(), floormenu);

    floordock = new QDockWidget(QStringLiteral("フロア"), this);
    floordock->setObjectName(QStringLiteral("floordock"));
    floorlist = new FloorList(floordock);
    floorlist->setObjectName(QStringLiteral("floorlist"));
    floorlist->setdungeon(_dungeon);
    floordock->setWidget(floorlist);
    addDockWidget(Qt::LeftDockWidgetArea, floordock);
    // The floor chosen takes the keys, as after taking the stairs by the menu:
    // the arrows go on charting rather than moving in the list.
    connect(floorlist, &FloorList::floorchosen, this, [this](Floor *chosen) {
        if (_floors->show(chosen))
            canvas()->setFocus(Qt::OtherFocusReason);
    });

    QAction *toggle = floordock->toggleViewAction();
    toggle->setText(QStringLiteral("フロア一覧(&L)"));
    toggle->setObjectName(QStringLiteral("floorpanelact"));
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("viewmenu"));
    view->addSeparator();
    view->addAction(toggle);
}

void MainWindow::restoredocks()
{
    // The docks as the last run left them (the floor panel, the 検索 dock); a
    // state from a hand-edited file that Qt does not take changes nothing. It
    // is bounded before decoding.
    const QString state = config().text(QStringLiteral("windowState"), QString());
    if (state.size() <= 65536)
        restoreState(QByteArray::fromBase64(state.toLatin1()));
    if (!config().boolean(QStringLiteral("floorPanel"), true))
        floordock->hide();
}

template <typename Slot>
QAction *MainWindow::addaction(QMenu *menu, const char *name, const QString &text, Slot slot,
                               QKeySequence::StandardKey key)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, slot);
    if (key != QKeySequence::UnknownKey)
        action->setShortcuts(key);
    menu->addAction(action);
    return action;
}

void MainWindow::setmenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("filemenu"));
    addaction(file, "newact", QStringLiteral("新規(&N)"), &MainWindow::new_triggered,
              QKeySequence::New);
    addaction(file, "openact", QStringLiteral("開く(&O)..."), &MainWindow::open_triggered,
              QKeySequence::Open);
    recentmenu = file->addMenu(QStringLiteral("最近使ったファイル(&R)"));
    recentmenu->setObjectName(QStringLiteral("recentmenu"));
    connect(recentmenu, &QMenu::aboutToShow, this, &MainWindow::fillrecentmenu);
    fillrecentmenu();
    addaction(file, "saveact", QStringLiteral("上書き保存(&S)"), &MainWindow::save_triggered,
              QKeySequence::Save);
    addaction(file, "saveasact", QStringLiteral("名前をつけて保存(&A)..."),
              &MainWindow::saveas_triggered, QKeySequence::SaveAs);
    addaction(file, "saveallact", QStringLiteral("すべて保存(&L)"), &MainWindow::saveall_triggered)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    file->addSeparator();
    QAction *exportact = addaction(file, "exportact", QStringLiteral("エクスポート(&X)..."),
                                   &MainWindow::export_triggered);
    exportact->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    addaction(file, "exportdungeonact", QStringLiteral("ダンジョンをエクスポート(&D)..."),
              &MainWindow::exportdungeon_triggered);
    addaction(file, "printact", QStringLiteral("印刷(&P)..."), &MainWindow::print_triggered,
              QKeySequence::Print);
    addaction(file, "printpreviewact", QStringLiteral("印刷プレビュー(&V)..."),
              &MainWindow::printpreview_triggered);
    file->addSeparator();
    addaction(file, "exitact", QStringLiteral("終了(&E)"), &MainWindow::exit_triggered,
              QKeySequence::Quit);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("editmenu"));
    undoact = addaction(edit, "undoact", QStringLiteral("元に戻す(&U)"),
                        &MainWindow::undo_triggered, QKeySequence::Undo);
    redoact = addaction(edit, "redoact", QStringLiteral("やり直し(&R)"),
                        &MainWindow::redo_triggered, QKeySequence::Redo);
    edit->addSeparator();
    addaction(edit, "findact", QStringLiteral("検索(&F)"), &MainWindow::find_triggered,
              QKeySequence::Find);
    addaction(edit, "findnextact", QStringLiteral("次を検索(&N)"), &MainWindow::findnext_triggered,
              QKeySequence::FindNext);
    addaction(edit, "findpreviousact", QStringLiteral("前を検索(&V)"),
              &MainWindow::findprevious_triggered, QKeySequence::FindPrevious);
    edit->addSeparator();
    addaction(edit, "setmapsizeact", QStringLiteral("マップのサイズ(&S)"),
              &MainWindow::setmapsize_triggered);
    addaction(edit, "setorigineact", QStringLiteral("座標設定(&O)"),
              &MainWindow::setorigine_triggered);
    QAction *wallmenustring =
        addaction(edit, "togglewallmenustringact", QStringLiteral("壁メニューに文字を表示する(&W)"),
                  &MainWindow::togglewallmenustring_triggered);
    wallmenustring->setCheckable(true);
    // setChecked emits toggled, not triggered: the slot does not run here.
    wallmenustring->setChecked(config().showwallmenustring());

    QMenu *view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("viewmenu"));
    addaction(view, "zoominact", QStringLiteral("拡大(&I)"), &MainWindow::zoomin_triggered,
              QKeySequence::ZoomIn);
    addaction(view, "zoomoutact", QStringLiteral("縮小(&O)"), &MainWindow::zoomout_triggered,
              QKeySequence::ZoomOut);
    addaction(view, "actualsizeact", QStringLiteral("実寸(100%)(&R)"),
              &MainWindow::actualsize_triggered)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    addaction(view, "fittowindowact", QStringLiteral("ウィンドウに合わせる(&F)"),
              &MainWindow::fittowindow_triggered)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_9));

    QMenu *help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("helpmenu"));
    addaction(help, "tutorialact", QStringLiteral("ヘルプの表示(&H)"),
              &MainWindow::tutorial_triggered, QKeySequence::HelpContents);
    addaction(help, "projectact", QStringLiteral("プロジェクトのWebサイト(&W)"),
              &MainWindow::project_triggered);
    addaction(help, "aboutact", QStringLiteral("Karveloについて(&A)..."),
              &MainWindow::about_triggered);
}

void MainWindow::setTitle(const QString &filename)
{
    showdisplayname(getfilename(filename));
}

QString MainWindow::getfilename(const QString &filename)
{
    return DocumentCommands::getfilename(filename);
}

void MainWindow::showdisplayname(const QString &displayname)
{
    // Qt shows "[*]" as "*" while the window is modified and drops it
    // otherwise; a name that holds the placeholder itself doubles it.
    QString name = displayname;
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + QStringLiteral("[*] - Karvelo"));
}

void MainWindow::showclean(bool clean)
{
    setWindowModified(!clean);
}

Floor *MainWindow::floor() const
{
    return _dungeon->current();
}

void MainWindow::floorshown(Floor *floor)
{
    // Nothing during start-up, before the panel exists.
    if (mainframe)
        mainframe->setfloor(floor);
    if (!floor)
        return;
    connect(floor, &Floor::historychanged, this, &MainWindow::updateundostate,
            Qt::UniqueConnection);
    updateundostate(floor->history()->canundo(), floor->history()->canredo());
}

void MainWindow::export_triggered()
{
    _export.export_triggered();
}

void MainWindow::exportdungeon_triggered()
{
    _export.exportdungeon_triggered();
}

void MainWindow::print_triggered()
{
    _export.print_triggered();
}

void MainWindow::printpreview_triggered()
{
    _export.printpreview_triggered();
}

void MainWindow::new_()
{
    _document->new_();
}

bool MainWindow::open(const QString &path)
{
    return _document->open(path);
}

bool MainWindow::save(const QString &path)
{
    return _document->save(path);
}

bool MainWindow::confirmdiscarding()
{
    return _document->confirmdiscarding();
}

bool MainWindow::exit()
{
    if (!confirmdiscarding())
        return false;
    // Saved or discarded: nothing is left to recover.
    _document->closing();
    // A lookup still waiting for the feed ends with the window.
    if (_updatecheck)
        _updatecheck->cancel();
    config().setwindowsize(size());
    config().setzoom(canvas()->zoom());
    config().setboolean(QStringLiteral("floorPanel"), !floordock->isHidden());
    config().settext(QStringLiteral("windowState"), QString::fromLatin1(saveState().toBase64()));
    SettingsFile::save(this);
    return true;
}

void MainWindow::fillrecentmenu()
{
    recentmenu->clear();
    const QStringList paths = config().recentfiles();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        QString shown = QDir::toNativeSeparators(FileName::display(path));
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction *action = recentmenu->addAction(number + QLatin1Char(' ') + shown);
        // A map that is gone stays listed, greyed, until the list is cleared.
        action->setEnabled(FileName::isfile(path));
        connect(action, &QAction::triggered, this, [this, path] { _document->openasked(path); });
    }
    if (!paths.isEmpty())
        recentmenu->addSeparator();
    QAction *clear = recentmenu->addAction(QStringLiteral("履歴を消去"));
    clear->setObjectName(QStringLiteral("clearrecentact"));
    clear->setEnabled(!paths.isEmpty());
    connect(clear, &QAction::triggered, this, &MainWindow::clearrecentfiles_triggered);
}

void MainWindow::addrecentfile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = config().recentfiles();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    config().setrecentfiles(paths.mid(0, maxrecentfiles));
    fillrecentmenu();
}

void MainWindow::clearrecentfiles_triggered()
{
    config().setrecentfiles({});
    fillrecentmenu();
}

QString MainWindow::droppedmap(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() &&
            url.toLocalFile().endsWith(QStringLiteral(".karvelo"), Qt::CaseInsensitive))
            return url.toLocalFile();
    return QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedmap(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString path = droppedmap(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // The prompt runs after the drop has finished: the program the file came
    // from is not kept waiting while the user answers.
    QMetaObject::invokeMethod(
        this, [this, path] { _document->openasked(path); }, Qt::QueuedConnection);
}

void MainWindow::offerrecovery()
{
    _document->offerrecovery();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (exit())
        event->accept();
    else
        event->ignore();
}

void MainWindow::exit_triggered()
{
    close();
}

void MainWindow::togglewallmenustring_triggered()
{
    // The tile set and the wall menus keep their texts until the next start.
    config().setshowwallmenustring(!config().showwallmenustring());
    QMessageBox::information(this, QStringLiteral("壁メニューに文字を表示する"),
                             QStringLiteral("表示の切替は再起動後に有効になります。"),
                             QMessageBox::Ok);
}

bool MainWindow::new_triggered()
{
    return _document->new_triggered();
}

void MainWindow::open_triggered()
{
    _document->open_triggered();
}

bool MainWindow::save_triggered()
{
    return _document->save_triggered();
}

bool MainWindow::saveall_triggered()
{
    return _document->saveall_triggered();
}

bool MainWindow::saveas_triggered()
{
    return _document->saveas_triggered();
}

void MainWindow::undo_triggered()
{
    _document->undo_triggered();
}

void MainWindow::redo_triggered()
{
    _document->redo_triggered();
}

void MainWindow::find_triggered()
{
    _find->find_triggered();
}

void MainWindow::findnext_triggered()
{
    _find->findnext_triggered();
}

void MainWindow::findprevious_triggered()
{
    _find->findprevious_triggered();
}

MapFrame *MainWindow::canvas() const
{
    return mainframe->mapframe;
}

void MainWindow::setmapsize_triggered()
{
    Floor *resized = floor();
    SetSizeDialog dialog(this);
    dialog.setoriginalsize(resized->map()->width(), resized->map()->height());
    dialog.exec_();
    // The dialog ran its own event loop: the floor asked for is the one resized.
    if (dialog.result() != QDialog::Accepted || resized != floor())
        return;
    const SetSizeDialog::Change change = dialog.getsize();
    MapEngine &map = *resized->map();
    // A map the reader could not read back is refused; nothing changed then.
    QString error;
    if (!map.changesize(change.top, change.bottom, change.left, change.right, &error)) {
        QMessageBox::warning(this, QStringLiteral("マップのサイズ"), error);
        return;
    }
    // The floor tells the canvas, which takes the new size.
    resized->record();
}

void MainWindow::setorigine_triggered()
{
    const QString title = QStringLiteral("座標設定");
    if (canvas()->setoriginemode) {
        QMessageBox::information(this, title, QStringLiteral("座標設定を中止します。"),
                                 QMessageBox::Ok);
        canvas()->setoriginemode = false;
        return;
    }
    const int answer = QMessageBox::information(
        this, title, QStringLiteral("基準にする地点をクリックしてください。"),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok)
        canvas()->setoriginemode = true;
}

// Zooming keeps the middle of the view where it is; Ctrl + wheel keeps the
// point under the pointer instead (the scroll area does that).
void MainWindow::zoomin_triggered()
{
    mainframe->scrollarea()->zoomto(MapFrame::nextzoom(canvas()->zoom(), 1));
}

void MainWindow::zoomout_triggered()
{
    mainframe->scrollarea()->zoomto(MapFrame::nextzoom(canvas()->zoom(), -1));
}

void MainWindow::actualsize_triggered()
{
    mainframe->scrollarea()->zoomto(100);
}

void MainWindow::fittowindow_triggered()
{
    mainframe->scrollarea()->zoomto(mainframe->scrollarea()->fitzoom());
}

void MainWindow::showzoom(int percent)
{
    zoomlabel->setText(QStringLiteral("%1%").arg(percent));
}

void MainWindow::tutorial_triggered()
{
    openhelppage(this);
}

void MainWindow::project_triggered()
{
    openwebsite(this);
}

void MainWindow::about_triggered()
{
    showabout(this);
}

void MainWindow::updateundostate(bool canundo, bool canredo)
{
    // A floor shown before tells of its own history.
    if (qobject_cast<Floor *>(sender()) && sender() != floor())
        return;
    undoact->setEnabled(canundo);
    redoact->setEnabled(canredo);
}
