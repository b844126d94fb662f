/*
 * Lets the user grow or shrink the map at one edge per axis. Each axis has two radio buttons and
 * two spin boxes, and only the box beside the checked button counts. updatewidgets() runs on each
 * click and value change: it has chosenchange() pick the box for each axis, works out the new size
 * and lets MapEngine::sizeproblem() decide whether OK is available. setoriginalsize() belongs
 * before the dialog is shown, since it supplies the old size, the ranges and the first summary.
 */
#include "setsizedialog.h"

#include "mapengine.h"
#include "uifont.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

SetSizeDialog::SetSizeDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("マップのサイズ"));
    setFont(uifont());
    setModal(true);

    topbutton = createradio(QStringLiteral("上(&T)"), "topbutton");
    topsize = createspinbox("topsize");
    leftbutton = createradio(QStringLiteral("左(&L)"), "leftbutton");
    leftsize = createspinbox("leftsize");
    sizelabel = new QLabel(this);
    sizelabel->setObjectName(QStringLiteral("sizelabel"));
    sizelabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    rightbutton = createradio(QStringLiteral("右(&R)"), "rightbutton");
    rightsize = createspinbox("rightsize");
    bottombutton = createradio(QStringLiteral("下(&B)"), "bottombutton");
    bottomsize = createspinbox("bottomsize");
    _verticalgroup = new QButtonGroup(this);
    _verticalgroup->setExclusive(true);
    _verticalgroup->addButton(topbutton);
    _verticalgroup->addButton(bottombutton);
    _horizontalgroup = new QButtonGroup(this);
    _horizontalgroup->setExclusive(true);
    _horizontalgroup->addButton(leftbutton);
    _horizontalgroup->addButton(rightbutton);
    // Only once the groups hold them: siblings alone would exclude each other
    // across both axes.
    topbutton->setChecked(true);
    leftbutton->setChecked(true);

    buttonbox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonbox->setObjectName(QStringLiteral("buttonbox"));
    buttonbox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttonbox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(topbutton, 0, 2, 1, 1);
    layout->addWidget(topsize, 0, 3, 1, 1);
    layout->addWidget(leftbutton, 1, 0, 1, 1);
    layout->addWidget(leftsize, 1, 1, 1, 1);
    layout->addWidget(sizelabel, 1, 2, 1, 2);
    layout->addWidget(rightbutton, 1, 4, 1, 1);
    layout->addWidget(rightsize, 1, 5, 1, 1);
    layout->addWidget(bottombutton, 2, 2, 1, 1);
    layout->addWidget(bottomsize, 2, 3, 1, 1);
    layout->addWidget(buttonbox, 3, 0, 1, 6);

    connect(buttonbox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonbox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked comes from the user's action, not from setChecked(); code that checks a button must
    // call updatewidgets() itself.
    for (QRadioButton *button : {topbutton, bottombutton, leftbutton, rightbutton})
        connect(button, &QRadioButton::clicked, this, &SetSizeDialog::updatewidgets);
    for (QSpinBox *box : {topsize, bottomsize, leftsize, rightsize})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &SetSizeDialog::updatewidgets);
}

// QSpinBox's own range of 0 to 99 holds until setoriginalsize() sets the real one, so no negative
// change can be entered before that.
QSpinBox *SetSizeDialog::createspinbox(const char *name)
{
    auto *box = new QSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setSingleStep(1);
    box->setValue(0);
    return box;
}

QRadioButton *SetSizeDialog::createradio(const QString &text, const char *name)
{
    auto *button = new QRadioButton(text, this);
    button->setObjectName(QLatin1String(name));
    return button;
}

void SetSizeDialog::setoriginalsize(int width, int height)
{
    // Stored before the ranges are set: a new range can move a box's value, and valueChanged then
    // runs updatewidgets(), which reads both sizes.
    _width = width;
    _height = height;
    // The lower bound leaves one row: a height of 20 gives -19 to 100, and -19 makes the new
    // height 1. The columns follow the same rule.
    for (QSpinBox *box : {topsize, bottomsize})
        box->setRange(1 - height, 100);
    for (QSpinBox *box : {leftsize, rightsize})
        box->setRange(1 - width, 100);
    // Needed even after the ranges: boxes that stay at 0 emit no valueChanged, and the label would
    // keep its old text.
    updatewidgets();
}

int SetSizeDialog::chosenchange(QRadioButton *first, QSpinBox *firstsize, QSpinBox *secondsize)
{
    // The two buttons of an axis exclude each other, so when first is not checked the second edge
    // is the chosen one.
    QSpinBox *chosen = first->isChecked() ? firstsize : secondsize;
    QSpinBox *other = chosen == firstsize ? secondsize : firstsize;
    chosen->setEnabled(true);
    // A disabled box keeps its number, which counts again once the user switches back to its edge.
    other->setEnabled(false);
    return chosen->value();
}

void SetSizeDialog::updatewidgets()
{
    const int rows = chosenchange(topbutton, topsize, bottomsize);
    const int columns = chosenchange(leftbutton, leftsize, rightsize);
    // Widened before the addition, so that a sum beyond the range of int reaches sizeproblem() as
    // it is instead of overflowing.
    const qint64 newwidth = qint64(_width) + columns;
    const qint64 newheight = qint64(_height) + rows;
    QString text = QStringLiteral("変更前のサイズ: %1 x %2\n変更後のサイズ: %3 x %4")
                       .arg(_width)
                       .arg(_height)
                       .arg(newwidth)
                       .arg(newheight);
    // A size the map cannot take is said here, and OK stays off until the
    // change is brought back within the limit.
    const QString problem = MapEngine::sizeproblem(newwidth, newheight);
    if (!problem.isEmpty())
        text += QLatin1Char('\n') + problem;
    sizelabel->setText(text);
    buttonbox->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

SetSizeDialog::Change SetSizeDialog::getsize() const
{
    // Writes one field per axis, picked by the same buttons as in chosenchange(). With 3 left in
    // the top box and -2 in the bottom box, whose button is checked, bottom becomes -2 and the 3
    // is not passed on.
    Change change;
    if (topbutton->isChecked())
        change.top = topsize->value();
    else
        change.bottom = bottomsize->value();
    if (leftbutton->isChecked())
        change.left = leftsize->value();
    else
        change.right = rightsize->value();
    return change;
}
