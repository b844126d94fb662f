/*
 * Checks the help commands without starting a browser: the addresses they open, the rich text of
 * the about box and the message box that shows it. For the whole run, handlers for the file, http
 * and https schemes pass opened addresses to a recorder, and the tests compare the recorded list
 * as a whole, so a second opening fails as well as a wrong one. The settings and that list are
 * shared between tests and emptied before each one. A test that needs a project address puts it
 * into the settings before it calls the code or builds a window.
 */
#include "basedir.h"
#include "documentcommands.h"
#include "helpcommands.h"
#include "mainwindow.h"
#include "settings.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <yaml.h>

#include <functional>

namespace {

// Stands in for the system's web browser: records the addresses it is asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    // Qt calls this slot by its name, given as text in initTestCase(), so a rename has to be made
    // in both places.
    void openurl(const QUrl &url) { urls << url; }
};

// The contents of the paragraphs of a rich text, in order.
QStringList paragraphs(const QString &html)
{
    QStringList found;
    // The lazy group ends at the first closing tag; a greedy one would join several paragraphs
    // into one. An empty paragraph still adds an empty entry, which aboutstructure() counts on.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<p>(.*?)</p>")).globalMatch(html);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

// The targets of the links of a rich text, in order.
QStringList linktargets(const QString &html)
{
    QStringList found;
    // Targets are returned as written in the markup, with escapes such as &amp; left in place.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\"")).globalMatch(html);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

// A null address leaves the setting absent, which is how the data rows ask for the built-in one.
// An empty but non-null string would be stored.
void setprojecturl(const QString &url)
{
    if (!url.isNull())
        config().root()->set(QStringLiteral("projectUrl"), YamlNode::scalar(url));
}

} // namespace

class TestHelpCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void helppage();
    void helppagesaveas();
    void website_data();
    void website();
    void aboutstructure();
    void aboutlinks_data();
    void aboutlinks();
    void helpmenu_data();
    void helpmenu();
    void aboutbox();

private:
    UrlCatcher _browser;
};

void TestHelpCommands::initTestCase()
{
    // openUrl() picks a handler by scheme, so a scheme left out of this list would go to the
    // desktop.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &_browser, "openurl");
}

void TestHelpCommands::cleanupTestCase()
{
    // The registration is process-wide and refers to a member of this object, so it is taken back
    // before the object goes.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestHelpCommands::init()
{
    config().clear();
    // No release-feed lookup over the network while the window is built.
    config().root()->set(QStringLiteral("checkForUpdates"),
                         YamlNode::scalar(QStringLiteral("false")));
    _browser.urls.clear();
}

void TestHelpCommands::cleanup()
{
    // Data functions run before init(), so an address left over from one test would otherwise
    // still be set while the next test's rows are built.
    config().clear();
}

// The page beside the program is asked for whether or not it is there; the
// test program's directory has none.
void TestHelpCommands::helppage()
{
    const QString path = basedir() + QStringLiteral("/help/index.html");
    // With a page in place, the test could not tell whether a missing one is asked for too.
    QVERIFY(!QFile::exists(path));
    openhelppage(nullptr);
    QCOMPARE(_browser.urls, QList<QUrl>({QUrl::fromLocalFile(path)}));
    QVERIFY(_browser.urls.first().isLocalFile());
    QCOMPARE(_browser.urls.first().toLocalFile(), path);
}

// The help page's entry for Save As gives an example of a name typed
// without an extension and the file written for it: the one Save As writes.
void TestHelpCommands::helppagesaveas()
{
    // The macro has to be a quoted string, since it is joined to the path as adjacent literals.
    QFile page(QStringLiteral(KARVELO_SOURCE_DIR "/help/index.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const int term = html.indexOf(QStringLiteral("<dt>名前をつけて保存(A)...</dt>"));
    QVERIFY(term >= 0);
    // Cutting the text at the end of this entry keeps the pattern from matching an example in a
    // later one.
    const QString entry = html.mid(term, html.indexOf(QStringLiteral("</dd>"), term) - term);
    const QRegularExpressionMatch example =
        QRegularExpression(
            QStringLiteral("<code>([^<]+)</code> と入力すると <code>([^<]+)</code> に保存"))
            .match(entry);
    QVERIFY2(example.hasMatch(), qPrintable(entry));
    // A typed name that already had a dot would not show that the suffix is added.
    QVERIFY(!example.captured(1).contains(QLatin1Char('.')));
    QCOMPARE(DocumentCommands::withdefaultsuffix(example.captured(1)), example.captured(2));
}

void TestHelpCommands::website_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("built-in address") << QString() << QUrl(projecturl());
    QTest::newRow("address from the settings")
        << "https://example.net/karvelo/" << QUrl(QStringLiteral("https://example.net/karvelo/"));
    QTest::newRow("plain http") << "http://example.net/k"
                                << QUrl(QStringLiteral("http://example.net/k"));
}

void TestHelpCommands::website()
{
    QFETCH(QString, setting);
    QFETCH(QUrl, expected);
    setprojecturl(setting);
    openwebsite(nullptr);
    QCOMPARE(_browser.urls, QList<QUrl>({expected}));
}

void TestHelpCommands::aboutstructure()
{
    setprojecturl(QStringLiteral("https://example.net/k/"));
    const QString text = abouttext();
    // The version is spelled out here, so a new version number needs this line changed too.
    QVERIFY(text.startsWith(QStringLiteral("<h1>Karvelo 1.2.1</h1>")));

    const QStringList parts = paragraphs(text);
    // Paragraph 1 holds the address, 2 to 4 the contact links, 6 the libraries, while 5 and 7 are
    // empty. The count comes first because at() needs a valid index.
    QCOMPARE(parts.size(), 8);
    QCOMPARE(parts.at(1), QStringLiteral("url: <a href=\"https://example.net/k/\">"
                                         "https://example.net/k/</a>"));
    QCOMPARE(parts.at(5), QString());
    // Both version numbers are asked of the libraries at run time, so the test holds with
    // whichever ones are loaded.
    QCOMPARE(parts.at(6), QStringLiteral("このソフトウェアは以下のソフトウェアを使用しています。: "
                                         "Qt %1, LibYAML %2 これらの作成者に深く感謝いたします。")
                              .arg(QString::fromLatin1(qVersion()),
                                   QString::fromLatin1(yaml_get_version_string())));
    QCOMPARE(parts.at(7), QString());
    QVERIFY(text.endsWith(QStringLiteral("<p></p>")));
    // Nothing but the project's own site: no person's address or account.
    QVERIFY(!text.contains(QLatin1Char('@')));
}

void TestHelpCommands::aboutlinks_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("pages");

    // The same address serves as site and as base of the pages, which holds only while the
    // built-in address ends in a slash.
    QTest::newRow("built-in address") << QString() << projecturl() << projecturl();
    QTest::newRow("closing slash") << "https://example.net/k/"
                                   << "https://example.net/k/"
                                   << "https://example.net/k/";
    // The site is shown as typed, while the pages get the missing slash: .../k becomes
    // .../k/issues.
    QTest::newRow("no closing slash") << "https://example.net/k"
                                      << "https://example.net/k"
                                      << "https://example.net/k/";
    // The slash is added at the very end, even after a query, and the markup characters are
    // escaped in both forms.
    QTest::newRow("characters to escape") << "https://example.net/?a=1&b=<2>"
                                          << "https://example.net/?a=1&amp;b=&lt;2&gt;"
                                          << "https://example.net/?a=1&amp;b=&lt;2&gt;/";
}

// The maker and the three contact paragraphs lead to the project's site.
void TestHelpCommands::aboutlinks()
{
    QFETCH(QString, setting);
    QFETCH(QString, site);
    QFETCH(QString, pages);
    setprojecturl(setting);
    const QString text = abouttext();
    QCOMPARE(linktargets(text),
             QStringList({site, site, pages + QStringLiteral("issues"),
                          pages + QStringLiteral("news"), pages + QStringLiteral("blog")}));
    const QStringList parts = paragraphs(text);
    QCOMPARE(parts.size(), 8);
    for (int contact = 2; contact <= 4; ++contact)
        QVERIFY2(parts.at(contact).contains(QStringLiteral("<a href=")),
                 qPrintable(parts.at(contact)));
}

void TestHelpCommands::helpmenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("help page") << "tutorialact"
                               << QUrl::fromLocalFile(basedir() +
                                                      QStringLiteral("/help/index.html"));
    QTest::newRow("website") << "projectact" << QUrl(QStringLiteral("https://example.net/k/"));
}

void TestHelpCommands::helpmenu()
{
    QFETCH(QString, action);
    QFETCH(QUrl, expected);
    // Set before the window is built, so the row holds whether the address is read then or when
    // the item is triggered.
    setprojecturl(QStringLiteral("https://example.net/k/"));
    MainWindow window;
    QAction *item = window.findChild<QAction *>(action);
    QVERIFY(item);
    item->trigger();
    QCOMPARE(_browser.urls, QList<QUrl>({expected}));
}

void TestHelpCommands::aboutbox()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString title, text;
    int buttons = -1;
    QWidget *parent = nullptr;
    bool seen = false;
    // Looks for the box every 10 ms, for about two seconds at most. The timers refer to this local
    // function, which stays alive while trigger() waits for the box.
    std::function<void(int)> check = [&](int triesleft) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (triesleft > 0)
                QTimer::singleShot(10, [&check, triesleft] { check(triesleft - 1); });
            return;
        }
        seen = true;
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons().size();
        parent = box->parentWidget();
        // Comes last: it ends the box's event loop and lets trigger() return, so the values are
        // copied out before it.
        box->accept();
    };
    // Queued before the trigger, which does not return until the box is closed.
    QTimer::singleShot(10, [&check] { check(200); });
    window.findChild<QAction *>(QStringLiteral("aboutact"))->trigger();

    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Karvelo"));
    QCOMPARE(text, abouttext());
    QCOMPARE(buttons, 1);
    QCOMPARE(parent, &window);
}

QTEST_MAIN(TestHelpCommands)
#include "tst_helpcommands.moc"
