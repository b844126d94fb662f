#pragma once

#include "settings.h"

#include <QString>

// Settings for a window under test, kept in folder/Karvelo.config: no
// release-feed lookup (it would reach out to the network) and a recovery
// copy every autosaveseconds (0: none).
inline void usewindowsettings(const QString &folder, int autosaveseconds = 0)
{
    configfilename() = folder + QStringLiteral("/Karvelo.config");
    config().clear();
    config().root()->set(QStringLiteral("checkForUpdates"),
                         YamlNode::scalar(QStringLiteral("false")));
    config().root()->set(QStringLiteral("autosaveSeconds"),
                         YamlNode::scalar(QString::number(autosaveseconds)));
}
