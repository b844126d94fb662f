#include "mainframe.h"
#include "mainwindow.h"
#include "settings.h"
#include "updatecheck.h"
#include "version.h"

#include <QHash>
#include <QHostAddress>
#include <QLabel>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// A release feed with a channel title of several words before the items, so a
// lookup that takes the wrong title shows.
QByteArray feed(const QByteArray &items)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<rss version=\"2.0\"><channel>"
                      "<title>Karvelo release notes feed</title>"
                      "<link>https://karvelo.example.org/</link>") +
           items + QByteArray("</channel></rss>\n");
}

QByteArray item(const QByteArray &title)
{
    return QByteArray("<item><title>") + title +
           QByteArray("</title><link>https://karvelo.example.org/news</link></item>");
}

QByteArray response(int status, const QByteArray &reason, const QByteArray &body,
                    const QByteArray &extraheaders = QByteArray())
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason + "\r\n" +
           extraheaders + "Content-Type: application/rss+xml; charset=UTF-8\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
           "Connection: close\r\n\r\n" + body;
}

// A small HTTP/1.1 server on 127.0.0.1 answering each path with a canned
// response; a path without one is accepted and never answered.
class FeedServer : public QObject
{
    Q_OBJECT
public:
    bool start() { return _server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path));
    }
    void serve(const QByteArray &path, const QByteArray &answer) { _answers.insert(path, answer); }

    // The paths requested so far, in order.
    QList<QByteArray> requests;

    FeedServer() { connect(&_server, &QTcpServer::newConnection, this, &FeedServer::accept); }

private slots:
    void accept()
    {
        while (QTcpSocket *socket = _server.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestline = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray path = requestline.value(1);
        requests << path;
        _buffers.remove(socket);
        if (!_answers.contains(path))
            return;
        socket->write(_answers.value(path));
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QHash<QByteArray, QByteArray> _answers;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lookup_data();
    void lookup();
    void refusedconnection();
    void silentservergivesup();
    void startupnotice_data();
    void startupnotice();

    void parse_data();
    void parse();
    void parsesurvivesdamagedfeeds();

private:
    std::unique_ptr<FeedServer> _server;
};

void TestUpdateCheck::init()
{
    config().clear();
    _server = std::make_unique<FeedServer>();
    QVERIFY(_server->start());
    const QByteArray newer = feed(item("Karvelo version 1.3.0"));
    _server->serve("/same", response(200, "OK", feed(item("Karvelo version 1.2.1"))));
    _server->serve("/older", response(200, "OK", feed(item("Karvelo version 1.1.0"))));
    _server->serve("/newer", response(200, "OK", newer));
    _server->serve("/twospaces", response(200, "OK", feed(item("Karvelo  version 1.3.0"))));
    _server->serve("/untitledfirst",
                   response(200, "OK",
                            feed("<item><link>https://karvelo.example.org/a</link></item>" +
                                 item("Karvelo version 1.4.0"))));
    _server->serve("/emptytitle", response(200, "OK", feed(item(""))));
    _server->serve("/twopieces", response(200, "OK", feed(item("Karvelo 1.3.0"))));
    // Well-formed up to the title, broken after it.
    _server->serve("/malformed",
                   response(200, "OK", feed(item("Karvelo version 1.3.0") + "<item></channel>")));
    _server->serve("/missing", response(404, "Not Found", newer));
    _server->serve("/servererror", response(500, "Internal Server Error", newer));
    _server->serve(
        "/moved",
        response(302, "Found", QByteArray(),
                 "Location: " + _server->url(QStringLiteral("/newer")).toEncoded() + "\r\n"));
    _server->serve("/movedrelative", response(302, "Found", QByteArray(), "Location: /older\r\n"));
}

void TestUpdateCheck::cleanup()
{
    _server.reset();
    config().clear();
}

void TestUpdateCheck::lookup_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("running version") << "/same"
                                     << "1.2.1";
    QTest::newRow("older version") << "/older"
                                   << "1.1.0";
    QTest::newRow("newer version") << "/newer"
                                   << "1.3.0";
    QTest::newRow("two spaces move the second word up") << "/twospaces"
                                                        << "version";
    QTest::newRow("first item without a title") << "/untitledfirst"
                                                << "1.4.0";
    QTest::newRow("empty title") << "/emptytitle" << projectversion;
    QTest::newRow("fewer than three pieces") << "/twopieces" << projectversion;
    QTest::newRow("malformed XML") << "/malformed" << projectversion;
    QTest::newRow("404 with a feed as body") << "/missing" << projectversion;
    QTest::newRow("500 with a feed as body") << "/servererror" << projectversion;
    QTest::newRow("redirect") << "/moved"
                              << "1.3.0";
    QTest::newRow("relative redirect") << "/movedrelative"
                                       << "1.1.0";
}

// The public lookup, pointed at the local server through the settings.
void TestUpdateCheck::lookup()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    config().root()->set(QStringLiteral("releaseFeedUrl"),
                         YamlNode::scalar(_server->url(path).toString()));
    QCOMPARE(getlatestversion(), expected);
    QCOMPARE(_server->requests.value(0), path.toLatin1());
}

void TestUpdateCheck::refusedconnection()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/feed").arg(closed.serverPort()));
    closed.close();
    QCOMPARE(getlatestversion(url, 5000), projectversion);
}

// A server that takes the connection and never answers must not hold up the
// start-up beyond the time-out.
void TestUpdateCheck::silentservergivesup()
{
    QCOMPARE(getlatestversion(_server->url(QStringLiteral("/silent")), 300), projectversion);
    QCOMPARE(_server->requests, QList<QByteArray>({"/silent"}));
}

void TestUpdateCheck::startupnotice_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("notice");

    const QString text =
        QStringLiteral("<a href='%1'>最新のKarvelo(%2)がダウンロードできます。</a>");
    QTest::newRow("newer release")
        << QByteArray() << "/newer" << true
        << text.arg(QStringLiteral("https://example.net/k/"), QStringLiteral("1.3.0"));
    QTest::newRow("running release") << QByteArray() << "/same" << true << QString();
    QTest::newRow("failed lookup") << QByteArray() << "/missing" << true << QString();
    QTest::newRow("checks turned off")
        << QByteArray("checkForUpdates: false\n") << "/newer" << false << QString();
    QTest::newRow("checks turned on")
        << QByteArray("checkForUpdates: true\n") << "/older" << true
        << text.arg(QStringLiteral("https://example.net/k/"), QStringLiteral("1.1.0"));
}

// Start-up asks the feed named by the settings once and shows what it names.
void TestUpdateCheck::startupnotice()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, path);
    QFETCH(bool, asked);
    QFETCH(QString, notice);
    config().parse(settings);
    config().root()->set(QStringLiteral("releaseFeedUrl"),
                         YamlNode::scalar(_server->url(path).toString()));
    config().root()->set(QStringLiteral("projectUrl"),
                         YamlNode::scalar(QStringLiteral("https://example.net/k/")));

    MainWindow window;
    QCOMPARE(_server->requests.size(), asked ? 1 : 0);
    QLabel *update = window.mainframe->update;
    QCOMPARE(update != nullptr, !notice.isEmpty());
    if (update)
        QCOMPARE(update->text(), notice);
}

void TestUpdateCheck::parse_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("version");

    QTest::newRow("channel title is not an item title")
        << feed(item("Karvelo version 1.3.0")) << true << "1.3.0";
    QTest::newRow("only the channel's own title") << feed(QByteArray()) << false << QString();
    QTest::newRow("first item title wins")
        << feed(item("Karvelo version 1.3.0") + item("Karvelo version 1.0.0")) << true << "1.3.0";
    QTest::newRow("later channel")
        << QByteArray("<rss><channel><title>a b c</title></channel>"
                      "<channel><item><title>a b 2.0</title></item></channel></rss>")
        << true << "2.0";
    QTest::newRow("any root name")
        << QByteArray("<feed><channel><item><title>a b 2.0</title></item></channel></feed>") << true
        << "2.0";
    QTest::newRow("item outside a channel")
        << QByteArray("<rss><item><title>a b 2.0</title></item></rss>") << false << QString();
    QTest::newRow("channel below the root's child")
        << QByteArray("<rss><x><channel><item><title>a b 2.0</title></item></channel></x></rss>")
        << false << QString();
    QTest::newRow("title deeper in the item")
        << QByteArray("<rss><channel><item><d><title>a b 2.0</title></d></item>"
                      "<item><title>a b 3.0</title></item></channel></rss>")
        << true << "3.0";
    QTest::newRow("prefixed channel")
        << QByteArray("<rss xmlns:x=\"urn:x\"><x:channel><item><title>a b 2.0</title></item>"
                      "</x:channel></rss>")
        << false << QString();
    QTest::newRow("more than three pieces")
        << feed(item("Karvelo version 1.3.0 released")) << true << "1.3.0";
    QTest::newRow("leading space") << feed(item(" Karvelo 1.3.0")) << true << "1.3.0";
    QTest::newRow("empty third piece")
        << feed(item("Karvelo version  1.3.0")) << false << QString();
    QTest::newRow("tab is no separator")
        << feed(item("Karvelo\tversion 1.3.0")) << false << QString();
    QTest::newRow("CDATA") << feed(item("<![CDATA[Karvelo version 1.3.0]]>")) << true << "1.3.0";
    QTest::newRow("entities") << feed(item("Karvelo version 1.3&amp;4")) << true << "1.3&4";
    QTest::newRow("markup inside the title")
        << feed(item("Karvelo version <b>1.3.0</b>")) << true << "1.3.0";
    QTest::newRow("declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                      "<rss><channel><item><title>Karvelo version 1.3\xe9</title></item>"
                      "</channel></rss>")
        << true << QStringLiteral("1.3\u00e9");
    QTest::newRow("broken after the title")
        << feed(item("Karvelo version 1.3.0") + "<item>") << false << QString();
    QTest::newRow("truncated") << feed(item("Karvelo version 1.3.0")).left(150) << false
                               << QString();
    QTest::newRow("undeclared entity") << feed(item("Karvelo version &v;")) << false << QString();
    QTest::newRow("entity expansion bomb")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss ["
                      "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                      "<rss><channel><item><title>a b &f;</title></item></channel></rss>")
        << false << QString();
    QTest::newRow("plain text") << QByteArray("Karvelo version 1.3.0") << false << QString();
    QTest::newRow("HTML page") << QByteArray("<html><body><p>Not found<br></body></html>") << false
                               << QString();
    QTest::newRow("empty body") << QByteArray() << false << QString();
}

void TestUpdateCheck::parse()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    QFETCH(QString, version);
    const std::optional<QString> result = parsereleasefeed(body);
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(*result, version);
}

// Damaged copies of a feed: every prefix and randomly changed bytes. Whatever
// comes out is one non-empty word.
void TestUpdateCheck::parsesurvivesdamagedfeeds()
{
    const QByteArray original =
        feed("<item><description><![CDATA[<p>notes</p>]]></description></item>" +
             item("Karvelo version 1.3.0 &amp; more") + item("x y z"));
    QVector<QByteArray> bodies;
    for (int size = 0; size <= original.size(); ++size)
        bodies << original.left(size);
    QRandomGenerator random(20240611);
    const QByteArray alphabet("<>/&;![]\"'= \xff\xfe\x00xmltitemchanel", 29);
    for (int round = 0; round < 3000; ++round) {
        QByteArray body = original;
        const int changes = 1 + random.bounded(4);
        for (int i = 0; i < changes; ++i) {
            const int at = random.bounded(body.size());
            switch (random.bounded(3)) {
            case 0:
                body[at] = char(random.bounded(256));
                break;
            case 1:
                body.insert(at, alphabet.at(random.bounded(alphabet.size())));
                break;
            default:
                body.remove(at, 1 + random.bounded(8));
            }
        }
        bodies << body;
    }
    for (const QByteArray &body : qAsConst(bodies)) {
        const std::optional<QString> result = parsereleasefeed(body);
        if (result) {
            QVERIFY2(!result->isEmpty() && !result->contains(QLatin1Char(' ')), body.constData());
        }
    }
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
