#include "basedir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestBaseDir : public QObject
{
    Q_OBJECT

private slots:
    void givesthedirectoryofthisexecutable();
    void ignoresaworkingdirectorychange();
    void ignoresamisleadingargv0();
    void fallback_data();
    void fallback();
    void fallbackresolvessymlinks();
};

void TestBaseDir::givesthedirectoryofthisexecutable()
{
    const QString expected = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    QCOMPARE(basedir(), expected);
    QVERIFY(QFileInfo::exists(basedir() + QLatin1Char('/') +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void TestBaseDir::ignoresaworkingdirectorychange()
{
    const QString before = basedir();
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString oldcwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const QString after = basedir();
    QDir::setCurrent(oldcwd);
    QCOMPARE(after, before);
}

void TestBaseDir::ignoresamisleadingargv0()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_WIN)
    // Started through PATH, argv[0] is a bare name; the executable's own
    // path still wins.
    const QString before = basedir();
    setbasedirargv0("karvelo");
    QCOMPARE(basedir(), before);
    setbasedirargv0(nullptr);
#else
    QSKIP("the executable's path is taken from argv[0] on this platform");
#endif
}

void TestBaseDir::fallback_data()
{
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("workingdir");
    QTest::addColumn<QString>("expected");

    // Paths that do not exist, so nothing is resolved on disk.
    const QString root = QStringLiteral("/nonexistent-karvelo");
    QTest::newRow("relative") << "bin/karvelo" << root + "/home" << root + "/home/bin";
    QTest::newRow("dot slash") << "./karvelo" << root + "/w" << root + "/w";
    QTest::newRow("parent") << "../k/karvelo" << root + "/a/b" << root + "/a/k";
    QTest::newRow("bare name") << "karvelo" << root + "/w" << root + "/w";
    QTest::newRow("absolute") << root + "/opt/k/karvelo" << root + "/x" << root + "/opt/k";
    QTest::newRow("absolute, untidy")
        << root + "/opt//k/./karvelo" << root + "/x" << root + "/opt/k";
    QTest::newRow("no argv0") << "" << root + "/w" << root + "/w";
}

void TestBaseDir::fallback()
{
    QFETCH(QString, argv0);
    QFETCH(QString, workingdir);
    QFETCH(QString, expected);
    QCOMPARE(basedirfromargv0(argv0, workingdir), expected);
}

void TestBaseDir::fallbackresolvessymlinks()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath(QStringLiteral("install")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("links")));
    QFile exe(root + QStringLiteral("/install/karvelo"));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.close();
    if (!QFile::link(exe.fileName(), root + QStringLiteral("/links/karvelo")))
        QSKIP("symbolic links cannot be made here");

    QCOMPARE(basedirfromargv0(QStringLiteral("links/karvelo"), root),
             root + QStringLiteral("/install"));
    QCOMPARE(basedirfromargv0(QStringLiteral("karvelo"), root + QStringLiteral("/links")),
             root + QStringLiteral("/install"));
}

QTEST_GUILESS_MAIN(TestBaseDir)
#include "tst_basedir.moc"
