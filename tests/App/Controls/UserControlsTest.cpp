/*
 * Exercises the custom controls, the value converters and the progress bar of a list item.
 * Controls that need their QML layout go through the Controls fixture: Make loads a snippet into a
 * window, finds the object named "control", and Part reaches its named pieces. The rest are made
 * as bare C++ objects with no engine, set through their setters and read back from getters,
 * signals or a list of recorded frames. Many steps build on the state left by the step before, so
 * their order within a test matters.
 */
#include "App/Mvvm/TilesFixture.h"

#include "Common/Converters.h"
#include "Common/QmlEngineSetup.h"
#include "Controls/UserControls/AnimatedControls.h"
#include "Controls/UserControls/CloudDownload.h"
#include "Controls/UserControls/PartialCircle.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace TilesTest;
using namespace Quillbeck::Vellix::App::Controls;

namespace {

class Controls : public ::testing::Test
{
protected:
    // The control made from its layout inside a window, so that its named parts exist.
    template <typename T>
    T* Make(const QString& qml)
    {
        // T is the C++ class behind the QML type. The snippet must set objectName to "control", or
        // the search at the end finds nothing and the result is null.
        Common::QmlEngineSetup::Prepare(engine);
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport Vellix\nWindow { width: 200; height: 200; visible: true\n" + qml
                           + "\n}").toUtf8(),
                          QUrl());
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // A second Make in the same test destroys the earlier window here, together with its
        // control, so pointers from an earlier call must not be used afterwards.
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            return nullptr;
        return window->findChild<T*>(QStringLiteral("control"));
    }
    // Gives null for a name that is not in the layout. The tests use the result directly, so
    // renaming a part in the QML needs the same change here.
    QQuickItem* Part(const char* name) const { return window->findChild<QQuickItem*>(QString::fromLatin1(name)); }

    // Declared before the window, so it is destroyed after it, as the QML objects require.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(Controls, TheCloudShowsTheDownloadsState)
{
    auto* cloud = Make<CloudDownload>(QStringLiteral("CloudDownload { objectName: \"control\" }"));
    ASSERT_TRUE(cloud);
    struct Case
    {
        double progress;
        bool cloudShown, textShown, breathing;
        QString text;
    };
    // At -1 the cloud breathes, at 0 it stands still, in between the number replaces it, and at
    // 100 neither is shown. The text follows the value even while it is hidden.
    const Case cases[] = {
        {-1, true, false, true, QStringLiteral("-1")},
        {42, false, true, false, QStringLiteral("42")},
        {100, false, false, false, QStringLiteral("100")},
        {0, true, false, false, QStringLiteral("0")},
    };
    // One control passes through the cases in turn, so leaving a state is tested along with
    // entering it: what -1 started must be gone at 42.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        cloud->SetProgress(c.progress);
        EXPECT_EQ(Part("CloudDraw")->isVisible(), c.cloudShown);
        EXPECT_EQ(Part("ProgressText")->isVisible(), c.textShown);
        EXPECT_FALSE(Part("ProgressError")->isVisible());
        EXPECT_EQ(cloud->Breathing(), c.breathing);
        EXPECT_EQ(Part("ProgressText")->property("text").toString(), c.text);
    }
    // The first case set the cloud breathing. After the last one its opacity must be back at
    // exactly 1, not at whatever value the animation had reached.
    EXPECT_DOUBLE_EQ(Part("CloudDraw")->opacity(), 1.0) << "a still cloud again";

    // Progress -1 alone would make the cloud breathe. The error takes precedence: the cloud stays
    // visible, still and red. Clearing the error brings back white although the progress has not
    // changed.
    cloud->SetProgress(-1);
    cloud->SetError(true);
    EXPECT_TRUE(Part("CloudDraw")->isVisible());
    EXPECT_TRUE(Part("ProgressError")->isVisible());
    EXPECT_TRUE(cloud->CloudStrokeIsError());
    EXPECT_FALSE(cloud->Breathing());
    EXPECT_EQ(Part("CloudDraw")->property("color").value<QColor>(), QColor(255, 0, 0));
    cloud->SetError(false);
    EXPECT_FALSE(Part("ProgressError")->isVisible());
    EXPECT_EQ(Part("CloudDraw")->property("color").value<QColor>(), QColor(Qt::white));

    // Being enabled decides whether the control is seen at all.
    cloud->setEnabled(false);
    EXPECT_FALSE(cloud->isVisible());
    cloud->setEnabled(true);
    EXPECT_TRUE(cloud->isVisible());
}

TEST_F(Controls, ACloudMadeDuringADownloadShowsItAtOnce)
{
    // The progress comes from the layout itself and no SetProgress call follows, so the control
    // has to apply its starting value to its parts on its own.
    auto* cloud = Make<CloudDownload>(QStringLiteral("CloudDownload { objectName: \"control\"; progress: 30 }"));
    ASSERT_TRUE(cloud);
    EXPECT_TRUE(Part("ProgressText")->isVisible());
    EXPECT_FALSE(Part("CloudDraw")->isVisible());
}

TEST_F(Controls, TheLocalCopyMarkBreathesOnlyWhileActive)
{
    auto* mark = Make<LocalDownload>(QStringLiteral("LocalDownload { objectName: \"control\" }"));
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isVisible());
    // Setting the same value twice must signal once; otherwise bindings would run again for
    // nothing.
    QSignalSpy changes(mark, &LocalDownload::ActiveChanged);
    mark->SetActive(true);
    mark->SetActive(true);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(mark->Breathing());
    mark->SetActive(false);
    EXPECT_FALSE(mark->isVisible());
}

TEST(PartialCircleGeometry, TheArcRunsClockwiseFromTheLeft)
{
    PartialCircle circle;
    QStringList names;
    QObject::connect(&circle, &PartialCircle::PropertyChanged, [&](const QString& name) { names << name; });
    circle.SetRadius(10);
    // The whole list is compared, so the order counts and an extra signal fails as well. EndPoint
    // comes last here and below, after the values it is announced with.
    EXPECT_EQ(names, (QStringList{"Radius", "StartPoint", "Center", "Size", "EndPoint"}));
    names.clear();
    circle.SetPercentage(25);
    EXPECT_EQ(names, (QStringList{"Percentage", "Angle", "IsLarge", "EndPoint"}));
    // With radius 10 the arc starts at the left, (0, 10), and y grows downwards. A quarter of the
    // circle clockwise therefore ends at (10, 0).
    EXPECT_NEAR(circle.EndPoint().x(), 10, 1e-9);
    EXPECT_NEAR(circle.EndPoint().y(), 0, 1e-9) << "25 % is at the top";
    circle.SetPercentage(0);
    EXPECT_NEAR(circle.EndPoint().x(), circle.StartPoint().x(), 1e-9);
    EXPECT_NEAR(circle.EndPoint().y(), circle.StartPoint().y(), 1e-9);
    // Exactly half is not yet a large arc. The flag turns on just beyond it: 50.01 % is 180.036
    // degrees. A wrong flag would draw the other side of the circle.
    circle.SetPercentage(50);
    EXPECT_FALSE(circle.IsLarge());
    circle.SetPercentage(50.01);
    EXPECT_TRUE(circle.IsLarge());
    circle.SetPercentage(100);
    // A full circle would end where it starts, just as 0 % does, and an arc with equal ends draws
    // nothing. Stopping at 99.999 keeps the two points apart.
    EXPECT_DOUBLE_EQ(circle.Percentage(), 99.999);
    names.clear();
    // Thickness and colour announce themselves alone; the points of the arc are not signalled
    // again.
    circle.SetStrokeThickness(3);
    circle.SetStrokeColor(Qt::red);
    EXPECT_EQ(names, (QStringList{"StrokeThickness", "StrokeColor"}));
}

TEST(ProgressGaugeFading, ShowsOnceAndHidesAfterTheDelay)
{
    ProgressGauge gauge;
    gauge.HideDelay = 2;
    // The second call finds the gauge already active and starts no new fade, so the count stays at
    // 1.
    gauge.SetIsActive(true);
    gauge.SetIsActive(true);
    EXPECT_EQ(gauge.FadesStarted(), 1);
    EXPECT_DOUBLE_EQ(gauge.FadeTo(), 1);
    EXPECT_EQ(gauge.FadeDurationMs(), 200);

    ProgressGauge forced;
    // HideDelay is in seconds and the fade values are in milliseconds: 1.5 becomes 1500 below.
    forced.HideDelay = 1.5;
    // Takes a fraction, so 0.4 is 40 %. The gauge shows at once without becoming active, and the
    // fade from 1 to 0 is set up for after the delay. No events run in this test, so the opacity
    // is still 1 when it is read.
    forced.UpdateForceShow(0.4);
    EXPECT_DOUBLE_EQ(forced.WrapperOpacity(), 1);
    EXPECT_DOUBLE_EQ(forced.Percentage(), 40);
    EXPECT_FALSE(forced.IsActive());
    EXPECT_DOUBLE_EQ(forced.FadeFrom(), 1);
    EXPECT_DOUBLE_EQ(forced.FadeTo(), 0);
    EXPECT_EQ(forced.FadeDelayMs(), 1500);
    EXPECT_EQ(forced.FadeDurationMs(), 500);
}

class FrameAnimation : public ::testing::Test
{
protected:
    std::unique_ptr<AnimatedImage> Make(double width, const QString& waits, bool loop)
    {
        auto image = std::make_unique<AnimatedImage>();
        image->setWidth(width);
        image->Waits = waits;
        image->Loop = loop;
        // Connected before the test starts the animation, so the first step is recorded too. The
        // image is also the context object, which ends the connection with it; the tests drop the
        // image before the fixture and its list go.
        QObject::connect(image.get(), &AnimatedImage::TranslationChanged, image.get(),
                         [this, raw = image.get()] { translations << raw->Translation(); });
        return image;
    }
    QList<double> translations;
};

TEST_F(FrameAnimation, ALoopingStripReturnsToItsFirstFrame)
{
    auto image = Make(702, QStringLiteral("10,10,10"), true);
    // No scene loads the image here, so the test calls the handler itself to start the frames.
    image->AnimatedImage_Loaded();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return translations.size() >= 6; }));
    // Each step moves the strip left by one width: -702, then -1404. At this width the third step
    // returns to 0 and does not go on to -2106. More frames may have arrived by now, so the first
    // six are compared.
    EXPECT_EQ(translations.mid(0, 6), (QList<double>{-702, -1404, 0, -702, -1404, 0}));
    EXPECT_TRUE(image->IsLooping());
    image->Stop();
    EXPECT_FALSE(image->IsLooping());
}

TEST_F(FrameAnimation, AStripWithoutADelayForTheNextFrameEnds)
{
    auto image = Make(500, QStringLiteral("10,10,10"), true);
    image->AnimatedImage_Loaded();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !image->IsLooping(); }));
    // Three delays serve frames 0, 1 and 2. The third step goes on to frame 3 at -1500, which has
    // no delay of its own, so the animation ends there although Loop is true.
    EXPECT_EQ(translations, (QList<double>{-500, -1000, -1500}));
}

TEST_F(FrameAnimation, WithoutLoopTheFirstFrameShowsOnce)
{
    auto image = Make(702, QStringLiteral("10,10,10"), false);
    image->AnimatedImage_Loaded();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !image->IsLooping(); }));
    // The strip starts at 0 and never moves, so no change is signalled even though three delays
    // were given.
    EXPECT_TRUE(translations.isEmpty());
    EXPECT_DOUBLE_EQ(image->Translation(), 0);
}

TEST_F(FrameAnimation, PlayingTwiceRunsOneLoop)
{
    // Loaded and image-opened both start the animation: one loop only, or frames double up.
    auto image = Make(702, QStringLiteral("20,20,20"), true);
    image->AnimatedImage_Loaded();
    image->AnimatedImage_ImageOpened();
    image->Play();
    // Lets the frames run for 130 ms, which at 20 ms each is about six steps. The check below asks
    // for just two, so a slow machine still passes.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(130));
    image->Stop();
    ASSERT_GE(translations.size(), 2);
    for (int i = 1; i < translations.size(); ++i)
        EXPECT_NE(translations[i], translations[i - 1]) << "two loops showed the same frame twice";
    const QList<double> cycle{-702, -1404, 0};
    // Index 3 is compared with cycle[0] again, and so on. This also catches a second loop that
    // skips frames without repeating one.
    for (int i = 0; i < translations.size(); ++i)
        EXPECT_EQ(translations[i], cycle[i % 3]);
}

TEST(DownloadsIconAnimation, TheRunningDropFinishesBeforeTheArrowRests)
{
    DownloadsIcon icon;
    // beginCycle asks for one falling drop. No layout is connected, so the test reports the end of
    // each drop itself by calling CycleFinished.
    QSignalSpy cycles(&icon, &DownloadsIcon::beginCycle);
    icon.SetActive(true);
    EXPECT_TRUE(icon.Animating());
    EXPECT_EQ(cycles.size(), 1);
    icon.CycleFinished();
    EXPECT_EQ(cycles.size(), 2) << "active: the drops go on";
    icon.SetActive(false);
    EXPECT_TRUE(icon.Animating()) << "the running drop finishes";
    // Finishing while inactive starts no further drop, so the count stays at 2 and only now does
    // the animation stop.
    icon.CycleFinished();
    EXPECT_FALSE(icon.Animating());
    EXPECT_EQ(cycles.size(), 2);
}

TEST(ConvertersTest, DimmerAndInverse)
{
    // The text is the remaining brightness: (1 - 0.25) x 100 = 75, with a space before the sign.
    EXPECT_EQ(Common::DimmerOpacityConverter::Convert(0.25), QStringLiteral("75 %"));
    EXPECT_EQ(Common::DimmerOpacityConverter::Convert(0), QStringLiteral("100 %"));
    EXPECT_EQ(Common::DimmerOpacityConverter::Convert(1), QStringLiteral("0 %"));
    // Both directions are 1 - x, so converting there and back gives the first value again.
    EXPECT_DOUBLE_EQ(Common::InverseDoubleConverter::Convert(0.3), 0.7);
    EXPECT_DOUBLE_EQ(Common::InverseDoubleConverter::ConvertBack(0.7), 0.3);
}

class ListActions : public TilesTestBase
{
};

TEST_F(ListActions, TheProgressBarFollowsOnlyBooksInProgress)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // ResizeProgressBar is handed just the sender, so this small tree offers what it has to reach
    // from there: the two bars as named siblings, and the item as a property of the root.
    component.setData(R"(
        import QtQuick
        Item {
            property var item
            Item {
                objectName: "grid"
                Rectangle { objectName: "outerRect"; width: 200; height: 4 }
                Rectangle { objectName: "innerRect"; width: 1; height: 4 }
                Item { objectName: "sender" }
            }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* sender = root->findChild<QQuickItem*>(QStringLiteral("sender"));
    auto* inner = root->findChild<QQuickItem*>(QStringLiteral("innerRect"));
    struct Case
    {
        const char* name;
        int current, count;
        bool shelf;
        double width;
    };
    // Page 4 counted from 0 is the fifth of 10, so the bar takes half of the outer 200, which is
    // 100. In the other cases the width must stay at the 1 it was given; a completed book computed
    // the same way would come out at 200.
    const Case cases[] = {{"in progress", 4, 10, false, 100}, {"unread", 0, 0, false, 1}, {"completed", 9, 10, false, 1},
                          {"shelf", 0, 0, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bar is shared by the cases. Without this reset the 100 of the first case would
        // remain and the untouched ones would fail.
        inner->setWidth(1);
        std::unique_ptr<Mvvm::LibraryItemViewModel> tile(
            c.shelf ? Mvvm::LibraryItemViewModel::CreateFromShelf(AddShelf(library.Shelf, QStringLiteral("S")), nullptr, &library)
                    : Mvvm::LibraryItemViewModel::CreateFromBook(AddBook(library.Shelf, QStringLiteral("B"), c.current, c.count),
                                                                 nullptr, &library));
        // The tile lives for one pass of the loop, so the property is set anew each time before
        // the resize reads it.
        root->setProperty("item", QVariant::fromValue<QObject*>(tile.get()));
        Common::ListItemActions::ResizeProgressBar(sender);
        EXPECT_DOUBLE_EQ(inner->width(), c.width);
    }
}

} // namespace

namespace {

// Every layout loads and draws in a window.
TEST_F(Controls, EveryLayoutLoads)
{
    const char* layouts[] = {
        "PartialCircle { objectName: \"control\"; radius: 20; percentage: 60 }",
        "ProgressGauge { objectName: \"control\"; hideDelay: 1 }",
        "AnimatedImage { objectName: \"control\"; width: 100; height: 100; waits: \"50,50\"; loop: true }",
        "DownloadsIcon { objectName: \"control\"; active: true }",
        "CustomAppBarButton { objectName: \"control\"; width: 160; label: \"Mark read\"; icon: IconPaths.MarkRead }",
    };
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        // Asks for the common base class, which lets one loop serve controls of different types.
        auto* control = Make<QQuickItem>(QString::fromLatin1(layout));
        ASSERT_TRUE(control);
        // A window that is not yet exposed may have nothing to grab.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_FALSE(window->grabWindow().isNull());
    }
    auto* button = Make<CustomAppBarButton>(QStringLiteral(
        "CustomAppBarButton { objectName: \"control\"; width: 60; label: \"Mark read\"; icon: IconPaths.MarkRead }"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(Part("ButtonLabel")->isVisible()) << "narrow: the icon alone, with a tooltip";
    // The width changes after creation, so the label must follow a live resize and not just its
    // first size.
    button->setWidth(200);
    EXPECT_TRUE(Part("ButtonLabel")->isVisible());
}

} // namespace
