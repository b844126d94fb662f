#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;
class QTranslator;

// Qt's own texts (the colour and file dialogs, the standard buttons of
// message boxes) in Japanese like the rest of the program: installs
// qtbase_ja.qm from directory, Qt's translations folder unless a test names
// another. The translator belongs to app. Null when the file is missing or
// unreadable: Qt's texts then stay as they are.
QTranslator *installqttranslation(
    QCoreApplication *app,
    const QString &directory = QLibraryInfo::location(QLibraryInfo::TranslationsPath));
