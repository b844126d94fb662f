#include "updatecheck.h"

#include "regularfile.h"
#include "version.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>

namespace {

// A notice that comes later than this is not worth a connection kept open.
constexpr int feedtimeoutms = 5000;
// A feed names one version in a few kilobytes; anything much larger is not
// worth holding in memory.
constexpr qint64 maxfeedbytes = qint64(1) << 20;
// Longer texts are no version number; the notice's width stays sane.
constexpr int maxversionlength = 64;

// Element names from the root down to the title; the root's name is not looked at.
const std::array<QLatin1String, 4> titlepath = {QLatin1String(), QLatin1String("channel"),
                                                QLatin1String("item"), QLatin1String("title")};

// The text of the first title at titlepath; nothing when there is none or the
// document is not well-formed, also after the title.
std::optional<QString> readfeedtitle(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    std::optional<QString> title;
    int depth = 0;
    // How many of the open elements, from the root down, follow titlepath.
    int matched = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // A feed has no use for a document type, and its entity declarations
        // would let a small body expand to gigabytes: refuse it whole.
        if (token == QXmlStreamReader::DTD)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (title || matched != depth - 1)
                continue;
            if (depth > 1 && xml.qualifiedName() != titlepath.at(depth - 1))
                continue;
            matched = depth;
            if (matched == int(titlepath.size())) {
                title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                --matched;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (matched == depth)
                --matched;
            --depth;
        }
    }
    // The rest of the document is only read to the end, to see it is well-formed.
    if (xml.hasError())
        return std::nullopt;
    return title;
}

// Printable ASCII only: the text goes into a label and is compared with a
// version number.
bool isversiontext(const QString &text)
{
    if (text.isEmpty() || text.size() > maxversionlength)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

bool succeeded(const QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return false;
    // A redirect that was not followed also arrives without an error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
}

// A local feed (file://) is read as a file: only a regular one, and only up
// to the same size.
std::optional<QByteArray> readlocalfeed(const QUrl &url)
{
    QByteArray body;
    if (!RegularFile::read(url.toLocalFile(), maxfeedbytes, &body))
        return std::nullopt;
    return body;
}

} // namespace

std::optional<QString> parsereleasefeed(const QByteArray &body)
{
    const std::optional<QString> title = readfeedtitle(body);
    if (!title)
        return std::nullopt;
    const QStringList pieces = title->split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // An empty piece names no version either.
    if (pieces.size() < 3 || !isversiontext(pieces.at(2)))
        return std::nullopt;
    return pieces.at(2);
}

UpdateCheck::UpdateCheck(QObject *parent) : QObject(parent)
{
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, &UpdateCheck::deadlinereached);
}

UpdateCheck::~UpdateCheck()
{
    cancel();
}

void UpdateCheck::start()
{
    start(QUrl(projectrssurl()), feedtimeoutms);
}

void UpdateCheck::start(const QUrl &url, int timeoutms)
{
    cancel();
    _running = true;
    _body.clear();
    _refused = false;
    _timeoutms = timeoutms;
    if (url.isLocalFile()) {
        // A megabyte at most, from a regular file: read at once, and told
        // from the event loop like an answer.
        const std::optional<QByteArray> body = readlocalfeed(url);
        _body = body.value_or(QByteArray());
        _refused = !body;
        _deadline.start(0);
        return;
    }
    if (!_manager)
        _manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Follow redirects, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Qt inflates a compressed answer without any bound: ask for none, and
    // since the header is the program's own, Qt leaves whatever arrives as it is.
    request.setRawHeader("Accept-Encoding", "identity");
    _reply = _manager->get(request);
    _reply->setReadBufferSize(64 * 1024);
    connect(_reply, &QNetworkReply::metaDataChanged, this, &UpdateCheck::checksize);
    connect(_reply, &QNetworkReply::readyRead, this, &UpdateCheck::readbody);
    connect(_reply, &QNetworkReply::finished, this, &UpdateCheck::replyfinished);
    _clock.start();
    _deadline.start(timeoutms);
}

void UpdateCheck::deadlinereached()
{
    if (_reply)
        refuse();
    else
        finish(_refused ? std::nullopt : std::optional<QByteArray>(_body));
}

void UpdateCheck::cancel()
{
    _deadline.stop();
    _running = false;
    if (!_reply)
        return;
    QNetworkReply *reply = _reply;
    _reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void UpdateCheck::refuse()
{
    _refused = true;
    _body.clear();
    // abort() finishes the reply, which ends the lookup.
    if (_reply)
        _reply->abort();
}

// A declared length beyond the bound is refused before any of the body.
void UpdateCheck::checksize()
{
    const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxfeedbytes)
        refuse();
}

// A body at full speed keeps the event loop busy; the clock is checked here
// too, so the deadline holds even if the timer comes late.
void UpdateCheck::readbody()
{
    while (!_refused && _reply && _reply->bytesAvailable() > 0) {
        _body += _reply->read(maxfeedbytes + 1 - _body.size());
        if (_body.size() > maxfeedbytes || _clock.hasExpired(_timeoutms))
            refuse();
    }
}

void UpdateCheck::replyfinished()
{
    if (!_reply)
        return;
    readbody();
    QNetworkReply *reply = _reply;
    _reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    const bool ok = !_refused && succeeded(reply);
    reply->close();
    // Still inside the reply's own signal: it goes once that has returned.
    reply->deleteLater();
    finish(ok ? std::optional<QByteArray>(_body) : std::nullopt);
}

void UpdateCheck::finish(const std::optional<QByteArray> &body)
{
    _deadline.stop();
    _running = false;
    std::optional<QString> version;
    if (body)
        version = parsereleasefeed(*body);
    _body.clear();
    emit finished(version.value_or(projectversion));
}
