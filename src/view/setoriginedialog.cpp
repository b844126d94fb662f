/*
 * Builds the form in the constructor, takes its starting values through setcurrent() and hands
 * back the user's choice through the four getters. The direction of an axis is stored nowhere but
 * in its radio buttons: signx() and signy() derive it from them, and updateokbutton() relies on
 * the same two methods, so OK and the getters cannot disagree. A toggle in either group runs that
 * check again.
 */
#include "setoriginedialog.h"

#include "uifont.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

SetOrigineDialog::SetOrigineDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("座標設定"));
    setFont(uifont());
    setModal(true);

    auto *prompt = new QLabel(QStringLiteral("この地点の座標と軸の方向を入力してください。"), this);
    prompt->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    currentlabel = new QLabel(this);
    currentlabel->setObjectName(QStringLiteral("currentlabel"));
    currentlabel->setAlignment(Qt::AlignVCenter | Qt::AlignHCenter);

    xbox = createspinbox("xbox");
    ybox = createspinbox("ybox");
    auto *xlabel = new QLabel(QStringLiteral("&X"), this);
    xlabel->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    xlabel->setBuddy(xbox);
    auto *ylabel = new QLabel(QStringLiteral("&Y"), this);
    ylabel->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    ylabel->setBuddy(ybox);

    xplusbutton = createradio(QStringLiteral("右が正(&R)"), "xplusbutton");
    xminusbutton = createradio(QStringLiteral("左が正(&L)"), "xminusbutton");
    yminusbutton = createradio(QStringLiteral("上が正(&T)"), "yminusbutton");
    yplusbutton = createradio(QStringLiteral("下が正(&B)"), "yplusbutton");
    // The four radio buttons share the dialog as parent and would exclude each other as one set; a
    // group per axis lets X and Y each keep a checked button.
    _xgroup = new QButtonGroup(this);
    _xgroup->setExclusive(true);
    _xgroup->addButton(xplusbutton);
    _xgroup->addButton(xminusbutton);
    _ygroup = new QButtonGroup(this);
    _ygroup->setExclusive(true);
    _ygroup->addButton(yplusbutton);
    _ygroup->addButton(yminusbutton);

    buttonbox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonbox->setObjectName(QStringLiteral("buttonbox"));
    buttonbox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttonbox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(prompt, 0, 0, 1, 4);
    layout->addWidget(currentlabel, 1, 0, 1, 4);
    layout->addWidget(xlabel, 2, 0, 1, 1);
    layout->addWidget(xbox, 2, 1, 1, 1);
    layout->addWidget(ylabel, 2, 2, 1, 1);
    layout->addWidget(ybox, 2, 3, 1, 1);
    layout->addWidget(xplusbutton, 3, 1, 1, 1);
    layout->addWidget(xminusbutton, 4, 1, 1, 1);
    // Up stands above down in the grid, so on this axis the minus button comes first, unlike X.
    layout->addWidget(yminusbutton, 3, 3, 1, 1);
    layout->addWidget(yplusbutton, 4, 3, 1, 1);
    layout->addWidget(buttonbox, 5, 0, 1, 4);

    connect(buttonbox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonbox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Listens to toggles rather than clicks, so that a button checked by setcurrent() enables OK
    // too. A change of direction toggles two buttons and runs the check twice, each time from the
    // current state.
    for (QButtonGroup *group : {_xgroup, _ygroup})
        connect(group, QOverload<QAbstractButton *, bool>::of(&QButtonGroup::buttonToggled), this,
                &SetOrigineDialog::updateokbutton);
    // No button is checked yet, so both signs are 0 and OK starts disabled.
    updateokbutton();
}

QSpinBox *SetOrigineDialog::createspinbox(const char *name)
{
    auto *box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setRange(-999, 999);
    box->setSingleStep(1);
    box->setValue(0);
    return box;
}

QRadioButton *SetOrigineDialog::createradio(const QString &text, const char *name)
{
    auto *button = new QRadioButton(text, this);
    button->setObjectName(QLatin1String(name));
    return button;
}

void SetOrigineDialog::setcurrent(int x, int y, int signx, int signy)
{
    xbox->setValue(x);
    ybox->setValue(y);
    // Built from the arguments, not from the boxes: for x = 1200 the box holds 999 while the label
    // says 1200.
    currentlabel->setText(QStringLiteral("現在の座標 (%1, %2)").arg(x).arg(y));
    // Any other sign leaves the axis as it was, which on a new dialog means undecided.
    if (signx == 1)
        xplusbutton->setChecked(true);
    else if (signx == -1)
        xminusbutton->setChecked(true);
    if (signy == 1)
        yplusbutton->setChecked(true);
    else if (signy == -1)
        yminusbutton->setChecked(true);
}

int SetOrigineDialog::originex() const
{
    return xbox->value();
}

int SetOrigineDialog::originey() const
{
    return ybox->value();
}

int SetOrigineDialog::signx() const
{
    // At most one button of the group is checked, so the order of the two tests does not matter.
    return xplusbutton->isChecked() ? 1 : xminusbutton->isChecked() ? -1 : 0;
}

int SetOrigineDialog::signy() const
{
    return yplusbutton->isChecked() ? 1 : yminusbutton->isChecked() ? -1 : 0;
}

// Needs the button box and all four radio buttons to exist, so the constructor calls it last.
void SetOrigineDialog::updateokbutton()
{
    buttonbox->button(QDialogButtonBox::Ok)->setEnabled(signx() != 0 && signy() != 0);
}
