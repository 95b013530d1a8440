// The reading road in a real window: run under xvfb-run with the xcb platform (ctest does,
// through the ReadWindow.* test); on any other platform the test is skipped.
#include "App.h"
#include "AppCode.h"
#include "Common/ActivationArguments.h"
#include "Common/DialogService.h"
#include "Common/QmlEngineSetup.h"
#include "Common/ImageSourceHelper.h"
#include "Common/ModelAppServices.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Controls/MainPage.h"
#include "Controls/Read.h"
#include "Model/Library.h"
#include "Model/Parsers/ArchiveFixtures.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

// With a static QML module nothing else refers to the plugin class, so the linker may drop it.
// Without this import the Vellix types would not be registered and Main.qml would fail to load.
Q_IMPORT_QML_PLUGIN(VellixPlugin)

using namespace Quillbeck::Vellix;

namespace {

// A full-size page with one flat colour, so a test can tell from the colour on screen which page
// is drawn. The 40-pixel pen runs along a rectangle set in by 20, so the black frame covers the
// outer 40 pixels and leaves the middle plain.
QByteArray Page(QColor colour)
{
    QImage image(1600, 2400, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 40));
    painter.drawRect(image.rect().adjusted(20, 20, -20, -20));
    // The painter has to let go of the image before it is encoded. JPEG is lossy, which is one
    // reason the checks below use thresholds and not exact colours.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The mean colour of the middle of the window, as drawn.
QColor MiddleColour(QQuickWindow* window)
{
    const QImage grab = window->grabWindow();
    // For a grab of 1280 by 800 this starts at (600, 360). The position comes from the grab's own
    // size, so it stays central when the window is resized.
    const QRect middle(grab.width() / 2 - 40, grab.height() / 2 - 40, 80, 80);
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = middle.top(); y < middle.bottom(); ++y)
        for (int x = middle.left(); x < middle.right(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

} // namespace

TEST(ReadWindow, ABookFileShowsItsFirstPageAndRightShowsTheNext)
{
    // The check comes before the library and the engine are touched, so a skipped run has nothing
    // to clean up.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a real window: run under xvfb-run with QT_QPA_PLATFORM=xcb";
    App::Common::Strings::LoadTranslations();
    const QString path = VellixTest::DataRoot() + QStringLiteral("/Downloads/Comic.cbz");
    // Red, blue and green pages: the dominant channel in the middle of the window names the page.
    VellixFixtures::WriteArchive(path, VellixFixtures::Kind::ZipStore,
                                 {{QStringLiteral("p1.jpg"), Page(QColor(220, 40, 40))},
                                  {QStringLiteral("p2.jpg"), Page(QColor(40, 60, 220))},
                                  {QStringLiteral("p3.jpg"), Page(QColor(40, 200, 60))}});

    auto services = std::make_shared<App::Common::ModelAppServices>();
    auto app = std::make_unique<App::App>(services);
    auto engine = std::make_unique<QQmlApplicationEngine>();
    App::Common::QmlEngineSetup::Prepare(*engine);
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Main.qml")));
    // load() reports QML errors as warnings and leaves the root list empty, so this is where a
    // broken Main.qml is caught.
    ASSERT_FALSE(engine->rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
    ASSERT_NE(window, nullptr);
    app->AttachWindow(window);

    // As "vellix Comic.cbz" starts.
    VellixTest::Await(app->Activate(App::Common::Activation::FromCommandLine(
        {path}, QDir::currentPath(), App::Common::ApplicationExecutionState::NotRunning)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    App::Controls::Read* page = nullptr;
    // The main page, its content and the loaded book turn up at different times. The lambda looks
    // them up afresh at each poll and leaves the result in page for the rest of the test.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        auto* main = app->Code()->GetMainPage();
        page = main ? qobject_cast<App::Controls::Read*>(main->ContentFrame()->Content()) : nullptr;
        return page && !page->ViewModel()->IsLoading();
    }, std::chrono::seconds(20)));
    // Loading has ended in the model, but the frame may not be drawn yet, so the picture is polled
    // as well. Page one has a red of 220 and page two a red of 40, so 150 separates them.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return MiddleColour(window).red() > 150; }, std::chrono::seconds(10)))
        << "the first page is not on screen";
    EXPECT_EQ(page->ViewModel()->CurrentPage(), 0);

    // Right reads down the tall page first, then turns it.
    for (int presses = 0; presses < 8 && page->ViewModel()->CurrentPage() == 0; ++presses) {
        QTest::keyClick(window, Qt::Key_Right);
        QTest::qWait(700);
    }
    EXPECT_EQ(page->ViewModel()->CurrentPage(), 1);
    EXPECT_TRUE(VellixTest::SpinUntil([&] {
        const QColor c = MiddleColour(window);
        // A white background also has a high blue, so a low red is required too: page two gives
        // about 220 blue and 40 red.
        return c.blue() > 150 && c.red() < 100;
    }, std::chrono::seconds(10))) << "the second page is not on screen";

    // The controls show over the page without moving it, at the widths a user meets; the
    // shots go to VELLIX_SCREENSHOTS when it is set, to look at them.
    const QString shots = qEnvironmentVariable("VELLIX_SCREENSHOTS");
    for (const QSize size : {QSize(1280, 800), QSize(800, 800), QSize(600, 800)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        // The width alone could match before the page is drawn again at the new size, so the blue
        // page must be back as well.
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return window->width() == size.width() && MiddleColour(window).blue() > 150; },
                                          std::chrono::seconds(10)));
        QTest::qWait(400);
        // Taken after the layout has settled and before the bars appear, as the reference for the
        // comparison below.
        const QRectF bounds = page->ViewModel()->ScreenBounds();
        if (!shots.isEmpty())
            window->grabWindow().save(shots + QStringLiteral("/read-%1-hidden.png").arg(size.width()));
        page->ShowControls(true, false);
        QTest::qWait(500);
        if (!shots.isEmpty())
            window->grabWindow().save(shots + QStringLiteral("/read-%1-shown.png").arg(size.width()));
        EXPECT_EQ(page->ViewModel()->ScreenBounds(), bounds) << "the page kept its size";
        EXPECT_GT(MiddleColour(window).blue(), 100) << "the page still shows between the bars";
        // The bars go away again so that the next size also starts with the page alone.
        page->HideControls(true);
        QTest::qWait(400);
    }
    while (App::Common::DialogService::Instance()->IsOpen())
        App::Common::DialogService::Instance()->Dismiss();
    // The engine goes first because it owns the window and the QML objects that use the app. The
    // window manager then drops its pointer to the deleted window, and pending saves finish before
    // the library instance they belong to is reset.
    engine.reset();
    app.reset();
    App::Common::WindowManager::SetWindow(nullptr);
    VellixTest::Await(Model::Library::Instance().WaitForPendingSaves());
    services.reset();
    Model::Library::ResetInstance();
}

