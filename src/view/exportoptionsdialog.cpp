/*
 * Builds one dialog for two purposes, printing and exporting, from a given set of options.
 * Printing adds a fit-to-page box that disables the scale while it is ticked. After the dialog is
 * accepted, the owner reads the choices back through options() and fittopage(), which take them
 * straight from the widgets.
 */
#include "exportoptionsdialog.h"

#include "uifont.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

ExportOptionsDialog::ExportOptionsDialog(QWidget *parent, Purpose purpose,
                                         const ExportOptions &options, bool fittopage)
    : QDialog(parent)
{
    setWindowTitle(purpose == Purpose::Print ? QStringLiteral("印刷の設定")
                                             : QStringLiteral("エクスポートの設定"));
    setFont(uifont());
    setModal(true);

    scalebox = new QSpinBox(this);
    scalebox->setObjectName(QStringLiteral("scalebox"));
    // The range must come before the value: a spin box clamps what it is given to its current
    // range, which by default ends at 99.
    scalebox->setRange(ExportOptions::minscale, ExportOptions::maxscale);
    scalebox->setSingleStep(25);
    scalebox->setSuffix(QStringLiteral(" %"));
    scalebox->setValue(options.scale);
    auto *scalelabel = new QLabel(QStringLiteral("倍率(&S):"), this);
    scalelabel->setBuddy(scalebox);
    rulersbox = new QCheckBox(QStringLiteral("座標を表示(&R)"), this);
    rulersbox->setObjectName(QStringLiteral("rulersbox"));
    rulersbox->setChecked(options.rulers);
    notesbox = new QCheckBox(QStringLiteral("メモ一覧を付ける(&N)"), this);
    notesbox->setObjectName(QStringLiteral("notesbox"));
    notesbox->setChecked(options.notes);

    buttonbox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonbox->setObjectName(QStringLiteral("buttonbox"));
    buttonbox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttonbox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));

    auto *layout = new QGridLayout(this);
    int row = 0;
    if (purpose == Purpose::Print) {
        fitbox = new QCheckBox(QStringLiteral("ページに合わせる(&F)"), this);
        fitbox->setObjectName(QStringLiteral("fitbox"));
        fitbox->setChecked(fittopage);
        // Set by hand because the box was ticked before the connection below was made, so that
        // change does not reach the lambda.
        scalebox->setEnabled(!fittopage);
        connect(fitbox, &QCheckBox::toggled, scalebox,
                [this](bool fit) { scalebox->setEnabled(!fit); });
        // Taking a row here moves the remaining rows down by one; without the box they start at
        // row 0.
        layout->addWidget(fitbox, row++, 0, 1, 2);
    }
    layout->addWidget(scalelabel, row, 0, 1, 1);
    layout->addWidget(scalebox, row++, 1, 1, 1);
    layout->addWidget(rulersbox, row++, 0, 1, 2);
    layout->addWidget(notesbox, row++, 0, 1, 2);
    layout->addWidget(buttonbox, row, 0, 1, 2);

    connect(buttonbox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonbox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The scale is returned even while fit-to-page has disabled its field, so the caller must ask
// fittopage() to know whether it counts.
ExportOptions ExportOptionsDialog::options() const
{
    ExportOptions options;
    options.scale = scalebox->value();
    options.rulers = rulersbox->isChecked();
    options.notes = notesbox->isChecked();
    return options;
}

bool ExportOptionsDialog::fittopage() const
{
    // The box is created only for printing, so the pointer is tested before it is used.
    return fitbox && fitbox->isChecked();
}
