#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The version the release feed names, or projectversion when it cannot be
// found out (no connection, an HTTP error, a feed without the expected
// title, ...). Blocks the caller for at most five seconds; nothing is reported.
QString getlatestversion();
// The same lookup for the feed at url, giving up after timeoutms milliseconds.
QString getlatestversion(const QUrl &url, int timeoutms);

// The version in a release feed: the third piece, cut at every single space,
// of the first title of an item of a channel of the root element. Nothing
// when the body is not well-formed XML or holds no such version. Takes any
// bytes.
std::optional<QString> parsereleasefeed(const QByteArray &body);
