/*
 * Paints a row in two passes: the style draws everything except the text, then a single-line text
 * layout draws the text with the model's spans marked.
 */
#include "searchresultdelegate.h"

#include "searchresults.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Kept before opt.text is cleared below; the layout draws from this copy.
    const QString text = opt.text;
    // The style draws the row's background, selection and focus; the text
    // is drawn here so that parts of it can be marked.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect textrect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    QTextCharFormat marked;
    marked.setBackground(QColor(0xff, 0xe0, 0x66));
    marked.setForeground(QColor(Qt::black));
    QVector<QTextLayout::FormatRange> ranges;
    for (const QVariant &v : index.data(SearchResults::SpansRole).toList()) {
        const QPoint span = v.toPoint();
        // The point is a pair, not a position: (12, 2) marks the two UTF-16 units at 12 and 13 of
        // the row's text.
        ranges.append({span.x(), span.y(), marked});
    }
    QTextLayout layout(text, opt.font);
    QTextOption textoption;
    textoption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textoption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // An unwrapped line can be wider than the row; the clip cuts it off at the text rectangle, and
    // restore() lifts the clip for the next row.
    painter->setClipRect(textrect);
    const qreal y = textrect.top() + (textrect.height() - line.height()) / 2;
    layout.draw(painter, QPointF(textrect.left(), y), ranges);
    painter->restore();
}
