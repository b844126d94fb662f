#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

// The undo history of the current map: up to MAX_UNDO_COUNT snapshots of its
// whole document text, the oldest first, and the clean flag that tells
// whether the map counts as saved.
class UndoManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_UNDO_COUNT = 128;

    explicit UndoManager(QObject *parent = nullptr);

    void clear();
    // Starts a new history whose only snapshot is data; clean afterwards.
    void init(const QString &data);
    // Records obj as the new current snapshot; drops what could be redone.
    void save(const QString &obj);
    // Step back or forward and return the snapshot that is now current. When
    // they cannot act they change nothing, emit nothing and return the
    // current snapshot.
    QString undo();
    QString redo();
    // Marks the history clean; emits nothing.
    void commit();

    bool canundo() const { return _index > 1; }
    bool canredo() const { return _undocount > 0; }
    bool commited() const { return _commited; }

signals:
    void changed(bool canundo, bool canredo);

private:
    QString slot(int i) const;
    void setslot(int i, const QString &text);

    QVector<QByteArray> _undo; // MAX_UNDO_COUNT slots; empty = no snapshot
    int _index = 0;
    int _undocount = 0;
    bool _commited = true;
};

// The process-wide history, made once by the main window.
UndoManager *undomanager();
void setundomanager(std::unique_ptr<UndoManager> manager);
