#include "extensioniconstyle.h"

#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QtTest>

namespace {

// The image plugins the process has loaded, by their files.
QStringList loadedimageplugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            plugins.append(QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1)));
    }
    plugins.removeDuplicates();
    return plugins;
}

QList<QSize> sizes(const QIcon &icon)
{
    QList<QSize> list = icon.availableSizes();
    std::sort(list.begin(), list.end(),
              [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    return list;
}

} // namespace

class TestExtensionIconStyle : public QObject
{
    Q_OBJECT

private slots:
    // First: the process must not have loaded any image plugin before.
    void menubarloadsnoimageplugin();
    void arrowsasthebasestyle_data();
    void arrowsasthebasestyle();
};

// The menu bar takes its extension arrow from the style when it is made; the
// common style's reading of the arrow made Qt load every image plugin.
void TestExtensionIconStyle::menubarloadsnoimageplugin()
{
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("needs /proc to see the libraries loaded");
    QVERIFY(loadedimageplugins().isEmpty());
    ExtensionIconStyle::install();
    QVERIFY(qobject_cast<ExtensionIconStyle *>(QApplication::style()));
    QMainWindow window;
    QVERIFY(window.menuBar());
    QCOMPARE(loadedimageplugins(), QStringList());
}

void TestExtensionIconStyle::arrowsasthebasestyle_data()
{
    QTest::addColumn<int>("pixmap");
    QTest::addColumn<int>("direction");
    QTest::newRow("horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton)
                                << int(Qt::LeftToRight);
    QTest::newRow("horizontal, right to left")
        << int(QStyle::SP_ToolBarHorizontalExtensionButton) << int(Qt::RightToLeft);
    QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton)
                              << int(Qt::LeftToRight);
    QTest::newRow("another icon goes to the base")
        << int(QStyle::SP_DialogOkButton) << int(Qt::LeftToRight);
}

// The same images at the same sizes as the style it follows gives.
void TestExtensionIconStyle::arrowsasthebasestyle()
{
    QFETCH(int, pixmap);
    QFETCH(int, direction);
    const auto which = QStyle::StandardPixmap(pixmap);
    QStyleOption option;
    option.direction = Qt::LayoutDirection(direction);
    QStyle *base = QStyleFactory::create(QStringLiteral("fusion"));
    QVERIFY(base);
    const QIcon expected = base->standardIcon(which, &option);
    ExtensionIconStyle style(base);
    const QIcon icon = style.standardIcon(which, &option);
    QCOMPARE(sizes(icon), sizes(expected));
    for (const QSize &size : sizes(expected))
        QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
}

QTEST_MAIN(TestExtensionIconStyle)
#include "tst_extensioniconstyle.moc"
