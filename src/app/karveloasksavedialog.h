#pragma once

#include <QMessageBox>
#include <QString>

// The unsaved-changes prompt: Save, Discard or Cancel for the document shown
// as filename. exec() returns the standard button pressed; Escape and
// closing the box give Cancel.
class KarveloAskSaveDialog : public QMessageBox
{
    Q_OBJECT
public:
    KarveloAskSaveDialog(QWidget *parent, const QString &filename);
};
