#include "documentcommands.h"

#include "filename.h"
#include "karveloasksavedialog.h"
#include "mainframe.h"
#include "mainwindow.h"
#include "mapengine.h"
#include "mapframe.h"
#include "undomanager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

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

DocumentCommands::DocumentCommands(MainWindow *window) : _window(window) {}

bool DocumentCommands::confirmdiscarding()
{
    if (undomanager()->commited())
        return true;
    KarveloAskSaveDialog dialog(_window, MainWindow::getfilename(currentmap()->filename));
    switch (dialog.exec()) {
    case QMessageBox::Save:
        // A save that was cancelled or failed keeps the changes: stop.
        return save_triggered();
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
    setcurrentmap(std::make_unique<MapEngine>(20, 20, 1, -1, 0, 19));
    undomanager()->init(currentmap()->savestring());
    _window->setTitle(QString());
    repaint();
}

void DocumentCommands::open_triggered()
{
    if (!confirmdiscarding())
        return;
    // Cancelling keeps the map as it is, changes included, even after Discard.
    const QString path = askfile(false);
    if (!path.isEmpty())
        open(path);
}

bool DocumentCommands::open(const QString &path)
{
    MapEngine &map = *currentmap();
    QString error;
    // A failed load leaves the map, its file name and its history untouched.
    if (!map.load(path, &error)) {
        QMessageBox::warning(
            _window, QStringLiteral("開く"),
            QStringLiteral("%1 を開けませんでした。\n%2").arg(FileName::display(path), error));
        return false;
    }
    // The history starts from the text as this program writes it, not the
    // file's bytes.
    undomanager()->init(map.savestring());
    _window->setTitle(map.filename);
    repaint();
    return true;
}

bool DocumentCommands::save_triggered()
{
    const QString filename = currentmap()->filename;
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

bool DocumentCommands::save(const QString &path)
{
    MapEngine &map = *currentmap();
    QString error;
    if (!map.save(path, &error)) {
        QMessageBox::warning(
            _window, QStringLiteral("保存"),
            QStringLiteral("%1 を保存できませんでした。\n%2").arg(FileName::display(path), error));
        return false;
    }
    // commit emits nothing: Undo and Redo keep their states.
    undomanager()->commit();
    _window->setTitle(map.filename);
    return true;
}

void DocumentCommands::undo_triggered()
{
    if (!undomanager()->canundo())
        return;
    // The file name stays: Save still writes to the same file.
    QString error;
    if (!currentmap()->loadfromstring(undomanager()->undo(), &error)) {
        // The map is as it was; the history goes back to where it was too.
        undomanager()->redo();
        QMessageBox::warning(_window, QStringLiteral("元に戻す"),
                             QStringLiteral("元に戻せませんでした。\n%1").arg(error));
    }
    repaint();
}

void DocumentCommands::redo_triggered()
{
    if (!undomanager()->canredo())
        return;
    QString error;
    if (!currentmap()->loadfromstring(undomanager()->redo(), &error)) {
        undomanager()->undo();
        QMessageBox::warning(_window, QStringLiteral("やり直し"),
                             QStringLiteral("やり直せませんでした。\n%1").arg(error));
    }
    repaint();
}

QString DocumentCommands::startdirectory() const
{
    const QString filename = currentmap()->filename;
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

void DocumentCommands::repaint()
{
    // During start-up the panel does not exist yet; the canvas takes its
    // first size from the map when it is made.
    if (!_window->mainframe)
        return;
    MapFrame *canvas = _window->mainframe->mapframe;
    canvas->updatesize();
    canvas->repaint();
}
