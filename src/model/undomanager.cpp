#include "undomanager.h"

UndoManager::UndoManager(QObject *parent) : QObject(parent)
{
    clear();
}

void UndoManager::clear()
{
    _undo = QVector<QByteArray>(MAX_UNDO_COUNT);
    _index = 0;
    _undocount = 0;
    _commited = true;
    emit changed(false, false);
}

void UndoManager::init(const QString &data)
{
    clear();
    save(data);
    _commited = true;
}

void UndoManager::save(const QString &obj)
{
    if (_index >= MAX_UNDO_COUNT) {
        // Full: the oldest snapshot makes room for the new one.
        _undo.removeFirst();
        _undo.append(QByteArray());
        _index = MAX_UNDO_COUNT - 1;
    }
    setslot(_index, obj);
    ++_index;
    // Later saves overwrite the undone slots, so they cannot come back.
    _undocount = 0;
    _commited = false;
    emit changed(canundo(), canredo());
}

QString UndoManager::undo()
{
    if (!canundo())
        return slot(_index - 1);
    --_index;
    ++_undocount;
    _commited = false;
    emit changed(canundo(), canredo());
    return slot(_index - 1);
}

QString UndoManager::redo()
{
    if (!canredo())
        return slot(_index - 1);
    ++_index;
    --_undocount;
    _commited = false;
    emit changed(canundo(), canredo());
    return slot(_index - 1);
}

void UndoManager::commit()
{
    _commited = true;
}

QString UndoManager::slot(int i) const
{
    if (i < 0 || i >= _undo.size())
        return QString();
    return QString::fromUtf8(_undo.at(i));
}

void UndoManager::setslot(int i, const QString &text)
{
    _undo[i] = text.toUtf8();
}

namespace {
std::unique_ptr<UndoManager> &managerholder()
{
    static std::unique_ptr<UndoManager> manager;
    return manager;
}
} // namespace

UndoManager *undomanager()
{
    return managerholder().get();
}

void setundomanager(std::unique_ptr<UndoManager> manager)
{
    managerholder() = std::move(manager);
}
