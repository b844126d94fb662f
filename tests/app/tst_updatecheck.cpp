/*
 * Drives the release-feed lookup against a small HTTP server in the same process and checks the
 * version or notice that comes out. Before a test, init() fills a FeedServer with canned answers;
 * the test then names one of its paths, either through the releaseFeedUrl setting or as a URL
 * passed to lookupversion(). Server and client share one thread, so a test has to keep an event
 * loop running until the answer is there. A lookup that finds nothing usable is expected to give
 * projectversion. hostilefeed() starts this program again as a child to measure memory and time,
 * while the parse tests hand bytes straight to parsereleasefeed().
 */
#include "mainframe.h"
#include "mainwindow.h"
#include "settings.h"
#include "updatecheck.h"
#include "version.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A release feed with a channel title of several words before the items, so a
// lookup that takes the wrong title shows.
QByteArray feed(const QByteArray &items)
{
    // items goes in as raw XML, so callers can pass broken markup, or nothing for a channel
    // without items.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<rss version=\"2.0\"><channel>"
                      "<title>Karvelo release notes feed</title>"
                      "<link>https://karvelo.example.org/</link>") +
           items + QByteArray("</channel></rss>\n");
}

// The title is not escaped: the parse rows rely on this to put entities, CDATA and nested tags
// into it.
QByteArray item(const QByteArray &title)
{
    return QByteArray("<item><title>") + title +
           QByteArray("</title><link>https://karvelo.example.org/news</link></item>");
}

// Content-Length is taken from body, so a body must come in its final form, already compressed for
// a gzip answer. Every line in extraheaders has to end in \r\n, because the next header follows it
// directly.
QByteArray response(int status, const QByteArray &reason, const QByteArray &body,
                    const QByteArray &extraheaders = QByteArray())
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason + "\r\n" +
           extraheaders + "Content-Type: application/rss+xml; charset=UTF-8\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
           "Connection: close\r\n\r\n" + body;
}

// What a sanitizer build adds (shadow memory, quarantined blocks) is no
// growth of the lookup's own; the bound leaves room for it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long memoryfactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is called on a line of its own, inside the test that it exists: a preprocessor
// that does not know it could not parse the call, even behind defined() and &&.
constexpr long memoryfactor = 4;
#else
constexpr long memoryfactor = 1;
#endif
#else
constexpr long memoryfactor = 1;
#endif

// The peak resident size, in kilobytes on Linux. It is a high-water mark that does not fall when
// memory is freed, so the difference of two readings shows only growth beyond the earlier peak.
long maxrsskb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A gzip stream of about size bytes that inflates some 160-fold: a literal
// zero, then copies of 258 bytes at distance 1, in fixed Huffman codes.
QByteArray gzipbomb(int size)
{
    // The length is given because the string holds zero bytes, at which the constructor without a
    // length would stop.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // Bits waiting to be written, the lowest one first out. Fewer than 8 remain after a put(), and
    // no call adds more than 8, so at most 15 are held.
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 value, int n) {
        bits |= value << count;
        count += n;
        while (count >= 8) {
            out += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    // Huffman codes go out with their first bit first.
    const auto code = [&](quint32 value, int n) {
        // put() sends the lowest bit first, so the code is mirrored before it goes there: 0xc5,
        // binary 11000101, becomes 10100011, which is 0xa3.
        quint32 reversed = 0;
        for (int i = 0; i < n; ++i)
            reversed |= ((value >> i) & 1u) << (n - 1 - i);
        put(reversed, n);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    // This literal gives the first copy at distance 1 a byte to repeat.
    code(0x30, 8);
    // One round writes 8 + 5 = 13 bits that stand for 258 bytes, a ratio of 258 * 8 / 13, about
    // 159. The 1,000,000 bytes asked for by hostilefeed() thus inflate to some 159 MB.
    while (out.size() < size) {
        code(0xc5, 8); // length 258
        code(0, 5);    // distance 1
    }
    return out;
}

// One entity of 4,000 characters, used uses times in the title.
QByteArray entityfeed(int uses)
{
    // The body stays small while its meaning is large: 30,000 uses take 90 kB of references and
    // expand to 120 million characters.
    QByteArray body = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e \"" +
                      QByteArray(4000, 'x') + "\">]><rss><channel><item><title>a b ";
    for (int i = 0; i < uses; ++i)
        body += "&e;";
    return body + "</title></item></channel></rss>";
}

// One lookup, run to its end from the event loop as the window runs it: of
// the feed the settings name when no url is given.
QString lookupversion(const QUrl &url = QUrl(), int timeoutms = 0)
{
    // timeoutms counts only together with a url. Without one, start() is called with no arguments,
    // the way that takes the feed from the settings.
    UpdateCheck check;
    QString version;
    QEventLoop loop;
    QObject::connect(&check, &UpdateCheck::finished, &loop, [&](const QString &found) {
        version = found;
        loop.quit();
    });
    if (url.isEmpty())
        check.start();
    else
        check.start(url, timeoutms);
    // The result has to arrive from the event loop. If finished came from inside start(), quit()
    // would run before exec() and have no effect, and the loop would then wait without end.
    loop.exec();
    return version;
}

// A small HTTP/1.1 server on 127.0.0.1 answering each path with a canned
// response; a path without one is accepted and never answered.
class FeedServer : public QObject
{
    Q_OBJECT
public:
    // No port is named, so the system picks a free one. url() is therefore of use only after
    // start() has succeeded.
    bool start() { return _server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path));
    }
    void serve(const QByteArray &path, const QByteArray &answer) { _answers.insert(path, answer); }
    // After head, chunk again and again, as fast as the client takes it,
    // until the client goes away.
    void stream(const QByteArray &path, const QByteArray &head, const QByteArray &chunk)
    {
        // read() looks here before it looks at the canned answers, so a path entered in both is
        // streamed.
        _streams.insert(path, {head, chunk});
    }

    // The paths requested so far, in order.
    QList<QByteArray> requests;
    // How many connections the client has closed.
    int closed = 0;

    FeedServer() { connect(&_server, &QTcpServer::newConnection, this, &FeedServer::accept); }

private slots:
    void accept()
    {
        // One newConnection signal can stand for several waiting connections, hence the loop until
        // none is left.
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            // The signal also comes after the server's own disconnectFromHost(), so an answered
            // request raises closed too. The count speaks for the client alone on paths where the
            // server does not hang up, such as /silent.
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
        }
    }

private:
    void read(QTcpSocket *socket)
    {
        // A request may arrive in several pieces. They are gathered per socket, and nothing is
        // answered until the blank line that ends the headers is there.
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // For "GET /same HTTP/1.1" the second word is "/same". value() gives an empty path when
        // the line has no second word, where at() would assert.
        const QList<QByteArray> requestline = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray path = requestline.value(1);
        requests << path;
        // From here on buffer refers to a removed entry and must not be used; path is a copy of
        // its own.
        _buffers.remove(socket);
        if (_streams.contains(path)) {
            const QByteArray chunk = _streams.value(path).second;
            socket->write(_streams.value(path).first);
            // Writing the head sets off the first bytesWritten, and each chunk written sets off
            // the next. A chunk is added only while less than four are waiting, so with chunks of
            // 256 kB the backlog stays below five, or 1.25 MB, however slowly the client reads.
            // The socket is also the context object, so the connection ends with it.
            connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
                if (socket->bytesToWrite() < 4 * chunk.size())
                    socket->write(chunk);
            });
            return;
        }
        // The socket is left open with no answer, which is how /silent keeps a client waiting.
        if (!_answers.contains(path))
            return;
        socket->write(_answers.value(path));
        // Pending data is still sent: the socket closes once the answer has been written.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QHash<QByteArray, QByteArray> _answers;
    QHash<QByteArray, QPair<QByteArray, QByteArray>> _streams;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and, where there is data, around
// each row. Every row therefore starts with a new server whose requests list is empty, which the
// comparisons with requests depend on.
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
    void windowdoesnotwait();
    void startupnotice_data();
    void startupnotice();
    void hostilefeed_data();
    void hostilefeed();
    void localfeedmustbearegularfile();
    void noticeopensthesiteitself();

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
    // The two error answers carry the newer feed as their body, so a lookup that ignored the
    // status would give 1.3.0 and fail its row.
    _server->serve("/missing", response(404, "Not Found", newer));
    _server->serve("/servererror", response(500, "Internal Server Error", newer));
    // The absolute address contains the port, so this can be set up only after the server has
    // started.
    _server->serve(
        "/moved",
        response(302, "Found", QByteArray(),
                 "Location: " + _server->url(QStringLiteral("/newer")).toEncoded() + "\r\n"));
    _server->serve("/movedrelative", response(302, "Found", QByteArray(), "Location: /older\r\n"));
    _server->serve("/longversion",
                   response(200, "OK", feed(item("Karvelo version " + QByteArray(100000, '7')))));
}

void TestUpdateCheck::cleanup()
{
    _server.reset();
    config().clear();
}

void TestUpdateCheck::lookup_data()
{
    // The lookup reports what the feed names, be it older or newer. Rows that expect
    // projectversion are those in which no usable version can be had.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("running version") << "/same"
                                     << "1.2.1";
    QTest::newRow("older version") << "/older"
                                   << "1.1.0";
    QTest::newRow("newer version") << "/newer"
                                   << "1.3.0";
    // The title is split at single spaces: "Karvelo  version 1.3.0" gives "Karvelo", "", "version"
    // and "1.3.0", and the third piece is taken.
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
    QCOMPARE(lookupversion(), expected);
    // Only the first request is compared, because the redirect rows make a second one for the new
    // address.
    QCOMPARE(_server->requests.value(0), path.toLatin1());
}

void TestUpdateCheck::refusedconnection()
{
    // Listening for a moment finds a port that is free; once it is closed again, a connection to
    // it is refused. The address must be built before close(), after which serverPort() is 0.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/feed").arg(closed.serverPort()));
    closed.close();
    QCOMPARE(lookupversion(url, 5000), projectversion);
}

// A server that takes the connection and never answers is given up at the
// time-out.
void TestUpdateCheck::silentservergivesup()
{
    QCOMPARE(lookupversion(_server->url(QStringLiteral("/silent")), 300), projectversion);
    // The request did reach the server, so the lookup ended through the 300 ms time-out and not
    // through a failed connection.
    QCOMPARE(_server->requests, QList<QByteArray>({"/silent"}));
}

// The window does not wait for the feed: it shows while a server that took
// the connection has not answered, and closing it ends the lookup, its
// connection too.
void TestUpdateCheck::windowdoesnotwait()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Closing the window writes the settings, so they are pointed at the scratch folder first.
    configfilename() = dir.filePath(QStringLiteral("Karvelo.config"));
    config().root()->set(QStringLiteral("releaseFeedUrl"),
                         YamlNode::scalar(_server->url(QStringLiteral("/silent")).toString()));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(_server->requests, QList<QByteArray>({"/silent"}));
    // The connection is still open and no answer has come, so the window has nothing to show in
    // its notice yet.
    QCOMPARE(_server->closed, 0);
    QVERIFY(!window.mainframe->update);

    QVERIFY(window.close());
    // window is still alive at this point, so the lookup has to be ended by close() and cannot be
    // left to the destructor.
    QTRY_COMPARE_WITH_TIMEOUT(_server->closed, 1, 2000);
    // cleanup() does not reset this name, and the folder it points into is removed at the end of
    // the function.
    configfilename().clear();
}

// asked says whether start-up should create an UpdateCheck and send a request; an empty notice
// means that no label may appear.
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
    // The expected notice names 1.1.0, although that is lower than the 1.2.1 of /same, which gives
    // none: an older release is announced too.
    QTest::newRow("checks turned on")
        << QByteArray("checkForUpdates: true\n") << "/older" << true
        << text.arg(QStringLiteral("https://example.net/k/"), QStringLiteral("1.1.0"));
    // Far beyond the 64 characters that parse_data() has as the longest version accepted, so the
    // answer counts as naming none.
    QTest::newRow("version of 100 KB") << QByteArray() << "/longversion" << true << QString();
}

// Start-up asks the feed named by the settings once and shows what it names
// when the answer comes.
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
    // Searched for right after the constructor, so the check has to exist by then, as a child of
    // the window. The wait below then runs the event loop, in which both the server and the lookup
    // do their work.
    auto *check = window.findChild<UpdateCheck *>();
    QCOMPARE(check != nullptr, asked);
    if (check)
        QTRY_VERIFY(!check->running());
    QCOMPARE(_server->requests.size(), asked ? 1 : 0);
    QLabel *update = window.mainframe->update;
    QCOMPARE(update != nullptr, !notice.isEmpty());
    if (update)
        QCOMPARE(update->text(), notice);
}

// These paths are served by hostilefeed() and not by init(), so the other tests do not have to
// build the large bodies.
void TestUpdateCheck::hostilefeed_data()
{
    QTest::addColumn<QByteArray>("path");

    QTest::newRow("one entity used 30,000 times") << QByteArray("/entities");
    QTest::newRow("gzip answer inflating 160-fold") << QByteArray("/gzip");
    QTest::newRow("version of 4 MB") << QByteArray("/hugeversion");
    QTest::newRow("body without end") << QByteArray("/endless");
}

// Each hostile answer is looked up, exactly as start-up does it, in a child
// process of its own (this program run with --lookup), which reports what it
// found, how far its peak memory grew and how long the lookup took. The
// lookup gives no notice, stays small and keeps to its deadline.
void TestUpdateCheck::hostilefeed()
{
    QFETCH(QByteArray, path);
    _server->serve("/entities", response(200, "OK", entityfeed(30000)));
    _server->serve("/gzip",
                   response(200, "OK", gzipbomb(1000 * 1000), "Content-Encoding: gzip\r\n"));
    _server->serve("/hugeversion",
                   response(200, "OK", feed(item("Karvelo version " + QByteArray(4 << 20, '7')))));
    // No length, no end: the body only stops when the client goes away.
    const QByteArray endless("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n"
                             "<rss><channel><item><title>Karvelo version ");
    _server->stream("/endless", endless, QByteArray(256 * 1024, '7'));

    // A process of its own is needed for the memory figure: the peak of this one is already raised
    // by earlier tests and by the bodies built above, which would hide the growth.
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(
        {QStringLiteral("--lookup"), _server->url(QString::fromLatin1(path)).toString()});
    // Messages on standard error pass through to this program's own, so standard output holds just
    // the three lines of the report.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
            &QEventLoop::quit);
    // The server answers from this loop while the child waits.
    QTimer guard;
    // A child that hangs is killed after 60 seconds. That too emits finished, so the loop ends and
    // the exit status below reports a crash instead of a normal exit.
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &child, &QProcess::kill);
    child.start();
    QVERIFY(child.waitForStarted());
    guard.start(60000);
    loop.exec();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // trimmed() takes off the last line break, which would otherwise count as a fourth, empty
    // line.
    const QList<QByteArray> report = child.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(report.size(), 3);
    QCOMPARE(QString::fromUtf8(report.at(0)), projectversion);
    const long growthkb = report.at(1).toLong();
    // The bound is 50 * 1024 = 51,200 kB, or 204,800 kB in a sanitizer build. Inflating /gzip in
    // full would take some 159 MB, and the expanded title of /entities some 240 MB as UTF-16.
    QVERIFY2(growthkb < 50 * 1024 * memoryfactor, report.at(1).constData());
    // The body of /endless does not stop by itself, so a time below 6000 ms means that the lookup
    // broke off on its own.
    QVERIFY2(report.at(2).toLongLong() < 6000, report.at(2).constData());
    QCOMPARE(_server->requests.value(0), path);
}

// A file:// feed that is a FIFO would block start-up in open() for ever; it
// is refused at once. The alarm ends the test instead of hanging it.
void TestUpdateCheck::localfeedmustbearegularfile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("feed.rss"));
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    alarm(20);
    // The 5000 ms time-out could not end a blocked open(), since a timer needs the event loop that
    // open() would be holding up. SIGALRM needs no loop: left unhandled, it ends the process.
    // alarm(0) then calls it off for the tests that follow.
    const QString version = lookupversion(QUrl::fromLocalFile(fifo), 5000);
    alarm(0);
    QCOMPARE(version, projectversion);

    // A regular file is read like an answer.
    QFile file(dir.filePath(QStringLiteral("real.rss")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(feed(item("Karvelo version 1.3.0")));
    file.close();
    QCOMPARE(lookupversion(QUrl::fromLocalFile(file.fileName()), 5000), QStringLiteral("1.3.0"));
}

// Records the addresses the program asks the browser to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to stay a slot
    // that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// A click on the notice opens the site's own address, "&" and all.
void TestUpdateCheck::noticeopensthesiteitself()
{
    // "&" has a meaning of its own in the rich text of the notice. The address must still come
    // back unchanged after it has been through the label's link.
    const QString site = QStringLiteral("https://example.net/k/?a=1&b=2");
    config().root()->set(QStringLiteral("releaseFeedUrl"),
                         YamlNode::scalar(_server->url(QStringLiteral("/newer")).toString()));
    config().root()->set(QStringLiteral("projectUrl"), YamlNode::scalar(site));
    UrlCatcher catcher;
    // With the handler in place a click ends up in catcher, and no browser is started.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The label is created when the answer comes, so it has to be waited for.
    QTRY_VERIFY(window.mainframe->update);
    QLabel *update = window.mainframe->update;
    // One line height in from the left and half a line height down: a point within the first line
    // of text, and the whole text is the link.
    const QPoint ontext(update->fontMetrics().height(), update->fontMetrics().height() / 2);
    QTest::mouseMove(update, ontext);
    QTest::mouseClick(update, Qt::LeftButton, Qt::NoModifier, ontext);
    // Taken back before the comparisons, since one that fails returns at once and would leave the
    // handler pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.at(0).toString(), site);
}

void TestUpdateCheck::parse_data()
{
    // The rows fix where a version may come from: a title directly in an item, in a channel
    // directly below the root, whatever the root is called. Where found is false,
    // parsereleasefeed() must return no value and version is not compared.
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
    // The leading space makes the first piece empty, so "", "Karvelo" and "1.3.0" are three pieces
    // and the third is the version.
    QTest::newRow("leading space") << feed(item(" Karvelo 1.3.0")) << true << "1.3.0";
    // Splits into "Karvelo", "version", "" and "1.3.0". The third piece counts even though it is
    // empty; the search does not move on to the fourth.
    QTest::newRow("empty third piece")
        << feed(item("Karvelo version  1.3.0")) << false << QString();
    QTest::newRow("tab is no separator")
        << feed(item("Karvelo\tversion 1.3.0")) << false << QString();
    QTest::newRow("CDATA") << feed(item("<![CDATA[Karvelo version 1.3.0]]>")) << true << "1.3.0";
    QTest::newRow("entities") << feed(item("Karvelo version 1.3&amp;4")) << true << "1.3&4";
    QTest::newRow("markup inside the title")
        << feed(item("Karvelo version <b>1.3.0</b>")) << true << "1.3.0";
    // The byte e9 followed by a space is not valid UTF-8, so the row passes only if the declared
    // encoding is followed.
    QTest::newRow("declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                      "<rss><channel><item><title>Karvelo\xe9 version 1.3.0</title></item>"
                      "</channel></rss>")
        << true << QStringLiteral("1.3.0");
    QTest::newRow("version beyond ASCII")
        << feed(item("Karvelo version 1.3\xc3\xa9")) << false << QString();
    QTest::newRow("control character in the version")
        << feed(item("Karvelo version 1.3&#x7;")) << false << QString();
    QTest::newRow("version of 64 characters")
        << feed(item("Karvelo version " + QByteArray(64, '9'))) << true
        << QString(64, QLatin1Char('9'));
    QTest::newRow("version of 65 characters")
        << feed(item("Karvelo version " + QByteArray(65, '9'))) << false << QString();
    QTest::newRow("entity declared in the document")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY v \"1.3.0\">]>"
                      "<rss><channel><item><title>Karvelo version &v;</title></item>"
                      "</channel></rss>")
        << false << QString();
    // The document type alone is enough for no result; it does not have to declare an entity as in
    // the row before.
    QTest::newRow("document type without entities")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss>"
                      "<rss><channel><item><title>Karvelo version 1.3.0</title></item>"
                      "</channel></rss>")
        << false << QString();
    // Finding the title is not enough: the rest of the document has to be well-formed as well.
    QTest::newRow("broken after the title")
        << feed(item("Karvelo version 1.3.0") + "<item>") << false << QString();
    // feed() puts 149 bytes before the items, so 150 bytes end just after the "<" of the first
    // one.
    QTest::newRow("truncated") << feed(item("Karvelo version 1.3.0")).left(150) << false
                               << QString();
    QTest::newRow("undeclared entity") << feed(item("Karvelo version &v;")) << false << QString();
    // Each of the five levels from b to f repeats the one before it 16 times, so &f; stands for
    // 16^5 = 1,048,576 copies of a.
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
    // Guarded by found, since reading an optional without a value is undefined.
    if (found)
        QCOMPARE(*result, version);
}

// Damaged copies of a feed: every prefix and randomly changed bytes. Whatever
// comes out is one non-empty word.
void TestUpdateCheck::parsesurvivesdamagedfeeds()
{
    // The first item has a CDATA section and no title, and two titled items follow, so the damage
    // can hit markup, an entity or the choice of item.
    const QByteArray original =
        feed("<item><description><![CDATA[<p>notes</p>]]></description></item>" +
             item("Karvelo version 1.3.0 &amp; more") + item("x y z"));
    QVector<QByteArray> bodies;
    for (int size = 0; size <= original.size(); ++size)
        bodies << original.left(size);
    // The fixed seed gives the same bodies in every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    // The characters that matter to XML, some bytes that are not valid UTF-8 and the letters of
    // the tag names. The length is given because a zero byte stands among them.
    const QByteArray alphabet("<>/&;![]\"'= \xff\xfe\x00xmltitemchanel", 29);
    for (int round = 0; round < 3000; ++round) {
        QByteArray body = original;
        const int changes = 1 + random.bounded(4);
        for (int i = 0; i < changes; ++i) {
            // The body cannot become empty here: at most four changes remove up to 8 bytes each,
            // 32 in all, and the original is far longer.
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
        // No particular version is expected, since the damage may have changed the version itself.
        if (result) {
            QVERIFY2(!result->isEmpty() && !result->contains(QLatin1Char(' ')), body.constData());
        }
    }
}

// Child mode for hostilefeed: one lookup of the feed at the given address,
// made as start-up makes it; prints the version, the growth of the peak
// memory in kB and the time taken in ms, one per line.
int lookupinchild(int argc, char **argv)
{
    // An application object without a user interface is enough, as the lookup needs just the event
    // loop and the network.
    QCoreApplication app(argc, argv);
    config().root()->set(QStringLiteral("releaseFeedUrl"),
                         YamlNode::scalar(QString::fromUtf8(argv[2])));
    // Read after the application and the settings are set up, so that their memory is not counted
    // as the lookup's.
    const long before = maxrsskb();
    QElapsedTimer clock;
    clock.start();
    const QString version = lookupversion();
    const qint64 elapsed = clock.elapsed();
    // hostilefeed() reads these lines by position, so their order and number must match what it
    // expects.
    std::printf("%s\n%ld\n%lld\n", qPrintable(version), maxrsskb() - before,
                static_cast<long long>(elapsed));
    return 0;
}

int main(int argc, char *argv[])
{
    // Decided before QApplication is created: the child makes its own QCoreApplication, and a
    // process may have only one application object. The check of argc also ensures that argv[2] is
    // there.
    if (argc == 3 && qstrcmp(argv[1], "--lookup") == 0)
        return lookupinchild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    TestUpdateCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatecheck.moc"
