#include "mapimages.h"

#include "basedir.h"
#include "pngimage.h"

#include <QDir>
#include <QPixmap>

// The built-in tiles live in this static library, and a linker keeps no
// object of a static library that nothing refers to: register them by hand.
static void registerbuiltintiles()
{
    Q_INIT_RESOURCE(tiles);
}

namespace {

// Menu texts per code: vertical edge, horizontal edge.
const char *const menutexts[10][2] = {
    {"なし", "なし"},   {"壁", "壁"},           {"扉", "扉"},           {"扉(→)", "扉(↓)"},
    {"扉(←)", "扉(↑)"}, {"一通(→)", "一通(↓)"}, {"一通(←)", "一通(↑)"}, {"隠", "隠"},
    {"隠(→)", "隠(↓)"}, {"隠(←)", "隠(↑)"},
};

const QChar directions[2] = {QLatin1Char('v'), QLatin1Char('h')};

// Column of a direction letter in the tables, or -1.
int column(QChar direction)
{
    if (direction == QLatin1Char('v'))
        return 0;
    if (direction == QLatin1Char('h'))
        return 1;
    return -1;
}

bool validcode(int code)
{
    return code >= 0 && code <= 9;
}

std::unique_ptr<MapImages> &holder()
{
    static std::unique_ptr<MapImages> images;
    return images;
}

} // namespace

MapImages::MapImages(bool show_wall_menu_string)
    : MapImages(show_wall_menu_string, datadir() + QStringLiteral("/images"))
{
}

MapImages::MapImages(bool show_wall_menu_string, const QString &directory)
{
    for (int code = 0; code <= 9; ++code)
        for (int d = 0; d < 2; ++d)
            wall_texts[code][d] =
                show_wall_menu_string ? QString::fromUtf8(menutexts[code][d]) : QString();
    load(directory);
    if (!usable())
        load(builtindirectory());
}

QString MapImages::tilefilename(int code, QChar direction)
{
    return QStringLiteral("wall_%1_%2.png").arg(direction).arg(code, 2, 10, QLatin1Char('0'));
}

QString MapImages::builtindirectory()
{
    static const bool registered = (registerbuiltintiles(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/images");
}

void MapImages::load(const QString &directory)
{
    _directory = directory;
    const QDir dir(directory);
    for (int code = 0; code <= 9; ++code) {
        for (int d = 0; d < 2; ++d) {
            const QString path = dir.filePath(tilefilename(code, directions[d]));
            wall_images[code][d] = readpng(path);
            // Painted thousands of times per repaint: in the raster engine's
            // own format they are blended without a conversion each time.
            if (wall_images[code][d].hasAlphaChannel())
                wall_images[code][d] =
                    wall_images[code][d].convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // A missing file gives an icon that shows nothing, like its image.
            // Made from the image read above: an icon given the path would
            // read and decode the file again and look for icon plugins.
            wall_icons[code][d] = wall_images[code][d].isNull()
                                      ? QIcon()
                                      : QIcon(QPixmap::fromImage(wall_images[code][d]));
        }
    }
}

// The canvas needs a pitch of at least one pixel on each axis.
bool MapImages::usable() const
{
    return width() >= 2 && height() >= 2;
}

const QImage &MapImages::wall(int index, QChar direction) const
{
    static const QImage none;
    const int d = column(direction);
    return validcode(index) && d >= 0 ? wall_images[index][d] : none;
}

const QIcon &MapImages::icon(int code, QChar direction) const
{
    static const QIcon none;
    const int d = column(direction);
    return validcode(code) && d >= 0 ? wall_icons[code][d] : none;
}

QString MapImages::text(int code, QChar direction) const
{
    const int d = column(direction);
    return validcode(code) && d >= 0 ? wall_texts[code][d] : QString();
}

MapImages *mapimages()
{
    return holder().get();
}

void setmapimages(std::unique_ptr<MapImages> images)
{
    holder() = std::move(images);
}
