#pragma once

#include "mainframe.h"
#include "mapengine.h"
#include "mapframe.h"
#include "mapimages.h"
#include "settings.h"
#include "undomanager.h"
#include "testfloor.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The editing panel on a fresh map, shown, with the canvas seeing the
// application's pointer moves as in the window, and a spy on the history's
// snapshots. Tests that drive the panel by mouse and keys start from it.
class PanelFixture
{
public:
    // Once per test case: the built-in tiles and a history.
    static void prepare()
    {
        setmapimages(std::make_unique<MapImages>(false, MapImages::builtindirectory()));
    }

    // Before each test; false when the panel never showed.
    bool setup(const MapEngine &map)
    {
        config().clear();
        settestfloor(std::make_unique<MapEngine>(map));
        panel = std::make_unique<MainFrame>(nullptr);
        bindtestfloor(panel.get());
        frame = panel->mapframe;
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel.get()))
            return false;
        qApp->installEventFilter(frame);
        snapshots = std::make_unique<QSignalSpy>(testhistory(), &UndoManager::changed);
        return true;
    }

    void teardown()
    {
        snapshots.reset();
        if (frame)
            qApp->removeEventFilter(frame);
        panel.reset();
        frame = nullptr;
    }

    std::unique_ptr<MainFrame> panel;
    MapFrame *frame = nullptr;
    std::unique_ptr<QSignalSpy> snapshots;
};
