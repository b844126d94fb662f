/*
 * Writes the atlas in two passes over the floors. The first takes each map in turn only to count
 * its pages; from the counts come the length of the contents, each floor's first page and the
 * total, which is checked against the limit before any output is opened. The second paints the
 * contents and then the floors in the same order, taking each map again and comparing its page
 * count with the plan, because the page numbers are already printed by then. Both passes report
 * through one step callback, which can stop the work.
 */
#include "atlaswriter.h"

#include "filename.h"
#include "mapengine.h"
#include "pdfmappages.h"
#include "pdfunicodefilter.h"
#include "safefilewriter.h"
#include "uifont.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>

namespace {

// Contents measures its pages at this resolution and the PDF writer is set to it, so the lines per
// page that were counted are the lines that fit when painted.
constexpr int sheetdpi = 96;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(FileName::display(path));
}

// A floor's map for as long as it is needed: the caller's, or read from its
// file and let go with this.
class FloorMap
{
public:
    // Frees the map read for the previous floor before loading another, so at most one is kept
    // here. The caller's map wins over the file. On failure reason is set and _map stays null, so
    // map() may be called only after a true return, and its reference lasts until the next take().
    bool take(const AtlasWriter::Floor &floor, QString *reason)
    {
        _read.reset();
        _map = floor.held ? floor.held() : nullptr;
        if (_map)
            return true;
        _read = std::make_unique<MapEngine>(1, 1, 1, -1, 0, 0);
        QString error;
        if (_read->load(floor.path, &error)) {
            _map = _read.get();
            return true;
        }
        *reason = QStringLiteral("「%1」を開けませんでした。%2").arg(shown(floor.path), error);
        return false;
    }
    const MapEngine &map() const { return *_map; }

private:
    const MapEngine *_map = nullptr;
    std::unique_ptr<MapEngine> _read;
};

// The table of contents: a heading, then a line for each floor with the page
// it starts on, on as many A4 pages as the floors need.
class Contents
{
public:
    Contents()
        : _page(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                QPageLayout::Millimeter)
    {
        _font = uifont();
        // QFont::pixelSize() is -1 for a font set in points, so the size is taken from QFontInfo.
        // A 16-pixel interface font gives 20 pixels for the lines and 30 for the heading.
        _font.setPixelSize(QFontInfo(uifont()).pixelSize() * 5 / 4);
        _heading = _font;
        _heading.setPixelSize(_font.pixelSize() * 3 / 2);
        _heading.setBold(true);
    }
    const QPageLayout &layout() const { return _page; }
    // Rounds up: with 40 lines to a page, 40 floors take (40 + 39) / 40 = 1 page and 41 take 2. No
    // floors still take one page, for the heading.
    int pages(int floors) const { return std::max(1, (floors + perpage() - 1) / perpage()); }
    // Paints the contents page index (from 0), the painter on that page.
    void paint(QPainter &painter, int index, const QStringList &names,
               const QVector<qint64> &starts) const
    {
        const QRect room = _page.paintRectPixels(sheetdpi);
        const QFontMetrics heading(_heading);
        const QFontMetrics metrics(_font);
        painter.save();
        painter.setPen(Qt::black);
        painter.setFont(_heading);
        painter.drawText(0, heading.ascent(), QStringLiteral("目次"));
        painter.setFont(_font);
        const QLocale c = QLocale::c();
        // Room for five digits, enough for any page number up to maxpages.
        const int numberwidth = metrics.horizontalAdvance(QStringLiteral("00000"));
        const int first = index * perpage();
        for (int i = first; i < std::min<int>(names.size(), first + perpage()); ++i) {
            const int baseline = top() + (i - first) * lineheight() + metrics.ascent();
            // A long name loses its middle, so that floors differing only at the start or end can
            // still be told apart. One line height stays free before the number column.
            const QString name = metrics.elidedText(names.at(i), Qt::ElideMiddle,
                                                    room.width() - numberwidth - lineheight());
            painter.drawText(0, baseline, name);
            const QString number = c.toString(starts.at(i));
            painter.drawText(room.width() - metrics.horizontalAdvance(number), baseline, number);
        }
        painter.restore();
    }

private:
    int lineheight() const { return QFontMetrics(_font).height() * 3 / 2; }
    int top() const { return QFontMetrics(_heading).height() * 2; }
    int perpage() const
    {
        // At least 1, since pages() divides by this and paint() advances by it.
        return std::max(1, (_page.paintRectPixels(sheetdpi).height() - top()) / lineheight());
    }

    QPageLayout _page;
    QFont _font;
    QFont _heading;
};

QString toomanypages(qint64 pages)
{
    const QLocale c = QLocale::c();
    return QStringLiteral("この倍率ではダンジョンの PDF が %1 ページになり、上限の %2 ページを"
                          "超えます。倍率を下げてください")
        .arg(c.toString(pages), c.toString(AtlasWriter::maxpages));
}

// Counts each floor's pages, reading each in turn: a floor that cannot be
// read, or cannot be written so, stops the atlas before any file is made.
bool countpages(const QVector<AtlasWriter::Floor> &floors, const MapImages &images,
                const ExportOptions &options, QVector<qint64> *counts, QString *error,
                const std::function<bool()> &step)
{
    // Declared outside the loop so that each take() lets go of the floor before it.
    FloorMap floormap;
    for (const AtlasWriter::Floor &floor : floors) {
        if (step && !step())
            return false;
        if (!floormap.take(floor, error))
            return false;
        const PdfMapPages pages(floormap.map(), images, options, floor.name);
        const QString refusal = pages.refusal();
        if (!refusal.isEmpty()) {
            *error = QStringLiteral("「%1」: %2").arg(shown(floor.path), refusal);
            return false;
        }
        counts->append(pages.count());
    }
    return true;
}

// What the counting pass hands to the painting pass. names, counts and starts all run parallel to
// the floors.
struct Plan
{
    QStringList names;
    QVector<qint64> counts;
    QVector<qint64> starts; // first page of each floor, from 1
    int contentspages = 1;
    qint64 total = 0;
};

bool paintatlas(const QVector<AtlasWriter::Floor> &floors, const MapImages &images,
                const ExportOptions &options, const Plan &plan, const QString &title,
                QIODevice &device, QString *reason, const std::function<bool()> &step)
{
    const Contents contents;
    // The order of these declarations matters: on an early return the painter is destroyed first,
    // then the writer, then the filter the writer still writes through.
    PdfUnicodeFilter filter(device);
    filter.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&filter);
    pdf.setResolution(sheetdpi);
    pdf.setCreator(QStringLiteral("Karvelo"));
    pdf.setTitle(title);
    pdf.setPageLayout(contents.layout());
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    for (int page = 0; page < plan.contentspages; ++page) {
        if (step && !step())
            return false;
        // The writer is already on its first page once painting begins, so only later contents
        // pages need a new one.
        if (page > 0 && !pdf.newPage())
            return false;
        contents.paint(painter, page, plan.names, plan.starts);
    }
    FloorMap floormap;
    for (int i = 0; i < floors.size(); ++i) {
        if (!floormap.take(floors.at(i), reason))
            return false;
        const PdfMapPages pages(floormap.map(), images, options, floors.at(i).name);
        // The contents already give the pages as counted.
        if (pages.count() != plan.counts.at(i)) {
            *reason = QStringLiteral("「%1」が書き出しの間に変わりました。もう一度書き出して"
                                     "ください")
                          .arg(shown(floors.at(i).path));
            return false;
        }
        if (!pages.paint(pdf, painter, false, step))
            return false;
    }
    // Ending the painter finishes the document, so its result decides success as well.
    return painter.end();
}

QString isafloor(const QString &path)
{
    return QStringLiteral("「%1」は書き出す地図のファイルそのものです。地図を失わないよう、"
                          "書き出しませんでした。別の名前を指定してください")
        .arg(shown(path));
}

} // namespace

bool AtlasWriter::write(const QVector<Floor> &floors, const MapImages &images, const QString &path,
                        const ExportOptions &options, QString *error, const Progress &progress)
{
    QString problem;
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Replacing a floor's own file (by its name, a link or a hard link)
    // would lose the floor.
    for (const Floor &floor : floors)
        if (FileName::samefile(path, floor.path))
            return fail(isafloor(path));

    // Reading the floors comes first; then the pages, one step each.
    bool stopped = false;
    qint64 total = floors.size();
    qint64 done = 0;
    // Reports the steps finished before this one, hence the increment after the call. The total
    // covers only the floors while they are counted and grows by the planned pages afterwards: 3
    // floors and 12 pages make 15 steps.
    const auto step = [&] {
        stopped = progress && !progress(int(std::min(done, total)), int(total));
        ++done;
        return !stopped;
    };
    Plan plan;
    // A stop leaves the message empty, which tells the caller it was no error.
    if (!countpages(floors, images, options, &plan.counts, &problem, step))
        return fail(stopped ? QString() : problem);
    for (const Floor &floor : floors)
        plan.names.append(floor.name);
    plan.contentspages = Contents().pages(floors.size());
    // Floors of 2, 4 and 5 pages after one contents page start on pages 2, 4 and 8; next ends at
    // 13, so the total is 12.
    qint64 next = plan.contentspages + 1;
    for (const qint64 count : qAsConst(plan.counts)) {
        plan.starts.append(next);
        next += count;
    }
    plan.total = next - 1;
    if (plan.total > maxpages)
        return fail(toomanypages(plan.total));
    total += plan.total;

    const QString title = QFileInfo(path).completeBaseName();
    const bool written = SafeFileWriter::write(
        path,
        [&](QIODevice &device, QString *reason) {
            if (paintatlas(floors, images, options, plan, title, device, reason, step))
                return true;
            // Some failures, such as a painter that cannot begin, set no reason. After a stop this
            // text is dropped again by the final fail().
            if (reason->isEmpty())
                *reason = QStringLiteral("書き出しに失敗しました");
            return false;
        },
        &problem);
    // The closing report brings progress to its end. Its answer is ignored, since the file is
    // already written.
    if (written && progress)
        progress(int(total), int(total));
    if (!written)
        return fail(stopped ? QString() : problem);
    return true;
}
