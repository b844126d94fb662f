#include "extensioniconstyle.h"

#include "pngimage.h"

#include <QApplication>
#include <QPixmap>
#include <QStyleOption>

namespace {

// Qt's own images of the arrows, at the sizes the common style offers.
const char *const imagedir = ":/qt-project.org/styles/commonstyle/images/";

QIcon readicon(const char *name, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        const QImage image = readpng(QLatin1String(imagedir) + QLatin1String(name) +
                                     QString::number(size) + QLatin1String(".png"));
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

ExtensionIconStyle::ExtensionIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon ExtensionIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                       const QWidget *widget) const
{
    QIcon icon;
    if (standardIcon == SP_ToolBarHorizontalExtensionButton) {
        const bool rtl =
            option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        icon = readicon(rtl ? "toolbar-ext-h-rtl-" : "toolbar-ext-h-", {8, 16, 32});
    } else if (standardIcon == SP_ToolBarVerticalExtensionButton) {
        icon = readicon("toolbar-ext-v-", {5, 10, 20});
    }
    // Images Qt no longer has: the base style's own.
    return icon.isNull() ? QProxyStyle::standardIcon(standardIcon, option, widget) : icon;
}

void ExtensionIconStyle::install()
{
    // The base style's parent becomes this style, so the application does
    // not delete it when it takes the new one.
    QApplication::setStyle(new ExtensionIconStyle(QApplication::style()));
}
