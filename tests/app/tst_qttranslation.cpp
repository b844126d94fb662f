/*
 * Checks that Qt's own dialogs change language once the translation is installed and return to
 * English when the translator goes. Each reading builds a new dialog, so the text always comes
 * from the translators present at that moment.
 */
#include "karvelocolordialog.h"
#include "qttranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Qt's own dialogs speak Japanese beside the program's texts when Qt's
// translation is installed (the set-up script installs it), and stay as they
// were without it.
class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void missingfilechangesnothing();
    void qtdialogsinjapanese();
};

namespace {

QString colourdialogtitle()
{
    KarveloColorDialog dialog(nullptr, {});
    return dialog.windowTitle();
}

QString cancelbuttontext()
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

} // namespace

void TestQtTranslation::missingfilechangesnothing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // An empty folder holds no translation, so the call must return null; the English texts below
    // show that nothing was installed halfway.
    QVERIFY(!installqttranslation(qApp, empty.path()));
    QCOMPARE(colourdialogtitle(), QStringLiteral("Select Color"));
    QCOMPARE(cancelbuttontext(), QStringLiteral("Cancel"));
}

void TestQtTranslation::qtdialogsinjapanese()
{
    QTranslator *translator = installqttranslation(qApp);
    QVERIFY2(translator, "qtbase_ja.qm is missing from Qt's translations folder");
    const QString title = colourdialogtitle();
    QVERIFY(!title.isEmpty());
    QVERIFY2(title != QStringLiteral("Select Color"), qPrintable(title));
    const QString cancel = cancelbuttontext();
    // Searching for the word rather than comparing whole texts also catches a label with a
    // shortcut mark, such as "&Cancel".
    QVERIFY2(!cancel.contains(QStringLiteral("Cancel")), qPrintable(cancel));
    // Deleting a QTranslator also removes it from the application, so the next dialog is English
    // again.
    delete translator;
    QCOMPARE(colourdialogtitle(), QStringLiteral("Select Color"));
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
