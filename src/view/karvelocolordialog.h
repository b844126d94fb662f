#pragma once

#include <QColorDialog>
#include <QMap>
#include <QString>

// Qt's colour dialog whose custom colours live in the settings: it starts
// from a mapping of slot number to colour text and, after its run, holds the
// custom colours as the user left them. Qt's custom colours are shared by
// every colour dialog of the process, so each dialog overwrites all of them.
class KarveloColorDialog : public QColorDialog
{
    Q_OBJECT

public:
    // config: slot 0 .. customCount() - 1 -> colour text; a missing slot
    // starts white, slots beyond the range are ignored.
    KarveloColorDialog(QWidget *parent, const QMap<int, QString> &config);

    // The custom colours: customCount() entries, lower-case colour texts.
    QMap<int, QString> config() const { return _config; }
    // Rebuilds config() from the dialog's current custom colours.
    void updateconfig();

    // Runs the dialog modally, then takes over the custom colours.
    int exec() override;
    int exec_() { return exec(); }

private:
    QMap<int, QString> _config;
};
