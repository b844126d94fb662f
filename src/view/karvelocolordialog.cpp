/*
 * Loads colour texts into Qt's custom colour slots and reads them back after each modal run.
 */
#include "karvelocolordialog.h"

#include "colortext.h"
#include "uifont.h"

KarveloColorDialog::KarveloColorDialog(QWidget *parent, const QMap<int, QString> &config)
    : QColorDialog(parent)
{
    setFont(uifont());
    for (int index = 0; index < customCount(); ++index)
        setCustomColor(index, getcolorfromstring(config.value(index, QStringLiteral("#FFFFFF"))));
    // Fills config() for every slot even if the dialog is never run.
    updateconfig();
}

void KarveloColorDialog::updateconfig()
{
    _config.clear();
    for (int index = 0; index < customCount(); ++index)
        _config.insert(index, getcolorstring(customColor(index)));
}

int KarveloColorDialog::exec()
{
    const int result = QColorDialog::exec();
    // Done whatever the result, so a cancelled run also updates config().
    updateconfig();
    return result;
}
