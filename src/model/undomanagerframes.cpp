// UndoManager: columns added or removed on a map whose rows are cut into
// segments. A column changes the text of every map row; rather than write
// them all, the snapshot keeps each row's pieces and a frame that says how
// they stand for the row now, and going back resizes the map.

#include "undomanager.h"

#include "mapengine.h"

#include <algorithm>

namespace {

using Frame = SnapshotStore::Frame;

// The frame of a row after columns were added or removed at the left and the
// right of a map width cells wide, from its frame before (null: the row's
// own pieces).
Frame reframed(const Frame *frame, int width, int left, int right)
{
    Frame f = frame ? *frame : Frame{width, 0, 0, width};
    // The entries that go: those before -left, those after width + right.
    if (left < 0)
        f.first = std::max(f.first, -left);
    if (right < 0)
        f.last = std::min(f.last, width + right);
    f.shift += left;
    f.first += left;
    f.last += left;
    return f;
}

} // namespace

const UndoManager::Frames *UndoManager::framesof(const Step &step)
{
    for (const Change &change : step) {
        if (change.frames)
            return change.frames.get();
    }
    return nullptr;
}

bool UndoManager::movedcolumns(const Shape &from, const Shape &to, int by, const Frames &columns)
{
    const Layout &a = from.layout;
    const Layout &b = to.layout;
    const int left = by > 0 ? columns.left : -columns.left;
    const int right = by > 0 ? columns.right : -columns.right;
    const int segments = DocumentPieces::segmentsperrow(a.width);
    return from.parted && to.parted && segments > 0 &&
           DocumentPieces::segmentsperrow(b.width) == segments && from.rowpieces == to.rowpieces &&
           qint64(a.width) + left + right == b.width && a.height == b.height &&
           a.signx == b.signx && a.signy == b.signy && a.offsety == b.offsety &&
           qint64(a.offsetx) - qint64(a.signx) * left == b.offsetx;
}

void UndoManager::apply(const Step &step, bool forward)
{
    _store.apply(step, forward);
    if (const Frames *frames = framesof(step)) {
        _frames = forward ? frames->after : frames->before;
        // No frame at all is none: the rows may then change in number.
        if (!framed())
            _frames.clear();
    }
}

bool UndoManager::framed() const
{
    return std::any_of(_frames.cbegin(), _frames.cend(),
                       [](const FramePtr &frame) { return bool(frame); });
}

bool UndoManager::columnstep(const MapEngine &map, const MapEngine::Resize &resize,
                             const Shape &current, const QVector<MapEngine::RowSpan> &set,
                             Step *step)
{
    const int width = map.width();
    const int height = map.height();
    const int oldwidth = current.layout.width;
    const int segments = DocumentPieces::segmentsperrow(width);
    const int removed = std::max(0, -resize.left) + std::max(0, -resize.right);
    // Only where every row keeps its number of pieces.
    if (resize.top != 0 || resize.bottom != 0 || (resize.left == 0 && resize.right == 0) ||
        !current.parted || current.layout.height != height ||
        oldwidth + resize.left + resize.right != width || segments == 0 ||
        DocumentPieces::segmentsperrow(oldwidth) != segments ||
        resize.removed.size() != qint64(removed) * (height + 1))
        return false;
    auto frames = std::make_shared<Frames>();
    frames->before = _frames;
    frames->left = resize.left;
    frames->right = resize.right;
    frames->removed = resize.removed;
    QVector<FramePtr> after(height + 1);
    // Rows of one frame before share one after: most rows have the same.
    const Frame *lastbefore = nullptr;
    FramePtr lastafter;
    for (int y = 0; y <= height; ++y) {
        const Frame *before = _frames.isEmpty() ? nullptr : _frames.at(y).get();
        if (!lastafter || before != lastbefore) {
            lastafter = std::make_shared<const Frame>(
                reframed(before, oldwidth, resize.left, resize.right));
            lastbefore = before;
        }
        after[y] = lastafter;
    }
    // Rows written anew: those set since, and at the right those whose last
    // entry had a horizontal wall, which the text did not carry and which is
    // now a cell's.
    QVector<int> own;
    for (const MapEngine::RowSpan &span : set)
        own.append(span.y);
    for (int y = 0; resize.right > 0 && y <= height; ++y) {
        if (map.getdata(oldwidth, y, QLatin1Char('h')) != 0)
            own.append(y);
    }
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    step->append({1, Pieces(), Pieces(), frames});
    for (int y : qAsConst(own)) {
        after[y] = nullptr;
        const int place = placeof(map, y);
        const Pieces made = unitpieces(map, y, false);
        step->append({place, _store.current().mid(place, made.size()), made});
    }
    frames->after = after;
    return true;
}

UndoManager::Step UndoManager::ownrows(const MapEngine &map)
{
    const Shape &current = _shapes.at(_index - 1);
    auto frames = std::make_shared<Frames>();
    frames->before = _frames;
    return {{1, _store.current().mid(1, current.rowpieces), allrows(map), frames}};
}

bool UndoManager::readunit(const PiecePtr *pieces, const FramePtr &frame, int width, bool last,
                           Edge *entries)
{
    const int basewidth = frame ? frame->basewidth : width;
    QVector<QByteArray> held;
    for (int i = 0; i < (last ? 1 : 2) * DocumentPieces::segmentsperrow(basewidth); ++i)
        held.append(_store.plainof(*pieces[i]));
    return SnapshotText::readrow(held.constData(), frame.get(), width, last, entries);
}
