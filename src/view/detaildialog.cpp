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
#include <QShortcut>
#include <QTextDocument>
#include <QTextEdit>
#include <QVector>

#include <algorithm>
#include <optional>

namespace {

// A paragraph end in the field's raw text is a line break of the detail.
QString paragraphstolines(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Where each character of shown begins in original, and original's size at
// the end; nothing when shown is not original as the field shows it. The
// field shows a plain text character for character, except that every line
// end (a carriage return and line feed together included) becomes one
// paragraph end.
std::optional<QVector<int>> alignshown(const QString &original, const QString &shown)
{
    QVector<int> at;
    at.reserve(shown.size() + 1);
    int i = 0;
    for (const QChar c : shown) {
        if (i >= original.size())
            return std::nullopt;
        at.append(i);
        const QChar o = original.at(i);
        if (o == c) {
            ++i;
        } else if (c == QChar::ParagraphSeparator && o == QLatin1Char('\r') &&
                   original.midRef(i + 1, 1) == QLatin1String("\n")) {
            i += 2;
        } else if (c == QChar::ParagraphSeparator &&
                   (o == QLatin1Char('\r') || o == QLatin1Char('\n') ||
                    o == QChar::ParagraphSeparator || o.unicode() == 0xfdd0 ||
                    o.unicode() == 0xfdd1)) {
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (i != original.size())
        return std::nullopt;
    at.append(i);
    return at;
}

// The detail the user made of original: shown is how the field showed it,
// edited how it holds it now. The head and tail that shown and edited share
// are taken from original, so that only the part between them is the user's.
QString splice(const QString &original, const QString &shown, const QString &edited)
{
    const std::optional<QVector<int>> at = alignshown(original, shown);
    if (!at)
        return paragraphstolines(edited);
    const int limit = std::min(shown.size(), edited.size());
    int head = 0;
    while (head < limit && shown.at(head) == edited.at(head))
        ++head;
    int tail = 0;
    while (tail < limit - head &&
           shown.at(shown.size() - 1 - tail) == edited.at(edited.size() - 1 - tail))
        ++tail;
    return original.left(at->at(head)) +
           paragraphstolines(edited.mid(head, edited.size() - head - tail)) +
           original.mid(at->at(shown.size() - tail));
}

} // namespace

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
    // Tab goes on to the buttons, so the dialog can be finished from the keys.
    detailtext->setTabChangesFocus(true);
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
    // Enter in the detail starts a new line; Ctrl+Enter accepts from any field.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *accept = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(accept, &QShortcut::activated, this, &QDialog::accept);
    }
}

void DetailDialog::setvalue(int x, int y, const QString &mark, const QString &detail,
                            const QColor &color)
{
    setWindowTitle(QStringLiteral("(%1, %2)").arg(x).arg(y));
    _mark = mark;
    marktext->setText(fitmark(mark));
    _shownmark = marktext->text();
    _detail = detail;
    // As plain text: Qt's guess at rich text would show "<b>" as bold and
    // drop "<A>".
    detailtext->setPlainText(detail);
    _showndetail = shownraw();
    _color = color;
    forecolorbox->color = color;
    forecolorbox->update();
}

bool DetailDialog::markchanged() const
{
    return marktext->text() != _shownmark;
}

bool DetailDialog::detailchanged() const
{
    return shownraw() != _showndetail;
}

bool DetailDialog::colorchanged() const
{
    return forecolorbox->color != _color;
}

QString DetailDialog::mark() const
{
    return markchanged() ? fitmark(marktext->text()) : _mark;
}

QString DetailDialog::detail() const
{
    return detailchanged() ? splice(_detail, _showndetail, shownraw()) : _detail;
}

// Not toPlainText(): it turns no-break spaces into spaces and line
// separators into line breaks.
QString DetailDialog::shownraw() const
{
    return detailtext->document()->toRawText();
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
