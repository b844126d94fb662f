#include "exportcommands.h"
#include "exporttools.h"
#include "testfiles.h"
#include "dungeon.h"
#include "floor.h"
#include "exportoptionsdialog.h"
#include "mainwindow.h"
#include "windowfloor.h"
#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "mapsheet.h"
#include "modaldriver.h"
#include "settings.h"
#include "windowsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using modaldriver::ModalGuard;
using modaldriver::whenmodal;

// Export, printing and the print preview as the File menu runs them: the
// options dialog, the file dialog's answer, the settings and what is written.
class TestExportCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formatfromfilterorextension_data();
    void formatfromfilterorextension();
    void optionsareusedandremembered();
    void cancelledoptionswritenothing();
    void failureiswarnedandleavesnofile();
    void printpreviewpages_data();
    void printpreviewpages();
    void printpreviewrefused_data();
    void printpreviewrefused();
    void longexportcancelled();
    void exportontothemaprefused();
    void dungeonmatchescommandline();
    void dungeonfailures_data();
    void dungeonfailures();

private:
    // A map file of side by side cells with walls, in the test's folder.
    QString bigmapfile(int side);
    // Answers the options dialog: scale, rulers, notes and (printing) fitting.
    static void answeroptions(int scale, bool rulers, bool notes, bool fit = true);
    static void trigger(MainWindow &window, const char *action);

    std::unique_ptr<QTemporaryDir> _dir;
    QString _answer;
    QString _answerfilter;
};

void TestExportCommands::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    usewindowsettings(_dir->path());
    _answer.clear();
    _answerfilter = QStringLiteral("PNG (*.png)");
    ExportCommands::filedialog = [this](QWidget *, const QString &, QString *filter) {
        *filter = _answerfilter;
        return _answer;
    };
    ExportCommands::atlasfiledialog = [this](QWidget *, const QString &, QString *) {
        return _answer;
    };
}

void TestExportCommands::cleanup()
{
    ExportCommands::filedialog = &ExportCommands::runfiledialog;
    ExportCommands::atlasfiledialog = &ExportCommands::runatlasfiledialog;
    config().clear();
    _dir.reset();
}

void TestExportCommands::answeroptions(int scale, bool rulers, bool notes, bool fit)
{
    whenmodal<ExportOptionsDialog>([=](ExportOptionsDialog *dialog) {
        dialog->scalebox->setValue(scale);
        dialog->rulersbox->setChecked(rulers);
        dialog->notesbox->setChecked(notes);
        if (dialog->fitbox)
            dialog->fitbox->setChecked(fit);
        dialog->buttonbox->button(QDialogButtonBox::Ok)->click();
    });
}

void TestExportCommands::trigger(MainWindow &window, const char *action)
{
    QAction *found = window.findChild<QAction *>(QLatin1String(action));
    QVERIFY(found);
    found->trigger();
}

void TestExportCommands::formatfromfilterorextension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("no extension, SVG filter") << "map"
                                              << "SVG (*.svg)"
                                              << "map.svg" << QByteArray("<?xml");
    QTest::newRow("no extension, PDF filter") << "map"
                                              << "PDF (*.pdf)"
                                              << "map.pdf" << QByteArray("%PDF");
    QTest::newRow("typed extension wins over the filter") << "map.png"
                                                          << "PDF (*.pdf)"
                                                          << "map.png" << QByteArray("\x89PNG");
    QTest::newRow("an unknown extension gets the filter's")
        << "map.v2"
        << "PNG (*.png)"
        << "map.v2.png" << QByteArray("\x89PNG");
}

void TestExportCommands::formatfromfilterorextension()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);

    MainWindow window;
    _answer = _dir->filePath(typed);
    _answerfilter = filter;
    answeroptions(100, false, false);
    trigger(window, "exportact");

    QFile file(_dir->filePath(written));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QVERIFY(file.read(start.size()) == start);
    if (typed != written)
        QVERIFY(!QFile::exists(_answer));
}

// The dialog's choices shape the file, are kept in the settings and are
// offered again next time.
void TestExportCommands::optionsareusedandremembered()
{
    MainWindow window;
    windowmap()->setmark(2, 3, QStringLiteral("宝"));
    _answer = _dir->filePath(QStringLiteral("big.png"));
    answeroptions(200, false, true);
    trigger(window, "exportact");

    const QImage plain = MapExporter::renderimage(*windowmap(), *mapimages(), ExportOptions());
    const QImage written(_answer);
    QVERIFY(!written.isNull());
    // The sheet is as wide as the map, or as the least width of the list.
    QCOMPARE(written.width(), std::max(plain.width(), MapSheet::leastnoteswidth) * 2);
    // The notes list lies below the map.
    QVERIFY(written.height() > plain.height() * 2);

    const ExportOptions kept = config().exportoptions();
    QCOMPARE(kept.scale, 200);
    QVERIFY(!kept.rulers);
    QVERIFY(kept.notes);

    bool offered = false;
    whenmodal<ExportOptionsDialog>([&offered](ExportOptionsDialog *dialog) {
        offered = dialog->scalebox->value() == 200 && !dialog->rulersbox->isChecked() &&
                  dialog->notesbox->isChecked();
        dialog->reject();
    });
    trigger(window, "exportact");
    QVERIFY(offered);
}

void TestExportCommands::cancelledoptionswritenothing()
{
    MainWindow window;
    _answer = _dir->filePath(QStringLiteral("never.png"));
    whenmodal<ExportOptionsDialog>([](ExportOptionsDialog *dialog) { dialog->reject(); });
    trigger(window, "exportact");
    QVERIFY(!QFile::exists(_answer));
    QVERIFY(!config().root()->get(QStringLiteral("exportOptions")));

    // A cancelled file dialog asks nothing more.
    _answer.clear();
    ModalGuard guard;
    trigger(window, "exportact");
    QCOMPARE(guard.opened(), 0);
}

// A folder that does not exist: the warning names the file, nothing is left.
void TestExportCommands::failureiswarnedandleavesnofile()
{
    MainWindow window;
    _answer = _dir->filePath(QStringLiteral("missing/map.pdf"));
    answeroptions(100, true, false);
    QString warning;
    // Waits through the options dialog for the warning.
    whenmodal<QMessageBox>([&warning](QMessageBox *box) {
        warning = box->text();
        box->accept();
    });
    trigger(window, "exportact");
    QVERIFY2(warning.contains(QDir::toNativeSeparators(_answer)), qPrintable(warning));
    QVERIFY(!QFile::exists(_answer));
    QVERIFY(!QFileInfo::exists(_dir->filePath(QStringLiteral("missing"))));
}

void TestExportCommands::printpreviewpages_data()
{
    QTest::addColumn<bool>("fit");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("fitted to one page") << true << 800 << 0 << 1 << 1;
    QTest::newRow("fitted, notes on a page of their own") << true << 100 << 5 << 2 << 2;
    // 20 x 20 cells at 400 % are about 20 inches square: at least three
    // pages across and two down on A4 or Letter.
    QTest::newRow("at 400 % across pages") << false << 400 << 0 << 6 << 12;
}

// The preview lays out the pages the printer would get.
void TestExportCommands::printpreviewpages()
{
    QFETCH(bool, fit);
    QFETCH(int, scale);
    QFETCH(int, notes);
    QFETCH(int, minimum);
    QFETCH(int, maximum);

    MainWindow window;
    for (int i = 0; i < notes; ++i)
        windowmap()->setdetail(i, 0, QStringLiteral("note %1").arg(i));
    answeroptions(scale, false, notes > 0, fit);
    int pages = -1;
    // Waits through the options dialog for the preview.
    whenmodal<QPrintPreviewDialog>([&pages](QPrintPreviewDialog *preview) {
        auto *widget = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(widget);
        QTRY_VERIFY(widget->pageCount() > 0);
        pages = widget->pageCount();
        preview->reject();
    });
    trigger(window, "printpreviewact");
    QVERIFY2(pages >= minimum && pages <= maximum, qPrintable(QString::number(pages)));
    QCOMPARE(config().printfittopage(), fit);
}

QString TestExportCommands::bigmapfile(int side)
{
    MapEngine map(side, side, 1, -1, 0, side - 1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            map.setdata(x, y, 'h', 1 + (x + y) % 3);
    const QString file = _dir->filePath(QStringLiteral("big.karvelo"));
    return map.save(file) ? file : QString();
}

void TestExportCommands::printpreviewrefused_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("reason");
    // 100 x 100 cells at 800 % are some 200 inches a side: hundreds of pages.
    QTest::newRow("too many pages") << 100 << 800 << false << "ページに合わせる";
    QTest::newRow("too many cells on one page") << 600 << 100 << true << "マス";
}

// Beyond the bounds the preview is not made: a warning says why and what
// to do instead.
void TestExportCommands::printpreviewrefused()
{
    QFETCH(int, side);
    QFETCH(int, scale);
    QFETCH(bool, fit);
    QFETCH(QString, reason);
    const QString file = bigmapfile(side);
    QVERIFY(!file.isEmpty());
    MainWindow window(file);
    answeroptions(scale, false, false, fit);
    QString warning;
    bool previewed = false;
    whenmodal<QMessageBox>([&warning](QMessageBox *box) {
        warning = box->text();
        box->accept();
    });
    whenmodal<QPrintPreviewDialog>([&previewed](QPrintPreviewDialog *preview) {
        previewed = true;
        preview->reject();
    });
    trigger(window, "printpreviewact");
    QVERIFY(!previewed);
    QVERIFY2(warning.contains(reason), qPrintable(warning));
}

// An export that takes more than a moment shows its progress; its cancel
// stops it with nothing written, nothing left and no warning.
void TestExportCommands::longexportcancelled()
{
    const QString file = bigmapfile(200);
    QVERIFY(!file.isEmpty());
    MainWindow window(file);
    ExportCommands commands(&window);
    const int delay = ExportCommands::progressdelay;
    ExportCommands::progressdelay = 0;
    const auto restore = qScopeGuard([delay] { ExportCommands::progressdelay = delay; });
    int warnings = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&warnings] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            ++warnings;
            box->close();
        }
    });
    watch.start();
    for (const char *name : {"big.png", "big.svg", "big.pdf"}) {
        bool shown = false;
        whenmodal<QProgressDialog>([&shown](QProgressDialog *progress) {
            shown = true;
            progress->cancel();
        });
        const QString path = _dir->filePath(QLatin1String(name));
        QVERIFY(!commands.exportto(path, ExportOptions()));
        QVERIFY2(shown, name);
        QVERIFY(!QFile::exists(path));
    }
    QCOMPARE(warnings, 0);
    QCOMPARE(QDir(_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("big.karvelo")}));
}

// The menu export refuses the open map's own file, by a link as well.
void TestExportCommands::exportontothemaprefused()
{
    const QString file = _dir->filePath(QStringLiteral("m.karvelo"));
    QVERIFY(MapEngine(3, 3, 1, -1, 0, 2).save(file));
    const QByteArray saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString link = _dir->filePath(QStringLiteral("m.png"));
    QVERIFY(QFile::link(file, link));
    MainWindow window(file);
    ExportCommands commands(&window);
    QString warning;
    whenmodal<QMessageBox>([&warning](QMessageBox *box) {
        warning = box->text();
        box->accept();
    });
    QVERIFY(!commands.exportto(link, ExportOptions()));
    QVERIFY2(warning.contains(QDir::toNativeSeparators(link)), qPrintable(warning));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
    QVERIFY(QFileInfo(link).isSymLink());
}

// The dungeon exported from the menu is the command line's atlas of the same
// maps page for page: the floor with unsaved changes as the window has it,
// a shown floor and a floor never read from their files, in the floor
// panel's order. The open floors stay as they were.
void TestExportCommands::dungeonmatchescommandline()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "poppler-utils is not installed");
    QDir top(_dir->path());
    QVERIFY(top.mkdir(QStringLiteral("window")) && top.mkdir(QStringLiteral("copies")));
    const QStringList names{"b1f", "b2f", "b10f"};
    for (const QString &name : names)
        QVERIFY(writefile(top.filePath(QStringLiteral("window/%1.karvelo").arg(name)),
                          floorfile(name)));
    const QString first = top.filePath(QStringLiteral("window/b1f.karvelo"));
    MainWindow window(first);
    Dungeon *dungeon = window.dungeon();
    QTRY_COMPARE(dungeon->floors().size(), 3);
    window.floor()->map()->setdetail(1, 1, QStringLiteral("窓で書いたメモ"));
    window.floor()->record();
    Floor *second = dungeon->find(top.filePath(QStringLiteral("window/b2f.karvelo")));
    QVERIFY(second && dungeon->show(second));
    Floor *unread = dungeon->find(top.filePath(QStringLiteral("window/b10f.karvelo")));
    QVERIFY(unread && !unread->isread());

    // The same maps on disk, the edited floor as the window has it.
    QStringList copies;
    for (const QString &name : names) {
        copies += top.filePath(QStringLiteral("copies/%1.karvelo").arg(name));
        QVERIFY(
            writefile(copies.constLast(), name == QLatin1String("b1f")
                                              ? dungeon->find(first)->map()->savestring().toUtf8()
                                              : floorfile(name)));
    }

    _answer = top.filePath(QStringLiteral("menu.pdf"));
    answeroptions(150, true, true);
    trigger(window, "exportdungeonact");
    QVERIFY(QFile::exists(_answer));

    const QString cli = top.filePath(QStringLiteral("cli.pdf"));
    QProcess process;
    process.start(QStringLiteral(KARVELO_BINARY_DIR "/karvelo"),
                  QStringList{"--export", cli, "--scale", "150", "--rulers", "--notes"} + copies);
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const QStringList menu = pdfpagetexts(_answer);
    QCOMPARE(menu.size(), 7);
    QCOMPARE(menu, pdfpagetexts(cli));
    QVERIFY2(menu.at(2).contains(QStringLiteral("窓で書いたメモ")), qPrintable(menu.at(2)));
    QVERIFY2(menu.at(6).contains(QStringLiteral("b10f の銀の鍵")), qPrintable(menu.at(6)));
    // Nothing the window holds was touched: the unread floor is still
    // unread, the edit still unsaved and not on disk.
    QVERIFY(!unread->isread());
    QVERIFY(!dungeon->find(first)->clean());
    QCOMPARE(readfile(first), floorfile(QStringLiteral("b1f")));
}

void TestExportCommands::dungeonfailures_data()
{
    QTest::addColumn<bool>("cancel"); // else a floor that cannot be read
    QTest::newRow("a floor that cannot be read") << false;
    QTest::newRow("cancelled") << true;
}

// A floor that cannot be read fails the whole atlas with a warning naming
// it; a cancel stops it without one. Either way the old file stays as it
// was and nothing is left beside it.
void TestExportCommands::dungeonfailures()
{
    QFETCH(bool, cancel);
    QDir top(_dir->path());
    QVERIFY(top.mkdir(QStringLiteral("floors")));
    for (const QString &name : {"b1f", "b2f"})
        QVERIFY(writefile(top.filePath(QStringLiteral("floors/%1.karvelo").arg(name)),
                          floorfile(name)));
    const QString broken = top.filePath(QStringLiteral("floors/b3f.karvelo"));
    QVERIFY(writefile(broken, cancel ? floorfile(QStringLiteral("b3f")) : "map: [1, 2\n"));
    MainWindow window(top.filePath(QStringLiteral("floors/b1f.karvelo")));
    QTRY_COMPARE(window.dungeon()->floors().size(), 3);
    ExportCommands commands(&window);
    const int delay = ExportCommands::progressdelay;
    ExportCommands::progressdelay = 0;
    const auto restore = qScopeGuard([delay] { ExportCommands::progressdelay = delay; });
    const QString path = top.filePath(QStringLiteral("dungeon.pdf"));
    const QByteArray old = "the old atlas";
    QVERIFY(writefile(path, old));
    const QStringList before = top.entryList(QDir::Files | QDir::Hidden);

    QString warning;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&warning] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->close();
        }
    });
    watch.start();
    bool shown = false;
    if (cancel)
        whenmodal<QProgressDialog>([&shown](QProgressDialog *progress) {
            shown = true;
            progress->cancel();
        });
    QVERIFY(!commands.exportdungeonto(path, ExportOptions()));
    if (cancel) {
        QVERIFY(shown);
        QCOMPARE(warning, QString());
    } else {
        QVERIFY2(warning.contains(QDir::toNativeSeparators(broken)), qPrintable(warning));
    }
    QCOMPARE(readfile(path), old);
    QCOMPARE(top.entryList(QDir::Files | QDir::Hidden), before);
}

QTEST_MAIN(TestExportCommands)
#include "tst_exportcommands.moc"
