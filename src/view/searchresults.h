#pragma once

#include "notesearch.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVector>

// The lines of the search dock: the notes found, grouped by floor in the
// order the floors were given (the floor panel's), each floor's in reading
// order. A floor's results come in whenever its search ends and take their
// place among the others.
class SearchResults : public QAbstractListModel
{
    Q_OBJECT
public:
    // The UTF-16 ranges of a line's text to highlight, as a QVariant list of
    // QPoint(start, length).
    static constexpr int SpansRole = Qt::UserRole + 1;

    explicit SearchResults(QObject *parent = nullptr);

    // Empties the list for a new search of floors with these names.
    void reset(const QStringList &floornames);
    // Puts the results of floor (an index into the names) in place of what it
    // had; failed floors are left empty.
    void setfloor(int floor, const QVector<NoteSearch::Hit> &hits);
    void setfailed(int floor, const QString &reason);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The floor and the hit of a row; false for a row out of range.
    bool hitat(int row, int *floor, NoteSearch::Hit *hit) const;
    // The first row of floor's results at or after cell (x, y) in reading
    // order, or -1; lets a selection follow its note when results come anew.
    int rowof(int floor, int x, int y) const;
    // "b2f (12, 3) 宝 銀の鍵で開く" and where the words are in it.
    QString linetext(int row, QVector<NoteQuery::Span> *spans = nullptr) const;

    int notecount() const { return _total; }
    // The floors with at least one note found.
    int floorcount() const;
    // "b3f: reason" for each floor that could not be read, in floor order.
    QStringList failures() const;

private:
    // The floor a row belongs to and the row's index within it.
    bool locate(int row, int *floor, int *within) const;
    int firstrow(int floor) const;

    QStringList _names;
    QVector<QVector<NoteSearch::Hit>> _hits; // per floor
    QStringList _failed;                     // per floor, empty when read
    int _total = 0;
};
