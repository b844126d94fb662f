#pragma once

#include <QProxyStyle>

// The application's style, with the arrows of the menu bar's and tool bars'
// extension buttons read as the PNG files they are. The common style reads
// them with format detection on, which makes Qt load every image plugin (the
// SVG one with the whole SVG module) to ask each first: about 10 ms of the
// start, spent when the window makes its menu bar.
class ExtensionIconStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // base: the style to follow in all else; this style takes it over.
    explicit ExtensionIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    // Makes the application's current style the base of one of these.
    static void install();
};
