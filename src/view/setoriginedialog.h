#pragma once

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// Asks which view coordinates the chosen cell is to show and in which
// direction each axis grows. OK stays disabled until both axes have a
// direction: a sign of 0 would give every cell the same coordinate.
class SetOrigineDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SetOrigineDialog(QWidget *parent);

    // x, y: the cell's current view coordinates; signx, signy: the map's
    // signs. The spin boxes hold values beyond -999..999 at the nearer bound,
    // the label shows them as they are; a sign other than 1 or -1 checks
    // neither button of its axis.
    void setcurrent(int x, int y, int signx, int signy);

    int originex() const;
    int originey() const;
    // 1, -1, or 0 while neither button of the axis is checked.
    int signx() const;
    int signy() const;

    int exec_() { return exec(); }

    QLabel *currentlabel = nullptr;
    QSpinBox *xbox = nullptr;
    QSpinBox *ybox = nullptr;
    QRadioButton *xplusbutton = nullptr;
    QRadioButton *xminusbutton = nullptr;
    QRadioButton *yplusbutton = nullptr;
    QRadioButton *yminusbutton = nullptr;
    QDialogButtonBox *buttonbox = nullptr;

private:
    QSpinBox *createspinbox(const char *name);
    QRadioButton *createradio(const QString &text, const char *name);
    void updateokbutton();

    QButtonGroup *_xgroup = nullptr;
    QButtonGroup *_ygroup = nullptr;
};
