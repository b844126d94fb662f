/*
 * Drives three dialogs through their widgets and compares what they show, return and store: the
 * colour picker with its custom colours, the mark and detail dialog that opens it, and the dialog
 * for setting coordinates. Two stores outlive a single dialog, Qt's static table of custom colours
 * and the settings behind config(), so tests fill what they need before the dialog reads it. Where
 * a dialog runs its own event loop, the test first registers a callback with whenmodal, which
 * changes and closes the dialog from inside that loop.
 */
#include "colorbox.h"
#include "detaildialog.h"
#include "karvelocolordialog.h"
#include "modaldriver.h"
#include "setoriginedialog.h"
#include "settings.h"
#include "uifont.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

using namespace modaldriver;

using ColorMap = QMap<int, QString>;
// Lets the map travel in a QVariant, which addColumn and QFETCH need. The alias is required
// because the comma in QMap<int, QString> would split the macro's argument in two.
Q_DECLARE_METATYPE(ColorMap)

namespace {

// Every slot white except the ones given.
ColorMap whiteexcept(const ColorMap &set)
{
    // Walks the slots rather than the given map, so the result has an entry for each slot and a
    // key outside the range drops out.
    ColorMap colors;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        colors.insert(i, set.value(i, QStringLiteral("#ffffff")));
    return colors;
}

QString buttontext(QDialogButtonBox *box, QDialogButtonBox::StandardButton which)
{
    // A missing button gives an empty text, so the comparison fails with a message instead of
    // following a null pointer.
    return box->button(which) ? box->button(which)->text() : QString();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void colorconfig_data();
    void colorconfig();
    void colorrun_data();
    void colorrun();

    void detailwidgets();
    void detailsetvalue();
    void fitmark_data();
    void fitmark();
    void typedmark_data();
    void typedmark();
    void forecolor_data();
    void forecolor();

    void originwidgets();
    void setcurrent_data();
    void setcurrent();
};

void TestDialogs::init()
{
    // Qt Test calls init before each test function and again before each data row, so custom
    // colours that one forecolor row leaves in the settings do not reach the next.
    config().clear();
}

void TestDialogs::colorconfig_data()
{
    QTest::addColumn<ColorMap>("given");
    QTest::addColumn<ColorMap>("expected");

    QTest::newRow("none") << ColorMap() << whiteexcept({});
    QTest::newRow("some slots, upper case")
        << ColorMap{{2, QStringLiteral("#FF0000")}, {5, QStringLiteral("#00Ff0a")}}
        << whiteexcept({{2, QStringLiteral("#ff0000")}, {5, QStringLiteral("#00ff0a")}});
    QTest::newRow("not colour texts read as white") << ColorMap{{1, QStringLiteral("red")},
                                                                {4, QStringLiteral("#12345")},
                                                                {6, QStringLiteral("#12345g")}}
                                                    << whiteexcept({});
    // With 16 slots numbered from 0, the keys -1 and 16 lie just outside either end and 15 is the
    // last one kept.
    QTest::newRow("slots beyond the range dropped")
        << ColorMap{{-1, QStringLiteral("#000000")},
                    {16, QStringLiteral("#000000")},
                    {15, QStringLiteral("#010203")}}
        << whiteexcept({{15, QStringLiteral("#010203")}});
}

void TestDialogs::colorconfig()
{
    QFETCH(ColorMap, given);
    QFETCH(ColorMap, expected);

    // Slots left over from an earlier dialog must not show through.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(9, 9, 9));
    KarveloColorDialog dialog(nullptr, given);
    QCOMPARE(dialog.config(), expected);
    // Looks at Qt's own table as well, since a dialog that merely handed back a tidied copy of its
    // map would pass the check above.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QCOMPARE(QColorDialog::customColor(i).name(), expected.value(i));
    QCOMPARE(dialog.font().family(), defaultfontname);
    QCOMPARE(dialog.font().pointSize(), 9);
}

void TestDialogs::colorrun_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestDialogs::colorrun()
{
    QFETCH(bool, accept);

    KarveloColorDialog dialog(nullptr, ColorMap{{0, QStringLiteral("#ABCDEF")}});
    // Registered before exec_, which does not return until the dialog is closed; the callback
    // therefore has to run inside its event loop and end it with accept or reject.
    whenmodal<KarveloColorDialog>([accept](KarveloColorDialog *d) {
        QColorDialog::setCustomColor(0, QColor(1, 2, 3));
        QColorDialog::setCustomColor(9, QColor(0xFE, 0xDC, 0xBA));
        accept ? d->accept() : d->reject();
    });
    const int result = dialog.exec_();
    QCOMPARE(result, accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // The same result is expected on both rows: custom colours edited in the dialog survive a
    // cancel. Slot 0 has lost its initial #ABCDEF, slot 9 is new, and the others are still white.
    QCOMPARE(dialog.config(),
             whiteexcept({{0, QStringLiteral("#010203")}, {9, QStringLiteral("#fedcba")}}));
}

void TestDialogs::detailwidgets()
{
    DetailDialog dialog(nullptr);
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.windowTitle().isEmpty());
    QCOMPARE(dialog.font().family(), defaultfontname);
    QCOMPARE(dialog.marktext->font().family(), defaultfontname);
    // The limit counts UTF-16 units, not visible characters, so one emoji fills the field.
    QCOMPARE(dialog.marktext->maxLength(), 2);
    QCOMPARE(dialog.marktext->minimumWidth(), 20);
    QCOMPARE(dialog.marktext->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(dialog.forecolorbutton->text(), QStringLiteral("文字色(&C)..."));
    QCOMPARE(dialog.forecolorbox->minimumSize(), QSize(30, 30));
    QCOMPARE(dialog.forecolorbox->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(buttontext(dialog.buttonbox, QDialogButtonBox::Ok), QStringLiteral("OK"));
    QCOMPARE(buttontext(dialog.buttonbox, QDialogButtonBox::Cancel), QStringLiteral("キャンセル"));

    QStringList labels;
    // Pairs each label with the field its Alt shortcut moves to; a label without a buddy would end
    // in an empty name and fail the comparison.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels << label->text() + QStringLiteral(" -> ") +
                      (label->buddy() ? label->buddy()->objectName() : QString());
    // Sorting keeps the check independent of the order in which the labels were created.
    labels.sort();
    QCOMPARE(labels, QStringList({QStringLiteral("マーク(&M) -> marktext"),
                                  QStringLiteral("詳細(&D) -> detailtext")}));
}

void TestDialogs::detailsetvalue()
{
    DetailDialog dialog(nullptr);
    dialog.setvalue(-3, 16, QStringLiteral("宝"), QStringLiteral("one\ntwo"), QColor(0, 128, 255));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("(-3, 16)"));
    QCOMPARE(dialog.marktext->text(), QStringLiteral("宝"));
    QCOMPARE(dialog.detailtext->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(dialog.forecolorbox->color, QColor(0, 128, 255));

    // Whatever looks like markup is shown as the characters it is.
    for (const QString &detail :
         {QStringLiteral("<b>bold</b> text"), QStringLiteral("a < b"),
          QStringLiteral("<A> からワープ\n<B> に出る"), QStringLiteral("&lt; &amp;")}) {
        dialog.setvalue(0, 0, QString(), detail, Qt::black);
        // Read as rich text, "<b>bold</b> text" would come back as "bold text" and "&lt; &amp;" as
        // "< &".
        QCOMPARE(dialog.detailtext->toPlainText(), detail);
    }
}

void TestDialogs::fitmark_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("fitted");

    // One character outside the basic plane, stored as the surrogate pair D83D DE00, and so two
    // units long.
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two characters") << QStringLiteral("ab") << QStringLiteral("ab");
    QTest::newRow("three characters") << QStringLiteral("abc") << QStringLiteral("ab");
    // Three units cut to two would leave "a" and a lone high half; the half is dropped as well,
    // leaving "a".
    QTest::newRow("pair cut in half") << QStringLiteral("a") + smile << QStringLiteral("a");
    QTest::newRow("pair alone") << smile << smile;
    QTest::newRow("pair first") << smile + QStringLiteral("b") << smile;
    // A half without its partner is removed before the length matters, so the "a" behind it is
    // kept.
    QTest::newRow("lone low half")
        << QString(QChar(0xDE00)) + QStringLiteral("a") << QStringLiteral("a");
    QTest::newRow("lone high half") << QString(QChar(0xD83D)) << QString();
}

void TestDialogs::fitmark()
{
    QFETCH(QString, mark);
    QFETCH(QString, fitted);
    QCOMPARE(DetailDialog::fitmark(mark), fitted);

    DetailDialog dialog(nullptr);
    dialog.setvalue(0, 0, mark, QString(), Qt::black);
    QCOMPARE(dialog.marktext->text(), fitted);
    // Shown cut, kept whole while the field is left as shown.
    QVERIFY(!dialog.markchanged());
    // For "abc" the field shows "ab" but mark() still returns "abc". Returning the field's text
    // here would shorten a long mark just because the dialog had been opened and accepted.
    QCOMPARE(dialog.mark(), mark);
}

void TestDialogs::typedmark_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("mark");

    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("three letters") << QStringLiteral("xyz") << QStringLiteral("xy");
    // The field has room for "a" and half of the pair, and mark() must not hand out that half.
    QTest::newRow("letter and pair") << QStringLiteral("a") + smile << QStringLiteral("a");
    QTest::newRow("pair uses both places") << smile + QStringLiteral("a") << smile;
}

void TestDialogs::typedmark()
{
    QFETCH(QString, typed);
    QFETCH(QString, mark);

    DetailDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.marktext->setFocus();
    // Goes in at the cursor under the field's length limit, so this covers a mark being entered,
    // where fitmark covers one that setvalue puts there.
    dialog.marktext->insert(typed);
    QCOMPARE(dialog.mark(), mark);
}

void TestDialogs::forecolor_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void TestDialogs::forecolor()
{
    QFETCH(bool, accept);

    config().setcustomcolor({{4, QStringLiteral("#445566")}});
    DetailDialog dialog(nullptr);
    dialog.setvalue(1, 2, QStringLiteral("m"), QString(), QColor(10, 20, 30));
    // Shows that the callback was reached. On the cancelled row the colour box keeps its old
    // colour, and would look right even if no colour dialog had opened.
    bool ran = false;
    whenmodal<KarveloColorDialog>([&](KarveloColorDialog *d) {
        ran = true;
        QCOMPARE(d->parentWidget(), &dialog);
        QCOMPARE(d->currentColor(), QColor(10, 20, 30));
        // Slot 4 comes from the settings filled above, which shows that the button passes the
        // stored custom colours on to the colour dialog.
        QCOMPARE(QColorDialog::customColor(4), QColor(0x44, 0x55, 0x66));
        QColorDialog::setCustomColor(7, QColor(0x70, 0x70, 0x70));
        d->setCurrentColor(QColor(200, 0, 100));
        accept ? d->accept() : d->reject();
    });
    // The checks below rely on the click returning only after the colour dialog has closed,
    // because the button's handler runs it modally.
    QTest::mouseClick(dialog.forecolorbutton, Qt::LeftButton);
    QVERIFY(ran);
    // The chosen colour is taken over on accept alone, whereas the custom colours are stored
    // either way: slot 7 is expected in the settings on both rows, next to the slot 4 that was
    // there before.
    QCOMPARE(dialog.forecolorbox->color, accept ? QColor(200, 0, 100) : QColor(10, 20, 30));
    QCOMPARE(config().customcolor(),
             whiteexcept({{4, QStringLiteral("#445566")}, {7, QStringLiteral("#707070")}}));
}

void TestDialogs::originwidgets()
{
    SetOrigineDialog dialog(nullptr);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("座標設定"));
    QCOMPARE(dialog.font().family(), defaultfontname);
    for (QSpinBox *box : {dialog.xbox, dialog.ybox}) {
        QCOMPARE(box->minimum(), -999);
        QCOMPARE(box->maximum(), 999);
        QCOMPARE(box->singleStep(), 1);
        QCOMPARE(box->value(), 0);
    }
    QCOMPARE(dialog.xplusbutton->text(), QStringLiteral("右が正(&R)"));
    QCOMPARE(dialog.xminusbutton->text(), QStringLiteral("左が正(&L)"));
    QCOMPARE(dialog.yminusbutton->text(), QStringLiteral("上が正(&T)"));
    QCOMPARE(dialog.yplusbutton->text(), QStringLiteral("下が正(&B)"));
    QCOMPARE(buttontext(dialog.buttonbox, QDialogButtonBox::Ok), QStringLiteral("OK"));
    QCOMPARE(buttontext(dialog.buttonbox, QDialogButtonBox::Cancel), QStringLiteral("キャンセル"));

    // Nothing checked yet: no sign, and OK waits for both directions.
    QCOMPARE(dialog.signx(), 0);
    QCOMPARE(dialog.signy(), 0);
    QPushButton *ok = dialog.buttonbox->button(QDialogButtonBox::Ok);
    QVERIFY(!ok->isEnabled());
    dialog.xminusbutton->setChecked(true);
    // One axis is not enough: with the x direction chosen and y still open, OK has to stay
    // disabled.
    QVERIFY(!ok->isEnabled());
    dialog.yplusbutton->setChecked(true);
    QVERIFY(ok->isEnabled());
    // The pairs exclude each other within an axis only.
    dialog.xplusbutton->setChecked(true);
    QVERIFY(!dialog.xminusbutton->isChecked());
    // Radio buttons under one parent exclude each other by default, so without separate groups
    // checking xplusbutton would have cleared this one.
    QVERIFY(dialog.yplusbutton->isChecked());
    QCOMPARE(dialog.signx(), 1);
    QCOMPARE(dialog.signy(), 1);
}

void TestDialogs::setcurrent_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("sx");
    QTest::addColumn<int>("sy");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QPoint>("boxes");
    QTest::addColumn<QPoint>("signs");

    QTest::newRow("new map") << 3 << 15 << 1 << -1 << QStringLiteral("現在の座標 (3, 15)")
                             << QPoint(3, 15) << QPoint(1, -1);
    QTest::newRow("mirrored") << -4 << 0 << -1 << 1 << QStringLiteral("現在の座標 (-4, 0)")
                              << QPoint(-4, 0) << QPoint(-1, 1);
    // The label gives the true position while the spin boxes clamp it to their range, so 1500
    // becomes 999 and -2000 becomes -999.
    QTest::newRow("beyond the spin range")
        << 1500 << -2000 << 1 << 1 << QStringLiteral("現在の座標 (1500, -2000)")
        << QPoint(999, -999) << QPoint(1, 1);
    // Neither 0 nor 2 is a direction, so no button gets checked, both signs read back as 0 and OK
    // stays disabled.
    QTest::newRow("signs of a hand-made document")
        << 0 << 0 << 0 << 2 << QStringLiteral("現在の座標 (0, 0)") << QPoint(0, 0) << QPoint(0, 0);
}

void TestDialogs::setcurrent()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, sx);
    QFETCH(int, sy);
    QFETCH(QString, label);
    QFETCH(QPoint, boxes);
    QFETCH(QPoint, signs);

    SetOrigineDialog dialog(nullptr);
    dialog.setcurrent(x, y, sx, sy);
    QCOMPARE(dialog.currentlabel->text(), label);
    QCOMPARE(QPoint(dialog.originex(), dialog.originey()), boxes);
    QCOMPARE(QPoint(dialog.signx(), dialog.signy()), signs);
    // The expected state follows from the row's signs: OK is enabled when both axes have a
    // direction, as in the first three rows.
    QCOMPARE(dialog.buttonbox->button(QDialogButtonBox::Ok)->isEnabled(),
             signs.x() != 0 && signs.y() != 0);
}

// Widgets need a QApplication, which this macro creates and QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
