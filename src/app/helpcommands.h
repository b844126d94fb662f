#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The help page beside the program, as a file URL; whether it exists is not checked.
QUrl helppageurl();
// Opens the help page in the system's web browser; a missing page or browser
// is not reported.
void openhelppage(QWidget *parent);
// Opens the project's website in the system's web browser.
void openwebsite(QWidget *parent);

// The rich text of the About box: name and version, the project's site and
// how to reach it, and thanks to the libraries the program runs with.
QString abouttext();
// Shows the About box over parent.
void showabout(QWidget *parent);
