#include "exportcommands.h"

#include "atlaswriter.h"
#include "dungeon.h"
#include "exportoptionsdialog.h"
#include "filename.h"
#include "floor.h"
#include "mainwindow.h"
#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "mapprinter.h"
#include "settings.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>

#include <functional>

const QString ExportCommands::filters = QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)");

ExportCommands::FileDialog ExportCommands::filedialog = &ExportCommands::runfiledialog;
ExportCommands::FileDialog ExportCommands::atlasfiledialog = &ExportCommands::runatlasfiledialog;

int ExportCommands::progressdelay = 500;

namespace {

// A progress dialog for an export or a print that takes more than a moment:
// it shows after progressdelay and its cancel stops the work. Until it
// shows, no event is handled; once it shows, it holds the window's input,
// so nothing edits the map while it is read.
class Progress
{
public:
    Progress(QWidget *parent, const QString &label)
        : _dialog(label, QStringLiteral("キャンセル"), 0, 1, parent)
    {
        _dialog.setWindowTitle(QStringLiteral("Karvelo"));
        _dialog.setWindowModality(Qt::WindowModal);
        _dialog.setMinimumDuration(ExportCommands::progressdelay);
        _dialog.setAutoReset(false);
        _dialog.setAutoClose(false);
        // The value at the minimum starts the dialog's clock.
        _dialog.setValue(0);
    }
    bool operator()(int done, int total)
    {
        if (_dialog.maximum() != total)
            _dialog.setMaximum(total);
        _dialog.setValue(done);
        // Once shown, its cancel is heard at every step, the same value or not.
        if (_dialog.isVisible())
            QCoreApplication::processEvents();
        return !_dialog.wasCanceled();
    }
    bool cancelled() const { return _dialog.wasCanceled(); }

private:
    QProgressDialog _dialog;
};

// Runs a write under the progress dialog. A failure is told in a warning
// titled title; a cancel is the user's own choice and is not.
template <typename Write>
bool writewithprogress(QWidget *window, const QString &label, const QString &title, Write write)
{
    QString error;
    bool written = false;
    bool cancelled = false;
    {
        Progress progress(window, label);
        written = write(&error, std::ref(progress));
        cancelled = progress.cancelled();
    }
    if (written || cancelled)
        return written;
    QMessageBox::warning(window, title, error);
    return false;
}

} // namespace

QString ExportCommands::runfiledialog(QWidget *parent, const QString &directory, QString *filter)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("エクスポート"), directory, filters,
                                        filter);
}

QString ExportCommands::runatlasfiledialog(QWidget *parent, const QString &directory,
                                           QString *filter)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("ダンジョンをエクスポート"),
                                        directory, QStringLiteral("PDF (*.pdf)"), filter);
}

QString ExportCommands::withformat(const QString &path, const QString &filter)
{
    if (MapExporter::formatof(path) != MapExporter::Format::Unknown)
        return path;
    QString suffix = QStringLiteral("png");
    if (filter.contains(QLatin1String("*.svg")))
        suffix = QStringLiteral("svg");
    else if (filter.contains(QLatin1String("*.pdf")))
        suffix = QStringLiteral("pdf");
    return path + QLatin1Char('.') + suffix;
}

ExportCommands::ExportCommands(MainWindow *window) : _window(window) {}

bool ExportCommands::askoptions(bool print, ExportOptions *options, bool *fittopage)
{
    ExportOptionsDialog dialog(
        _window, print ? ExportOptionsDialog::Purpose::Print : ExportOptionsDialog::Purpose::Export,
        config().exportoptions(), config().printfittopage());
    dialog.exec_();
    if (dialog.result() != QDialog::Accepted)
        return false;
    *options = dialog.options();
    // An export leaves the remembered print fitting as it was.
    *fittopage = print ? dialog.fittopage() : config().printfittopage();
    config().setexportoptions(*options, *fittopage);
    return true;
}

void ExportCommands::export_triggered()
{
    const QString filename = _window->floor()->filename();
    // The map's own folder and name, the extension left to the filter.
    const QString start = filename.isEmpty() ? QString()
                                             : QFileInfo(filename).path() + QLatin1Char('/') +
                                                   QFileInfo(filename).completeBaseName();
    QString filter = QStringLiteral("PNG (*.png)");
    const QString path =
        filedialog ? filedialog(_window, start, &filter) : runfiledialog(_window, start, &filter);
    if (path.isEmpty())
        return;
    ExportOptions options;
    bool fittopage = true;
    if (!askoptions(false, &options, &fittopage))
        return;
    exportto(withformat(path, filter), options);
}

bool ExportCommands::exportto(const QString &path, const ExportOptions &options)
{
    const QString label = QStringLiteral("「%1」に書き出しています…")
                              .arg(FileName::display(QFileInfo(path).fileName()));
    return writewithprogress(
        _window, label, QStringLiteral("エクスポート"), [&](QString *error, auto progress) {
            return MapExporter::write(*_window->floor()->map(), *mapimages(), path,
                                      MapExporter::formatof(path), options, error, progress);
        });
}

void ExportCommands::exportdungeon_triggered()
{
    const Dungeon *dungeon = _window->dungeon();
    // The dungeon's folder, the PDF named after it.
    const QString folder = dungeon->folder();
    const QString start =
        folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QFileInfo(folder).fileName();
    QString filter = QStringLiteral("PDF (*.pdf)");
    const QString path = atlasfiledialog ? atlasfiledialog(_window, start, &filter)
                                         : runatlasfiledialog(_window, start, &filter);
    if (path.isEmpty())
        return;
    ExportOptions options;
    bool fittopage = true;
    if (!askoptions(false, &options, &fittopage))
        return;
    const bool pdf = MapExporter::formatof(path) == MapExporter::Format::Pdf;
    exportdungeonto(pdf ? path : path + QStringLiteral(".pdf"), options);
}

namespace {

// The dungeon's floors for the atlas, in the panel's order. A floor the
// window holds is taken as it is; one it does not, or has let go of by the
// time it is needed, is read from its file.
QVector<AtlasWriter::Floor> atlasfloors(const Dungeon &dungeon)
{
    QVector<AtlasWriter::Floor> floors;
    for (Floor *floor : dungeon.floors()) {
        const QString path = floor->filename();
        const QString name = path.isEmpty() ? QStringLiteral("無題")
                                            : FileName::display(QFileInfo(path).completeBaseName());
        const QPointer<Floor> held(floor);
        floors.append({name, path, [held]() -> const MapEngine * {
                           return held && held->isread() ? held->map() : nullptr;
                       }});
    }
    return floors;
}

} // namespace

bool ExportCommands::exportdungeonto(const QString &path, const ExportOptions &options)
{
    const QString label = QStringLiteral("「%1」にダンジョンを書き出しています…")
                              .arg(FileName::display(QFileInfo(path).fileName()));
    return writewithprogress(_window, label, QStringLiteral("ダンジョンをエクスポート"),
                             [&](QString *error, auto progress) {
                                 return AtlasWriter::write(atlasfloors(*_window->dungeon()),
                                                           *mapimages(), path, options, error,
                                                           progress);
                             });
}

bool ExportCommands::allowed(const ExportOptions &options, bool fittopage,
                             const QPagedPaintDevice &device, QWidget *parent)
{
    const QString refusal =
        MapPrinter::refusal(*_window->floor()->map(), *mapimages(), options, fittopage, device);
    if (refusal.isEmpty())
        return true;
    QMessageBox::warning(parent, QStringLiteral("印刷"), refusal);
    return false;
}

bool ExportCommands::print(const ExportOptions &options, bool fittopage, QPagedPaintDevice &device,
                           QWidget *parent, bool *cancelled)
{
    Progress progress(parent, QStringLiteral("印刷しています…"));
    const bool printed = MapPrinter::print(*_window->floor()->map(), *mapimages(), options,
                                           fittopage, device, std::ref(progress));
    *cancelled = progress.cancelled();
    return printed;
}

bool ExportCommands::prepareprint(ExportOptions *options, bool *fittopage, QPrinter &printer)
{
    if (!askoptions(true, options, fittopage))
        return false;
    printer.setDocName(MainWindow::getfilename(_window->floor()->filename()));
    return true;
}

void ExportCommands::print_triggered()
{
    ExportOptions options;
    bool fittopage = true;
    QPrinter printer(QPrinter::HighResolution);
    if (!prepareprint(&options, &fittopage, printer))
        return;
    QPrintDialog dialog(&printer, _window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The pages are known once the printer and its paper are.
    if (!allowed(options, fittopage, printer, _window))
        return;
    bool cancelled = false;
    if (print(options, fittopage, printer, _window, &cancelled))
        return;
    if (cancelled) {
        printer.abort();
        return;
    }
    QMessageBox::warning(
        _window, QStringLiteral("印刷"),
        QStringLiteral("印刷できませんでした。プリンターの設定を確かめてください。"));
}

void ExportCommands::printpreview_triggered()
{
    ExportOptions options;
    bool fittopage = true;
    QPrinter printer(QPrinter::HighResolution);
    if (!prepareprint(&options, &fittopage, printer))
        return;
    if (!allowed(options, fittopage, printer, _window))
        return;
    QPrintPreviewDialog preview(&printer, _window);
    preview.setWindowTitle(QStringLiteral("印刷プレビュー"));
    // The preview paints again when its paper or orientation changes: the
    // bounds are asked again, and a refused layout leaves the pages blank.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this, options, fittopage, &preview](QPrinter *target) {
                         if (!allowed(options, fittopage, *target, &preview))
                             return;
                         bool cancelled = false;
                         print(options, fittopage, *target, &preview, &cancelled);
                     });
    preview.exec();
}
