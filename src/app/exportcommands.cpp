#include "exportcommands.h"

#include "exportoptionsdialog.h"
#include "floor.h"
#include "mainwindow.h"
#include "mapengine.h"
#include "mapexporter.h"
#include "mapimages.h"
#include "mapprinter.h"
#include "settings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

const QString ExportCommands::filters = QStringLiteral("PNG (*.png);;SVG (*.svg);;PDF (*.pdf)");

ExportCommands::FileDialog ExportCommands::filedialog = &ExportCommands::runfiledialog;

QString ExportCommands::runfiledialog(QWidget *parent, const QString &directory, QString *filter)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("エクスポート"), directory, filters,
                                        filter);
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
    QString error;
    if (MapExporter::write(*_window->floor()->map(), *mapimages(), path,
                           MapExporter::formatof(path), options, &error))
        return true;
    QMessageBox::warning(_window, QStringLiteral("エクスポート"), error);
    return false;
}

bool ExportCommands::print(const ExportOptions &options, bool fittopage, QPagedPaintDevice &device)
{
    return MapPrinter::print(*_window->floor()->map(), *mapimages(), options, fittopage, device);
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
    if (!print(options, fittopage, printer))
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
    QPrintPreviewDialog preview(&printer, _window);
    preview.setWindowTitle(QStringLiteral("印刷プレビュー"));
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview,
        [this, options, fittopage](QPrinter *target) { print(options, fittopage, *target); });
    preview.exec();
}
