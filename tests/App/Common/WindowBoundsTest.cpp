/*
 * Checks how a window gets its bounds, first as plain arithmetic on rectangles and then with real
 * windows and the settings file. The second test needs the local data folder to exist and the
 * bounds file to be absent at the start, and it removes the file again at the end.
 */
#include "Common/WindowManager.h"
#include "Model/Storage/StorageManager.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <gtest/gtest.h>

using Quillbeck::Vellix::App::Common::WindowManager;

TEST(WindowBoundsTest, TheWindowFitsTheScreen)
{
    const QRect wide(0, 0, 1920, 1080);
    const QRect narrow(0, 0, 600, 800);
    // An area that does not start at the origin, so clamping to 0 instead of to its top edge would
    // show.
    const QRect panelAbove(0, 32, 1280, 768);
    struct Case
    {
        const char* name;
        QRect wanted, available, expected;
    };
    // An empty wanted rectangle stands for no saved bounds. Centring 1024 x 720 on 1920 x 1080
    // gives x = (1920 - 1024) / 2 = 448 and y = (1080 - 720) / 2 = 180. Moving back in keeps the
    // size: x = 1920 - 800 = 1120 and y = 1080 - 600 = 480.
    const Case cases[] = {
        {"first start: preferred size, centred", {}, wide, {448, 180, 1024, 720}},
        {"first start on a narrow screen: as wide as the screen", {}, narrow, {0, 40, 600, 720}},
        {"last bounds come back as they were", {100, 50, 800, 600}, wide, {100, 50, 800, 600}},
        {"larger than the screen: the screen's size", {10, 10, 2400, 1600}, narrow, {0, 0, 600, 800}},
        {"off the right and bottom: moved back in", {1500, 900, 800, 600}, wide, {1120, 480, 800, 600}},
        {"off the left and top: moved back in", {-300, -50, 800, 600}, panelAbove, {0, 32, 800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowManager::FitToScreen(c.wanted, c.available), c.expected) << c.name;
    // The minimum size holds where the screen allows it.
    EXPECT_EQ(WindowManager::FitToScreen({0, 0, 300, 200}, wide, {480, 360}).size(), QSize(480, 360));
    // The screen wins over the minimum: 480 x 360 does not fit, so the window gets 400 x 300.
    EXPECT_EQ(WindowManager::FitToScreen({0, 0, 300, 200}, {0, 0, 400, 300}, {480, 360}).size(), QSize(400, 300));
}

TEST(WindowBoundsTest, TheWindowComesBackAtItsLastBounds)
{
    QDir().mkpath(Quillbeck::Vellix::Model::Storage::StorageManager::LocalFolderPath());
    QFile::remove(WindowManager::BoundsFilePath());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Half the available size and slightly offset, so the rectangle lies within the screen and
    // needs no fitting when restored.
    const QRect last(available.left() + 20, available.top() + 30, available.width() / 2, available.height() / 2);
    {
        QWindow window;
        WindowManager::RestoreBounds(&window);
        // Nothing saved yet: centred, within the screen.
        EXPECT_TRUE(available.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().width();
        window.show();
        window.setGeometry(last);
        QCoreApplication::processEvents();
        window.hide();
    }
    // Read through a separate QSettings after the window is gone, so the value comes from what was
    // saved and not from the window.
    QSettings saved(WindowManager::BoundsFilePath(), QSettings::IniFormat);
    EXPECT_EQ(saved.value("Window/Bounds").toRect(), last);
    QWindow again;
    WindowManager::RestoreBounds(&again);
    EXPECT_EQ(again.geometry(), last);
    QFile::remove(WindowManager::BoundsFilePath());
}
