/*
 * Answers the small icon size with the size given at construction and leaves every other metric to
 * the proxied style.
 */
#include "menuiconstyle.h"

MenuIconStyle::MenuIconStyle(int iconsize, QObject *parent) : _iconsize(iconsize)
{
    setParent(parent);
}

int MenuIconStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                               const QWidget *widget) const
{
    if (metric == PM_SmallIconSize)
        return _iconsize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
