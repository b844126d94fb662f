#include "detaildialog.h"

#include "colorbox.h"
#include "karvelocolordialog.h"
#include "settings.h"
#include "uifont.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

DetailDialog::DetailDialog(QWidget *parent) : QDialog(parent)
{
    setFont(uifont());
    setModal(true);

    marktext = new QLineEdit(this);
    marktext->setObjectName(QStringLiteral("marktext"));
    marktext->setFont(uifont());
    marktext->setMaxLength(2);
    marktext->setMinimumWidth(20);
    marktext->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *marklabel = new QLabel(QStringLiteral("マーク(&M)"), this);
    marklabel->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    marklabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    marklabel->setBuddy(marktext);

    forecolorbutton = new QPushButton(QStringLiteral("文字色(&C)..."), this);
    forecolorbutton->setObjectName(QStringLiteral("forecolorbutton"));
    forecolorbox = new ColorBox(this);
    forecolorbox->setObjectName(QStringLiteral("forecolorbox"));
    forecolorbox->setMinimumSize(30, 30);
    forecolorbox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    detailtext = new QTextEdit(this);
    detailtext->setObjectName(QStringLiteral("detailtext"));
    auto *detaillabel = new QLabel(QStringLiteral("詳細(&D)"), this);
    detaillabel->setAlignment(Qt::AlignTop | Qt::AlignRight);
    detaillabel->setBuddy(detailtext);

    buttonbox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonbox->setObjectName(QStringLiteral("buttonbox"));
    buttonbox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttonbox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(marklabel, 0, 0, 1, 1);
    layout->addWidget(marktext, 0, 1, 1, 1);
    layout->addWidget(forecolorbutton, 0, 2, 1, 1);
    layout->addWidget(forecolorbox, 0, 3, 1, 1);
    layout->addWidget(detaillabel, 1, 0, 1, 1);
    layout->addWidget(detailtext, 1, 1, 1, 3);
    layout->addWidget(buttonbox, 2, 0, 1, 4);

    connect(buttonbox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonbox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(forecolorbutton, &QPushButton::clicked, this, &DetailDialog::forecolorbutton_clicked);
}

void DetailDialog::setvalue(int x, int y, const QString &mark, const QString &detail,
                            const QColor &color)
{
    setWindowTitle(QStringLiteral("(%1, %2)").arg(x).arg(y));
    marktext->setText(fitmark(mark));
    // As plain text: Qt's guess at rich text would show "<b>" as bold and
    // drop "<A>", and OK would store the changed text.
    detailtext->setPlainText(detail);
    forecolorbox->color = color;
    forecolorbox->update();
}

QString DetailDialog::mark() const
{
    return fitmark(marktext->text());
}

QString DetailDialog::fitmark(const QString &mark)
{
    QString cut = mark.left(2);
    // The field's maximum length counts UTF-16 units and may split a pair,
    // at the end of a long mark or when a typed pair meets a full field.
    QString result;
    for (int i = 0; i < cut.size(); ++i) {
        const QChar c = cut.at(i);
        if (c.isHighSurrogate() && i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate()) {
            result += c;
            result += cut.at(++i);
        } else if (!c.isSurrogate()) {
            result += c;
        }
    }
    return result;
}

void DetailDialog::forecolorbutton_clicked()
{
    KarveloColorDialog dialog(this, config().customcolor());
    dialog.setCurrentColor(forecolorbox->color);
    dialog.exec_();
    // Custom colours edited in a cancelled dialog are kept as well.
    config().setcustomcolor(dialog.config());
    if (dialog.result() != QDialog::Accepted)
        return;
    forecolorbox->color = dialog.currentColor();
    forecolorbox->update();
}
