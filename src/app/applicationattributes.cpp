#include "applicationattributes.h"

#include <QCoreApplication>

void setapplicationattributes()
{
    // Nothing here draws with OpenGL. Without this, every top-level window
    // is made able to take a GL child later, and showing the first one loads
    // the whole GL driver stack: about 120 ms of a start that takes 160.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
}
