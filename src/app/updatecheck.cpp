#include "updatecheck.h"

#include "version.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QXmlStreamReader>

#include <array>
#include <memory>

namespace {

// Start-up waits for the lookup, so a dead network must not hold it for long.
constexpr int feedtimeoutms = 5000;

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
    if (pieces.size() < 3 || pieces.at(2).isEmpty())
        return std::nullopt;
    return pieces.at(2);
}

QString getlatestversion()
{
    return getlatestversion(QUrl(projectrssurl()), feedtimeoutms);
}

QString getlatestversion(const QUrl &url, int timeoutms)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Follow redirects, but never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // abort() finishes the reply, which ends the loop.
    QObject::connect(&timeout, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        timeout.start(timeoutms);
        // The window is not shown yet; user input waits until the lookup is done.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    timeout.stop();

    std::optional<QString> version;
    if (succeeded(reply.get()))
        version = parsereleasefeed(reply->readAll());
    reply->close();
    return version.value_or(projectversion);
}
