#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The lookup of the newest release in the release feed, made while the
// window is in use: start() returns at once and finished() follows from the
// event loop. A lookup gives up after its time-out (five seconds from
// start-up), on a body beyond 1 MiB and on a feed with a document type;
// nothing is reported then but the running version.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    explicit UpdateCheck(QObject *parent = nullptr);
    ~UpdateCheck() override;

    // The feed the settings name (or the build's), within five seconds.
    void start();
    // The feed at url (http, https or a local file), within timeoutms
    // milliseconds. A lookup in progress is cancelled first.
    void start(const QUrl &url, int timeoutms);
    // Ends the lookup in progress, its connection included; finished() is
    // not sent for it.
    void cancel();
    bool running() const { return _running; }

signals:
    // The version the feed names, or projectversion when it cannot be found
    // out (no connection, an HTTP error, a feed without the expected title,
    // a body too large or too slow). Sent once per lookup.
    void finished(const QString &version);

private:
    // The time-out of a request; the turn of the event loop after a local
    // feed was read.
    void deadlinereached();
    void checksize();
    void readbody();
    void refuse();
    void replyfinished();
    void finish(const std::optional<QByteArray> &body);

    QNetworkAccessManager *_manager = nullptr;
    QNetworkReply *_reply = nullptr;
    QTimer _deadline;
    QElapsedTimer _clock;
    int _timeoutms = 0;
    QByteArray _body;
    bool _refused = false;
    bool _running = false;
};

// The version in a release feed: the third piece, cut at every single space,
// of the first title of an item of a channel of the root element. Nothing
// when the body is not well-formed XML or holds no such version. Takes any
// bytes.
std::optional<QString> parsereleasefeed(const QByteArray &body);
