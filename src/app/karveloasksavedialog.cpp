#include "karveloasksavedialog.h"

#include "uifont.h"

#include <QAbstractButton>

KarveloAskSaveDialog::KarveloAskSaveDialog(QWidget *parent, const QString &filename)
    : QMessageBox(parent)
{
    setFont(uifont());
    setText(QStringLiteral("%1 への変更を保存しますか?").arg(filename));
    setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    setDefaultButton(QMessageBox::Save);
    button(QMessageBox::Save)->setText(QStringLiteral("保存する(&S)"));
    button(QMessageBox::Discard)->setText(QStringLiteral("保存しない(&N)"));
    button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
}
