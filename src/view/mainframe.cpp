#include "mainframe.h"

#include "colorbox.h"
#include "mapframe.h"
#include "uifont.h"
#include "version.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

#include <initializer_list>

MainFrame::MainFrame(QWidget *parent, const QString &latestversion) : QFrame(parent)
{
    setFont(uifont());
    createwidgets();
    createupdatenotice(latestversion);
    layoutwidgets();
    connectsignals();
}

void MainFrame::createwidgets()
{
    mapframe = new MapFrame(this);
    mapframe->setObjectName(QStringLiteral("mapframe"));
    _scrollarea = new QScrollArea(this);
    _scrollarea->setObjectName(QStringLiteral("scrollarea"));
    // The canvas sizes itself to the map; the scroll area must not stretch it.
    _scrollarea->setWidgetResizable(false);
    _scrollarea->setWidget(mapframe);

    detail = new QLabel(this);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    detail->setMinimumHeight(100);
    detail->setMaximumHeight(100);

    // Siblings under one parent, so the three modes exclude each other.
    boxdrawbutton = new QRadioButton(QStringLiteral("ボックス形式で壁を描画(&B)"), this);
    boxdrawbutton->setObjectName(QStringLiteral("boxdrawbutton"));
    boxdrawbutton->setChecked(true);
    growdrawbutton = new QRadioButton(QStringLiteral("足跡形式で壁を描画(&G)"), this);
    growdrawbutton->setObjectName(QStringLiteral("growdrawbutton"));
    backcolorbutton = new QRadioButton(QStringLiteral("背景色(&C)"), this);
    backcolorbutton->setObjectName(QStringLiteral("backcolorbutton"));

    setbackcolorbutton = new QPushButton(QStringLiteral("背景色を設定(&S)..."), this);
    setbackcolorbutton->setObjectName(QStringLiteral("setbackcolorbutton"));

    backcolorbox = new ColorBox(this);
    backcolorbox->setObjectName(QStringLiteral("backcolorbox"));
    backcolorbox->setMinimumSize(30, 30);

    for (QWidget *w : std::initializer_list<QWidget *>{
             boxdrawbutton, growdrawbutton, backcolorbutton, setbackcolorbutton, backcolorbox})
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MainFrame::createupdatenotice(const QString &latestversion)
{
    // An empty version means no lookup was made; any other text that is not
    // exactly the running version, an older one included, brings the notice.
    if (latestversion.isEmpty() || latestversion == projectversion)
        return;
    update = new QLabel(this);
    update->setObjectName(QStringLiteral("update"));
    update->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // The version comes from the network and the address from the settings
    // file: neither may break out of the link.
    QString url = projecturl().toHtmlEscaped();
    url.replace(QLatin1Char('\''), QLatin1String("%27"));
    update->setText(QStringLiteral("<a href='%1'>最新のKarvelo(%2)がダウンロードできます。</a>")
                        .arg(url, latestversion.toHtmlEscaped()));
    update->setOpenExternalLinks(true);
}

void MainFrame::layoutwidgets()
{
    auto *layout = new QGridLayout(this);
    layout->addWidget(_scrollarea, 0, 0, 1, 3);
    layout->addWidget(detail, 1, 0, 4, 1);
    layout->addWidget(boxdrawbutton, 1, 1, 1, 2);
    layout->addWidget(growdrawbutton, 2, 1, 1, 2);
    layout->addWidget(backcolorbutton, 3, 1, 1, 2);
    layout->addWidget(setbackcolorbutton, 4, 1, 1, 1);
    layout->addWidget(backcolorbox, 4, 2, 1, 1);
    if (update)
        layout->addWidget(update, 5, 0, 1, 3);
}

void MainFrame::connectsignals()
{
    // The wall menus and the handlers of the canvas's gestures come here.
}
