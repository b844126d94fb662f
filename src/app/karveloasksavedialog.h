#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

// The unsaved-changes prompt: Save, Discard or Cancel for the document shown
// as filename, or for several floors at once (Save then saves them all).
// exec() returns the standard button pressed; Escape and closing the box
// give Cancel.
class KarveloAskSaveDialog : public QMessageBox
{
    Q_OBJECT
public:
    KarveloAskSaveDialog(QWidget *parent, const QString &filename);
    // One question for the floors named (one name: as above).
    KarveloAskSaveDialog(QWidget *parent, const QStringList &names);
};
