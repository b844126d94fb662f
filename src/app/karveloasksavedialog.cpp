/*
 * Builds the unsaved-changes question on QMessageBox's standard buttons, changing only their
 * labels, so callers still compare exec() with Save, Discard and Cancel.
 */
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
    // button() returns null for a button not yet added, so the labels have to follow
    // setStandardButtons().
    button(QMessageBox::Save)->setText(QStringLiteral("保存する(&S)"));
    button(QMessageBox::Discard)->setText(QStringLiteral("保存しない(&N)"));
    button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
}

// value(0) gives an empty string for an empty list, where at(0) would be out of range.
KarveloAskSaveDialog::KarveloAskSaveDialog(QWidget *parent, const QStringList &names)
    : KarveloAskSaveDialog(parent, names.value(0))
{
    if (names.size() < 2)
        return;
    // A dungeon may have many floors: the list is cut, and says how many more.
    constexpr int shown = 15;
    // With 17 floors, 15 names are listed and the last line counts the other 2.
    QStringList lines = names.mid(0, shown);
    if (names.size() > shown)
        lines.append(QStringLiteral("ほか %1 フロア").arg(names.size() - shown));
    setText(QStringLiteral("次の %1 フロアへの変更を保存しますか?").arg(names.size()));
    setInformativeText(lines.join(QLatin1Char('\n')));
    button(QMessageBox::Save)->setText(QStringLiteral("すべて保存(&S)"));
}
