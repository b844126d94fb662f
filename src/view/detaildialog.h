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
// setvalue() and, after OK, stores only the fields the user changed.
//
// A field the user left as shown (or typed back to it) keeps its text
// exactly: a mark longer than the field, a colour text the swatch cannot
// show as written, characters the text field shows differently.
class DetailDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DetailDialog(QWidget *parent);

    // x, y: the cell's view coordinates, shown in the title as "(x, y)".
    // The detail goes in as plain text, so that markup-like characters are
    // shown as the characters they are.
    void setvalue(int x, int y, const QString &mark, const QString &detail, const QColor &color);

    bool markchanged() const;
    bool detailchanged() const;
    bool colorchanged() const;
    bool changed() const { return markchanged() || detailchanged() || colorchanged(); }
    // The mark to store: the one given to setvalue() while the field shows
    // it unchanged, else the field's text cut like a stored mark.
    QString mark() const;
    // The detail to store: the one given to setvalue() with only the part
    // the user changed replaced, so that the characters around an edit stay
    // as they were (no-break spaces, line separators, carriage returns).
    QString detail() const;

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

private:
    // The detail field's text as the document holds it: no-break spaces and
    // line separators as they are, each paragraph end as U+2029.
    QString shownraw() const;

    QString _mark;
    QString _shownmark;
    QString _detail;
    QString _showndetail;
    QColor _color;
};
