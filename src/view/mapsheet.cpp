#include "mapsheet.h"

#include "mapengine.h"
#include "mapimages.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace {

const QColor rulerink(64, 64, 64);

// v is a multiple of step, for negative v as well.
bool multipleof(int v, int step)
{
    return ((v % step) + step) % step == 0;
}

} // namespace

MapSheet::MapSheet(const MapEngine &map, const MapImages &images, const ExportOptions &options,
                   MapRenderer::Tiles tiles, const QFont &font)
    : _map(map), _images(images), _options(options), _renderer(map, images), _font(font)
{
    _renderer.settiles(tiles);
    // Painted in bands or pages: the index pays for itself.
    _renderer.setindexednotes(true);
    // Sized in pixels, as the canvas shows it: a size in points would grow
    // again with the resolution of a printer whose painter is already scaled.
    // The image keeps the canvas's own font, to be the canvas pixel for pixel.
    if (tiles == MapRenderer::Tiles::Paths)
        _font.setPixelSize(QFontInfo(font).pixelSize());
    if (options.notes)
        _notes = NotesList::entries(map);
    if (!_notes.isEmpty()) {
        _lines.append(QStringLiteral("メモ一覧"));
        for (const auto &entry : _notes)
            _lines.append(entry.text());
    }
    if (options.rulers) {
        const QFontMetrics metrics(_font);
        int widest = 0;
        for (const int y : {0, map.height() - 1})
            widest = std::max(widest, metrics.horizontalAdvance(QString::number(map.viewy(y))));
        _rulerwidth = widest + 8;
        _rulerheight = metrics.height() + 4;
    }
}

QSize MapSheet::mapareasize() const
{
    return _renderer.mapsize() + QSize(_rulerwidth, _rulerheight);
}

const QStringList &MapSheet::noteslines() const
{
    return _lines;
}

int MapSheet::notelineheight() const
{
    return QFontMetrics(_font).lineSpacing();
}

QSize MapSheet::size() const
{
    QSize s = mapareasize();
    const QStringList &lines = noteslines();
    if (lines.isEmpty())
        return s;
    const QFontMetrics metrics(_font);
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    s.setWidth(std::max(s.width(), widest + 2 * notesmargin));
    s.setHeight(s.height() + lines.size() * notelineheight() + 2 * notesmargin);
    return s;
}

int MapSheet::labelstep(int pitch, int labelextent) const
{
    for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000}) {
        if (step * pitch >= labelextent + 4)
            return step;
    }
    return 100000;
}

void MapSheet::paintrulers(QPainter &painter) const
{
    const QFontMetrics metrics(_font);
    const int px = MapRenderer::pitchx(_images), py = MapRenderer::pitchy(_images);
    const QRect first = _renderer.cellrect(0, 0).translated(maporigin());
    painter.setPen(rulerink);
    int widest = 0;
    for (const int x : {0, _map.width() - 1})
        widest = std::max(widest, metrics.horizontalAdvance(QString::number(_map.viewx(x))));
    const int xstep = labelstep(px, widest);
    for (int x = 0; x < _map.width(); ++x) {
        const int v = _map.viewx(x);
        if (!multipleof(v, xstep))
            continue;
        const int centre = first.left() + x * px + px / 2;
        painter.drawText(QRect(centre - widest, 0, 2 * widest, _rulerheight), Qt::AlignCenter,
                         QString::number(v));
    }
    const int ystep = labelstep(py, metrics.height());
    for (int y = 0; y < _map.height(); ++y) {
        const int v = _map.viewy(y);
        if (!multipleof(v, ystep))
            continue;
        const int centre = first.top() + y * py + py / 2;
        painter.drawText(QRect(0, centre - py, _rulerwidth - 4, 2 * py),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
}

void MapSheet::paintmaparea(QPainter &painter, const QRect &area) const
{
    painter.save();
    painter.setFont(_font);
    if (_rulerwidth > 0 || _rulerheight > 0) {
        painter.fillRect(area, Qt::white);
        paintrulers(painter);
    }
    // Translating by nothing would still switch the painter to a world
    // transform, and text then lands differently from the canvas's.
    if (!maporigin().isNull())
        painter.translate(maporigin());
    _renderer.paint(painter,
                    area.translated(-maporigin()) & QRect(QPoint(0, 0), _renderer.mapsize()));
    painter.restore();
}

void MapSheet::paintnotes(QPainter &painter, int left, int top, int first, int count) const
{
    const QStringList &lines = noteslines();
    const QFontMetrics metrics(_font);
    painter.save();
    painter.setFont(_font);
    painter.setPen(Qt::black);
    const int height = notelineheight();
    for (int i = first; i < std::min<int>(lines.size(), first + count); ++i)
        painter.drawText(left, top + (i - first) * height + metrics.ascent(), lines.at(i));
    painter.restore();
}

void MapSheet::paint(QPainter &painter) const
{
    paint(painter, QRect(QPoint(0, 0), size()));
}

void MapSheet::paint(QPainter &painter, const QRect &area) const
{
    painter.fillRect(area, Qt::white);
    const QRect maparea = area & QRect(QPoint(0, 0), mapareasize());
    if (!maparea.isEmpty())
        paintmaparea(painter, maparea);
    const QStringList &lines = noteslines();
    const int notestop = mapareasize().height() + notesmargin;
    if (lines.isEmpty() || area.bottom() < notestop)
        return;
    // Only the lines that reach the area, with one to spare on each side.
    const int height = notelineheight();
    const int first = std::max(0, (area.top() - notestop) / height - 1);
    const int last = std::min<int>(lines.size(), (area.bottom() - notestop) / height + 2);
    if (first < last)
        paintnotes(painter, notesmargin, notestop + first * height, first, last - first);
}
