#pragma once

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// Asks how many rows to add (positive) or remove (negative) at the top or the
// bottom and how many columns at the left or the right. One side of each axis
// is chosen at a time; the spin box of the other side is disabled and counts
// for nothing. The label shows the size before and after.
class SetSizeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SetSizeDialog(QWidget *parent);

    // The map's size in cells. Limits every spin box so that at least one row
    // and one column remain, and at most 100 are added at once.
    void setoriginalsize(int width, int height);
    // Top, bottom, left, right: the chosen side of each axis carries its spin
    // box's value, the other side 0.
    struct Change
    {
        int top = 0;
        int bottom = 0;
        int left = 0;
        int right = 0;
    };
    Change getsize() const;

    int exec_() { return exec(); }

    QRadioButton *topbutton = nullptr;
    QRadioButton *bottombutton = nullptr;
    QRadioButton *leftbutton = nullptr;
    QRadioButton *rightbutton = nullptr;
    QSpinBox *topsize = nullptr;
    QSpinBox *bottomsize = nullptr;
    QSpinBox *leftsize = nullptr;
    QSpinBox *rightsize = nullptr;
    QLabel *sizelabel = nullptr;
    QDialogButtonBox *buttonbox = nullptr;

public slots:
    // Enables the spin boxes of the chosen sides and rewrites the label.
    void updatewidgets();

private:
    QSpinBox *createspinbox(const char *name);
    QRadioButton *createradio(const QString &text, const char *name);
    // The value of the chosen side's spin box; enables it and disables the other.
    static int chosenchange(QRadioButton *first, QSpinBox *firstsize, QSpinBox *secondsize);

    QButtonGroup *_verticalgroup = nullptr;
    QButtonGroup *_horizontalgroup = nullptr;
    int _width = 0;
    int _height = 0;
};
