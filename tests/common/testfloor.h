#pragma once

#include "floor.h"
#include "mapengine.h"
#include "undomanager.h"

#include <QPointer>

#include <functional>

#include <memory>

// The floor a test of one canvas or panel drives: made here from a map, and
// handed to the widget bound with bindtestfloor (now and whenever the test
// makes a new floor), as the window hands its current floor.
namespace testfloor_detail {
inline std::unique_ptr<Floor> &holder()
{
    static std::unique_ptr<Floor> floor;
    return floor;
}
// MapFrame or MainFrame: both take a floor by setfloor.
inline std::function<void(Floor *)> &binder()
{
    static std::function<void(Floor *)> bind;
    return bind;
}
} // namespace testfloor_detail

inline Floor *testfloor()
{
    return testfloor_detail::holder().get();
}

inline MapEngine *testmap()
{
    return testfloor() ? testfloor()->map() : nullptr;
}

inline UndoManager *testhistory()
{
    return testfloor() ? testfloor()->history() : nullptr;
}

// A floor holding map, with a fresh history, replaces the test's floor; the
// bound widget shows it.
inline Floor *settestfloor(std::unique_ptr<MapEngine> map)
{
    auto floor = std::make_unique<Floor>(std::move(map));
    if (testfloor_detail::binder())
        testfloor_detail::binder()(floor.get());
    // The old floor goes only after the widget let go of it.
    testfloor_detail::holder() = std::move(floor);
    return testfloor();
}

// widget (a MapFrame or MainFrame) shows the test's floor from now on;
// null unbinds.
template <typename Widget> void bindtestfloor(Widget *widget)
{
    if (!widget) {
        testfloor_detail::binder() = nullptr;
        return;
    }
    QPointer<Widget> guarded(widget);
    testfloor_detail::binder() = [guarded](Floor *floor) {
        if (guarded)
            guarded->setfloor(floor);
    };
    widget->setfloor(testfloor());
}
