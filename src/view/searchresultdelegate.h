#pragma once

#include <QStyledItemDelegate>

// Paints a search result's line with the words found highlighted, from the
// model's spans role (QPoint(start, length) per range).
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
