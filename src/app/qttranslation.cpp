/*
 * Loads the Japanese catalogue before installing it, so a failed load leaves the application's
 * translators unchanged.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QTranslator>

QTranslator *installqttranslation(QCoreApplication *app, const QString &directory)
{
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ja"), directory)) {
        // Otherwise the unused translator would live as long as app.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
