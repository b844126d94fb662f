#pragma once

#include <QProxyStyle>

// The application's style with a larger icon size for the menus that use
// it: the wall menus show each tile at its own size, where a door's arrow
// can be seen, instead of squashed into the 16 pixels of a menu icon.
class MenuIconStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // iconsize: the icon edge in pixels; parent owns the style.
    MenuIconStyle(int iconsize, QObject *parent);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    int _iconsize;
};
