#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

class ColorBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Edits the note of one cell: its mark, its detail and the colour the mark
// is drawn in. The dialog changes nothing itself; its owner fills it with
// setvalue() and reads the widgets back after OK.
class DetailDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DetailDialog(QWidget *parent);

    // x, y: the cell's view coordinates, shown in the title as "(x, y)".
    // The detail goes in as plain text, so that OK without typing stores it
    // unchanged, markup-like characters included.
    void setvalue(int x, int y, const QString &mark, const QString &detail, const QColor &color);
    // The mark as the field holds it, cut like a stored mark.
    QString mark() const;

    int exec_() { return exec(); }

    // The first two UTF-16 units of mark, without a surrogate left alone by
    // the cut (a lone half would make the document text invalid UTF-8).
    static QString fitmark(const QString &mark);

    QLineEdit *marktext = nullptr;
    QTextEdit *detailtext = nullptr;
    QPushButton *forecolorbutton = nullptr;
    ColorBox *forecolorbox = nullptr;
    QDialogButtonBox *buttonbox = nullptr;

public slots:
    void forecolorbutton_clicked();
};
