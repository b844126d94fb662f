/*
 * Drives the map-resizing dialog through its widgets and compares the size label, the enabled
 * boxes, the returned change and the dialog result with expected values. Each test builds its own
 * dialog, so no state passes between tests or data rows. Apart from the layout test, they call
 * setoriginalsize first, because the spin box ranges and the label are worked out from that size.
 * Tables of rows feed the test functions, and the expected label text comes from one shared
 * helper.
 */
#include "setsizedialog.h"
#include "uifont.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Builds the two label lines expected for an old and a new size. Each arg call fills the
// lowest-numbered placeholder still left, so the order of the calls decides which number lands
// where: old width, old height, new width, new height.
QString sizetext(int w1, int h1, int w2, int h2)
{
    return QStringLiteral("変更前のサイズ: %1 x %2\n変更後のサイズ: %3 x %4")
        .arg(w1)
        .arg(h1)
        .arg(w2)
        .arg(h2);
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is not a test itself: it
// fills the table for the slot of the same name without the suffix, which then runs once per row.
// Renaming one of a pair means renaming the other.
class TestSetSizeDialog : public QObject
{
    Q_OBJECT

private slots:
    void initialstate();
    void layout_data();
    void layout();
    void ranges_data();
    void ranges();
    void editing_data();
    void editing();
    void okandcancel_data();
    void okandcancel();
    void limits_data();
    void limits();
};

void TestSetSizeDialog::initialstate()
{
    // The parent is declared before the dialog so that the dialog is destroyed first and detaches
    // itself. In the other order the parent would try to delete a child that lives on the stack.
    QWidget parent;
    SetSizeDialog dialog(&parent);
    dialog.setoriginalsize(20, 20);

    QCOMPARE(dialog.parentWidget(), &parent);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("マップのサイズ"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.font().family(), defaultfontname);
    QCOMPARE(dialog.font().pointSize(), 9);
    QCOMPARE(dialog.sizelabel->text(), sizetext(20, 20, 20, 20));
    QCOMPARE(dialog.sizelabel->alignment(), Qt::AlignVCenter | Qt::AlignLeft);

    // The ampersand marks the Alt shortcut letter, and text() returns it along with the label.
    QCOMPARE(dialog.topbutton->text(), QStringLiteral("上(&T)"));
    QCOMPARE(dialog.bottombutton->text(), QStringLiteral("下(&B)"));
    QCOMPARE(dialog.leftbutton->text(), QStringLiteral("左(&L)"));
    QCOMPARE(dialog.rightbutton->text(), QStringLiteral("右(&R)"));
    // One side of each axis: the two pairs do not exclude each other.
    QVERIFY(dialog.topbutton->isChecked());
    QVERIFY(dialog.leftbutton->isChecked());
    QVERIFY(!dialog.bottombutton->isChecked());
    QVERIFY(!dialog.rightbutton->isChecked());
    // Only the box beside a checked button is enabled, so top and left start out editable.
    QVERIFY(dialog.topsize->isEnabled());
    QVERIFY(dialog.leftsize->isEnabled());
    QVERIFY(!dialog.bottomsize->isEnabled());
    QVERIFY(!dialog.rightsize->isEnabled());
    for (const QSpinBox *box :
         {dialog.topsize, dialog.bottomsize, dialog.leftsize, dialog.rightsize}) {
        QCOMPARE(box->value(), 0);
        QCOMPARE(box->singleStep(), 1);
    }

    QCOMPARE(dialog.buttonbox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(dialog.buttonbox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.buttonbox->button(QDialogButtonBox::Cancel)->text(),
             QStringLiteral("キャンセル"));

    // Choosing one side of an axis leaves the other axis alone.
    dialog.bottombutton->click();
    QVERIFY(dialog.bottombutton->isChecked());
    QVERIFY(!dialog.topbutton->isChecked());
    QVERIFY(dialog.leftbutton->isChecked());
    // The second click comes after the vertical choice has moved to the bottom, so the last check
    // shows that a horizontal choice does not reset it.
    dialog.rightbutton->click();
    QVERIFY(dialog.rightbutton->isChecked());
    QVERIFY(!dialog.leftbutton->isChecked());
    QVERIFY(dialog.bottombutton->isChecked());
}

void TestSetSizeDialog::layout_data()
{
    QTest::addColumn<QString>("widget");
    // Row, column, row span and column span, in the order getItemPosition reports them. For
    // example {1, 2, 1, 2} puts the size label in row 1 across columns 2 and 3, below the top
    // button and its box.
    QTest::addColumn<QList<int>>("cell");

    QTest::newRow("top button") << "topbutton" << QList<int>{0, 2, 1, 1};
    QTest::newRow("top size") << "topsize" << QList<int>{0, 3, 1, 1};
    QTest::newRow("left button") << "leftbutton" << QList<int>{1, 0, 1, 1};
    QTest::newRow("left size") << "leftsize" << QList<int>{1, 1, 1, 1};
    QTest::newRow("size label") << "sizelabel" << QList<int>{1, 2, 1, 2};
    QTest::newRow("right button") << "rightbutton" << QList<int>{1, 4, 1, 1};
    QTest::newRow("right size") << "rightsize" << QList<int>{1, 5, 1, 1};
    QTest::newRow("bottom button") << "bottombutton" << QList<int>{2, 2, 1, 1};
    QTest::newRow("bottom size") << "bottomsize" << QList<int>{2, 3, 1, 1};
    // The last row spans the full six columns, 0 to 5, that the rows above occupy.
    QTest::newRow("buttons") << "buttonbox" << QList<int>{3, 0, 1, 6};
}

void TestSetSizeDialog::layout()
{
    QFETCH(QString, widget);
    QFETCH(QList<int>, cell);
    SetSizeDialog dialog(nullptr);
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    QVERIFY(grid);
    // Matches the ten rows of the table, so a widget added to the grid fails here until it gets a
    // row of its own.
    QCOMPARE(grid->count(), 10);
    // The lookup is by object name, so the dialog's widgets must carry the names used in the
    // table.
    QWidget *w = dialog.findChild<QWidget *>(widget);
    QVERIFY(w);
    const int index = grid->indexOf(w);
    QVERIFY(index >= 0);
    int r, c, rs, cs;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(QList<int>({r, c, rs, cs}), cell);
}

void TestSetSizeDialog::ranges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("20 x 20") << 20 << 20;
    // Unequal sides show up a mix-up of width and height, which a square cannot: here top and
    // bottom go down to -2, left and right to -49.
    QTest::newRow("wide and low") << 50 << 3;
    // A single column or row cannot shrink: the lowest value is 0.
    QTest::newRow("1 x 1") << 1 << 1;
}

// The lowest value of each box leaves exactly one row or column; at most 100
// are added at once.
void TestSetSizeDialog::ranges()
{
    QFETCH(int, width);
    QFETCH(int, height);
    SetSizeDialog dialog(nullptr);
    dialog.setoriginalsize(width, height);
    for (const QSpinBox *box : {dialog.topsize, dialog.bottomsize}) {
        QCOMPARE(box->minimum(), 1 - height);
        QCOMPARE(box->maximum(), 100);
    }
    for (const QSpinBox *box : {dialog.leftsize, dialog.rightsize}) {
        QCOMPARE(box->minimum(), 1 - width);
        QCOMPARE(box->maximum(), 100);
    }
    QCOMPARE(dialog.sizelabel->text(), sizetext(width, height, width, height));
}

void TestSetSizeDialog::editing_data()
{
    // Steps on the widgets: a radio button's name clicks it; "name value"
    // sets that spin box to the value (held to its range).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QSize>("after");
    // Expected getsize result. A side that is not chosen counts as 0, even when its box still
    // holds a number.
    QTest::addColumn<QList<int>>("change"); // top, bottom, left, right
    QTest::addColumn<QStringList>("disabled");

    QTest::newRow("nothing") << QStringList() << QSize(20, 20) << QList<int>{0, 0, 0, 0}
                             << QStringList{"bottomsize", "rightsize"};
    // The 3 stays in the top box but no longer counts once the bottom is chosen, so the size
    // remains 20 x 20.
    QTest::newRow("top 3, then bottom chosen")
        << QStringList{"topsize 3", "bottombutton"} << QSize(20, 20) << QList<int>{0, 0, 0, 0}
        << QStringList{"topsize", "rightsize"};
    QTest::newRow("left -5 on width 20")
        << QStringList{"leftsize -5"} << QSize(15, 20) << QList<int>{0, 0, -5, 0}
        << QStringList{"bottomsize", "rightsize"};
    // One side per axis adds up independently: 20 - 2 = 18 columns and 20 + 3 = 23 rows.
    QTest::newRow("rows added at the top, columns removed at the right")
        << QStringList{"topsize 3", "rightbutton", "rightsize -2"} << QSize(18, 23)
        << QList<int>{3, 0, 0, -2} << QStringList{"bottomsize", "leftsize"};
    QTest::newRow("a side chosen again brings its value back")
        << QStringList{"topsize 3", "bottombutton", "bottomsize -4", "topbutton"} << QSize(20, 23)
        << QList<int>{3, 0, 0, 0} << QStringList{"bottomsize", "rightsize"};
    // With an original side of 20 the minimum is 1 - 20 = -19, so -100 is held to -19 and 20 - 19
    // = 1 is left.
    QTest::newRow("lowest values leave one cell")
        << QStringList{"topsize -100", "leftsize -100"} << QSize(1, 1) << QList<int>{-19, 0, -19, 0}
        << QStringList{"bottomsize", "rightsize"};
    QTest::newRow("at most 100 at once")
        << QStringList{"bottombutton", "bottomsize 500", "rightbutton", "rightsize 101"}
        << QSize(120, 120) << QList<int>{0, 100, 0, 100} << QStringList{"topsize", "leftsize"};
}

void TestSetSizeDialog::editing()
{
    QFETCH(QStringList, steps);
    QFETCH(QSize, after);
    QFETCH(QList<int>, change);
    QFETCH(QStringList, disabled);
    SetSizeDialog dialog(nullptr);
    dialog.setoriginalsize(20, 20);

    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        // A step without a space names a radio button; otherwise the second word is the value for
        // the box.
        if (words.size() == 1) {
            auto *button = dialog.findChild<QRadioButton *>(words.at(0));
            QVERIFY(button);
            button->click();
            continue;
        }
        auto *box = dialog.findChild<QSpinBox *>(words.at(0));
        QVERIFY(box);
        box->setValue(words.at(1).toInt());
    }

    QCOMPARE(dialog.sizelabel->text(), sizetext(20, 20, after.width(), after.height()));
    const SetSizeDialog::Change got = dialog.getsize();
    QCOMPARE(QList<int>({got.top, got.bottom, got.left, got.right}), change);
    // Checks the boxes in both directions: those listed must be disabled and the others enabled.
    for (const QSpinBox *box : dialog.findChildren<QSpinBox *>())
        QCOMPARE(box->isEnabled(), !disabled.contains(box->objectName()));
}

void TestSetSizeDialog::okandcancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");

    QTest::newRow("OK") << "ok" << int(QDialog::Accepted);
    QTest::newRow("キャンセル") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
}

void TestSetSizeDialog::okandcancel()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    SetSizeDialog dialog(nullptr);
    dialog.setoriginalsize(20, 20);
    // exec_ blocks until the dialog closes, so the action is queued beforehand and runs once the
    // dialog's event loop starts.
    QTimer::singleShot(0, [&dialog, how] {
        if (how == QLatin1String("ok"))
            dialog.buttonbox->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("cancel"))
            dialog.buttonbox->button(QDialogButtonBox::Cancel)->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    dialog.exec_();
    QCOMPARE(dialog.result(), result);
}

void TestSetSizeDialog::limits_data()
{
    QTest::addColumn<QSize>("before");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("problem"); // empty: the size is allowed

    // 99900 + 100 is exactly 100000, which is still allowed; the next row reaches 100001 and is
    // refused.
    QTest::newRow("a side up to the limit") << QSize(99900, 10) << "leftsize" << 100 << QString();
    QTest::newRow("a side past the limit")
        << QSize(99950, 10) << "leftsize" << 51
        << QStringLiteral("マップが大きすぎます: 一辺は 100000 マスまでです (幅 100001 × 高さ 10)");
    QTest::newRow("rows past the limit")
        << QSize(10, 100000) << "topsize" << 1
        << QStringLiteral("マップが大きすぎます: 一辺は 100000 マスまでです (幅 10 × 高さ 100001)");
    // Neither side is over 100000 here, so the cell count alone refuses the size: 67,000,000 cells
    // pass and 67,100,000 do not.
    QTest::newRow("too many cells")
        << QSize(100000, 670) << "topsize" << 1
        << QStringLiteral("マップが大きすぎます: マスが多すぎます (幅 100000 × 高さ 671)");
    // The value is in range because a height of 670 gives a minimum of -669. It leaves 70 rows.
    QTest::newRow("shrinking a large map") << QSize(100000, 670) << "topsize" << -600 << QString();
}

// A change the map cannot take is named under the sizes and cannot be
// confirmed; bringing it back within the limit allows OK again.
void TestSetSizeDialog::limits()
{
    QFETCH(QSize, before);
    QFETCH(QString, box);
    QFETCH(int, value);
    QFETCH(QString, problem);
    SetSizeDialog dialog(nullptr);
    // The size has to be set before the value, since it determines the range that setValue is held
    // to.
    dialog.setoriginalsize(before.width(), before.height());
    QPushButton *ok = dialog.buttonbox->button(QDialogButtonBox::Ok);
    auto *spin = dialog.findChild<QSpinBox *>(box);
    QVERIFY(spin);
    spin->setValue(value);

    const QStringList lines = dialog.sizelabel->text().split(QLatin1Char('\n'));
    // An allowed size shows just the two size lines; a refused one adds the problem as a third.
    if (problem.isEmpty()) {
        QCOMPARE(lines.size(), 2);
        QVERIFY(ok->isEnabled());
    } else {
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(2), problem);
        QVERIFY(!ok->isEnabled());
        // Enter does not get past the disabled button either.
        bool stillopen = false;
        // Runs inside exec_. Visibility is read before reject(), which is needed to end the loop
        // and would hide the dialog itself; had Return closed it, stillopen would be false.
        QTimer::singleShot(0, &dialog, [&dialog, &stillopen] {
            QTest::keyClick(&dialog, Qt::Key_Return);
            stillopen = dialog.isVisible();
            dialog.reject();
        });
        dialog.exec_();
        QVERIFY(stillopen);
    }
    // Zero restores the starting size, so the starting size in each row must itself be allowed, or
    // OK would stay disabled.
    spin->setValue(0);
    QCOMPARE(dialog.sizelabel->text(),
             sizetext(before.width(), before.height(), before.width(), before.height()));
    QVERIFY(ok->isEnabled());
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSetSizeDialog)
#include "tst_setsizedialog.moc"
