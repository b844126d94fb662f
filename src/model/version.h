#pragma once

#include <QString>

// The running version, shown in the About box and compared with the release feed.
extern const QString projectversion;
// The project's website and release feed: the build's defaults, unless the
// settings name others (projectUrl, releaseFeedUrl).
QString projecturl();
QString projectrssurl();
