#include "updatecheck.h"

#include "regularfile.h"
#include "version.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Start-up waits for the lookup, so a dead network must not hold it for long.
constexpr int feedtimeoutms = 5000;
// A feed names one version in a few kilobytes; anything much larger is not
// worth holding in memory while the window waits.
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

QString getlatestversion()
{
    return getlatestversion(QUrl(projectrssurl()), feedtimeoutms);
}

namespace {

// Reads the body as it arrives and gives up, within timeoutms of the start,
// on anything that takes longer or grows beyond maxfeedbytes.
class FeedRequest
{
public:
    FeedRequest(const QUrl &url, int timeoutms) : _timeoutms(timeoutms)
    {
        QNetworkRequest request(url);
        // Follow redirects, but never from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        // Qt inflates a compressed answer without any bound: ask for none, and
        // since the header is the program's own, Qt leaves whatever arrives as
        // it is.
        request.setRawHeader("Accept-Encoding", "identity");
        _reply.reset(_manager.get(request));
        _reply->setReadBufferSize(64 * 1024);
    }

    std::optional<QByteArray> run()
    {
        _clock.start();
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        // abort() finishes the reply, which ends the loop.
        QObject::connect(&deadline, &QTimer::timeout, _reply.get(), &QNetworkReply::abort);
        QObject::connect(_reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(_reply.get(), &QNetworkReply::metaDataChanged, [this] { checksize(); });
        QObject::connect(_reply.get(), &QNetworkReply::readyRead, [this] { readbody(); });
        if (!_reply->isFinished()) {
            deadline.start(_timeoutms);
            // The window is not shown yet; user input waits until the lookup is done.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        deadline.stop();
        if (!_refused)
            readbody();
        const bool ok = !_refused && succeeded(_reply.get());
        _reply->close();
        return ok ? std::optional<QByteArray>(_body) : std::nullopt;
    }

private:
    void refuse()
    {
        _refused = true;
        _body.clear();
        _reply->abort();
    }

    // A declared length beyond the bound is refused before any of the body.
    void checksize()
    {
        const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxfeedbytes)
            refuse();
    }

    // A body at full speed keeps the event loop busy; the clock is checked
    // here too, so the deadline holds even if the timer comes late.
    void readbody()
    {
        if (_refused)
            return;
        while (_reply->bytesAvailable() > 0) {
            _body += _reply->read(maxfeedbytes + 1 - _body.size());
            if (_body.size() > maxfeedbytes || _clock.hasExpired(_timeoutms)) {
                refuse();
                return;
            }
        }
    }

    const int _timeoutms;
    QNetworkAccessManager _manager;
    std::unique_ptr<QNetworkReply> _reply;
    QElapsedTimer _clock;
    QByteArray _body;
    bool _refused = false;
};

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

QString getlatestversion(const QUrl &url, int timeoutms)
{
    const std::optional<QByteArray> body =
        url.isLocalFile() ? readlocalfeed(url) : FeedRequest(url, timeoutms).run();
    std::optional<QString> version;
    if (body)
        version = parsereleasefeed(*body);
    return version.value_or(projectversion);
}
