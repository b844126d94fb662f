/*
 * Opens the help page and the website in the system's browser and builds the About box. The box's
 * text is put together as HTML from small helpers, each returning a finished piece, so plain text
 * is escaped exactly once on its way in.
 */
#include "helpcommands.h"

#include "basedir.h"
#include "version.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <yaml.h>

namespace {

// A page of the project's site; the site address may be set without its
// closing slash.
QString sitepage(const QString &page)
{
    // With an address ending in "/map", the page "news" gives "/map/news" either way; without the
    // added slash it would become "/mapnews".
    QString url = projecturl();
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + page;
}

QString link(const QString &url)
{
    // Escaping covers quotes as well, so the address cannot end the href attribute early. One
    // arg() call fills both places of %1.
    const QString escaped = url.toHtmlEscaped();
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(escaped);
}

QString paragraph(const QString &html)
{
    return QStringLiteral("<p>") + html + QStringLiteral("</p>");
}

// The libraries the program runs with, in the versions loaded right now.
QString librarynames()
{
    const QStringList names = {
        QStringLiteral("Qt ") + QString::fromLatin1(qVersion()),
        QStringLiteral("LibYAML ") + QString::fromLatin1(yaml_get_version_string()),
    };
    // Already escaped here, so abouttext() adds it as it is.
    return names.join(QStringLiteral(", ")).toHtmlEscaped();
}

} // namespace

QUrl helppageurl()
{
    return QUrl::fromLocalFile(datadir() + QStringLiteral("/help/index.html"));
}

void openhelppage(QWidget *parent)
{
    Q_UNUSED(parent)
    // The browser reports a missing page itself.
    QDesktopServices::openUrl(helppageurl());
}

void openwebsite(QWidget *parent)
{
    Q_UNUSED(parent)
    QDesktopServices::openUrl(QUrl(projecturl()));
}

QString abouttext()
{
    // Escaped for the link written out by hand below. link() escapes for itself and therefore gets
    // the raw address; escaping twice would show "&amp;" in the box.
    const QString site = projecturl().toHtmlEscaped();
    return QStringLiteral("<h1>Karvelo ") + projectversion.toHtmlEscaped() +
           QStringLiteral("</h1>") +
           paragraph(QStringLiteral("作成: <a href=\"%1\">Karvelo プロジェクト</a>").arg(site)) +
           paragraph(QStringLiteral("url: ") + link(projecturl())) +
           paragraph(QStringLiteral("不具合の報告・ご要望: ") +
                     link(sitepage(QStringLiteral("issues")))) +
           paragraph(QStringLiteral("お知らせ: ") + link(sitepage(QStringLiteral("news")))) +
           paragraph(QStringLiteral("開発ブログ: ") + link(sitepage(QStringLiteral("blog")))) +
           paragraph(QString()) +
           paragraph(QStringLiteral("このソフトウェアは以下のソフトウェアを使用しています。: ") +
                     librarynames() + QStringLiteral(" これらの作成者に深く感謝いたします。")) +
           paragraph(QString());
}

void showabout(QWidget *parent)
{
    // QMessageBox detects the tags at the start of the text and shows it as rich text. The call
    // returns once the box is closed.
    QMessageBox::about(parent, QStringLiteral("Karvelo"), abouttext());
}
