/*
 * Holds the version constant and asks the settings for the project's addresses on each call.
 */
#include "version.h"

#include "settings.h"

const QString projectversion = QStringLiteral("1.2.1");

QString projecturl()
{
    // The macro must expand to a quoted literal for QStringLiteral to compile.
    return config().text(QStringLiteral("projectUrl"), QStringLiteral(KARVELO_PROJECT_URL));
}

QString projectrssurl()
{
    return config().text(QStringLiteral("releaseFeedUrl"), QStringLiteral(KARVELO_RELEASE_FEED_URL));
}
