/*
 * Checks the small helpers of the user interface one by one: remembered scroll offsets, window
 * chrome, background offset, awaited animations, image decoding and the recorded reading context.
 * Several of them keep their state in statics or a singleton, which outlives a test, so tests put
 * that state into a known condition before relying on it. Helpers that return tasks are run to
 * their end with VellixTest::Await, and the others are called directly.
 */
#include "Common/AnimationHelper.h"
#include "Common/ImageSourceHelper.h"
#include "Common/KidsCornerHelper.h"
#include "Common/ReadingContext.h"
#include "Common/ScrollMemorizer.h"
#include "Common/TitleBarBehavior.h"
#include "Common/WindowManager.h"
#include "Framework/Utils/Exceptions.h"
#include "Model/Settings.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::App::Common;
using Quillbeck::Framework::Utils::ArgumentException;

namespace {

TEST(ScrollMemorizer, OneOffsetPerShelf)
{
    // The offsets are static, so whatever an earlier test stored has to go first.
    ScrollMemorizer::Clear();
    const QUuid shelf = QUuid::createUuid();
    EXPECT_FALSE(ScrollMemorizer::GetScrollOffset(shelf).has_value());
    ScrollMemorizer::MemorizeScrollOffset({shelf, 120});
    ScrollMemorizer::MemorizeScrollOffset({QUuid::createUuid(), 5});
    // A second entry for the same shelf replaces the first: 340 is read back, not 120, and the
    // other shelf's 5 does not interfere.
    ScrollMemorizer::MemorizeScrollOffset({shelf, 340});
    ASSERT_TRUE(ScrollMemorizer::GetScrollOffset(shelf).has_value());
    EXPECT_EQ(ScrollMemorizer::GetScrollOffset(shelf)->Offset, 340);
    // The stored offset is 340 and the one passed is 0, so the entry is removed by its shelf
    // alone.
    ScrollMemorizer::ClearScrollOffset({shelf, 0});
    EXPECT_FALSE(ScrollMemorizer::GetScrollOffset(shelf).has_value());
}

TEST(KidsCorner, NeverOnLinuxAndNamedInTheUsersLanguage)
{
    EXPECT_FALSE(KidsCornerHelper::IsRunningInKidsCorner());
    KidsCornerHelper::SetKidsCorner();
    KidsCornerHelper::SetKidsCorner();
    EXPECT_FALSE(KidsCornerHelper::HasChangedKidsCornerMode());
    // A regional tag finds the label of its language, fr-CA the French one and de-DE the German
    // one, while ko gets the English text.
    EXPECT_EQ(KidsCornerHelper::GetKidsCornerLabel(QStringLiteral("fr-CA")), QStringLiteral("Monde des enfants"));
    EXPECT_EQ(KidsCornerHelper::GetKidsCornerLabel(QStringLiteral("ko")), QStringLiteral("Kid's Corner"));
    EXPECT_EQ(KidsCornerHelper::GetKidsCornerLabel(QStringLiteral("de-DE")), QStringLiteral("Kinderecke"));
}

TEST(WindowChrome, DesktopAnswers)
{
    const ApplicationBounds bounds = WindowManager::GetApplicationBounds();
    EXPECT_FALSE(bounds.ContentOverlappedByOs);
    EXPECT_EQ(bounds.PageMarginToApply, QMarginsF());
    EXPECT_FALSE(WindowManager::IsTabletMode());

    WindowManager::SetBlackTitleBar();
    EXPECT_EQ(WindowManager::CurrentTitleBarColors().Background, QColor(Qt::black));
    // fromRgba reads the number as ARGB: white with an alpha of 0x11, that is 17 of 255.
    EXPECT_EQ(WindowManager::CurrentTitleBarColors().InactiveForeground, QColor::fromRgba(0x11FFFFFF));
    WindowManager::SetRedTitleBar();
    EXPECT_EQ(WindowManager::CurrentTitleBarColors().Background, WindowManager::AccentColor());

    TitleBarBehavior behavior;
    QObject notAnItem;
    // Caught by hand rather than with EXPECT_THROW because the message is checked too; FAIL covers
    // the case where nothing is thrown.
    try {
        behavior.Attach(&notAnItem);
        FAIL() << "no failure";
    } catch (const ArgumentException& error) {
        EXPECT_STREQ(error.what(), "TitleBarBehavior can be attached only to UIElement");
    }
    QQuickItem item;
    EXPECT_NO_THROW(behavior.Attach(&item));
    behavior.SetIsChromeless(true);
    EXPECT_TRUE(WindowManager::ExtendViewIntoTitleBar());
    // Switching back is checked as well, and it leaves the shared window state at false.
    behavior.SetIsChromeless(false);
    EXPECT_FALSE(WindowManager::ExtendViewIntoTitleBar());
}

TEST(BackgroundBehavior, QuarterOfTheScaledHeightUpwards)
{
    // The height scaled to the width is 1500 * 800 / 1000 = 1200; a quarter of it is 300, negative
    // because the image moves up.
    EXPECT_EQ(BackgroundBehavior::CalculateOffset(1000, 1500, 800), -300);
    // A zero width would be the divisor of the scale, so the answer is 0 instead.
    EXPECT_EQ(BackgroundBehavior::CalculateOffset(0, 1500, 800), 0);
    EXPECT_EQ(BackgroundBehavior::CalculateOffset(1000, 0, 800), 0);
    // Ties go to even: 2.5 -> 2, 3.5 -> 4.
    EXPECT_EQ(BackgroundBehavior::CalculateOffset(100, 10, 100), -2);
    EXPECT_EQ(BackgroundBehavior::CalculateOffset(100, 14, 100), -4);

    BackgroundBehavior behavior;
    QQuickItem image;
    behavior.Attach(&image);
    EXPECT_DOUBLE_EQ(behavior.Duration(), 1.5);
    // Attaching makes the image fully transparent.
    EXPECT_EQ(image.opacity(), 0);
    behavior.SetDuration(3);
    // Attaching again must not put the default of 1.5 back over a duration that was set.
    behavior.Attach(&image);
    EXPECT_DOUBLE_EQ(behavior.Duration(), 3);
}

TEST(AnimationHelper, AwaitsTheEndOfTheAnimation)
{
    QObject target;
    // A dynamic property, which exists only once it is set; the animation below writes to it by
    // name.
    target.setProperty("level", 0.0);
    QPropertyAnimation animation(&target, "level");
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(80);
    QElapsedTimer clock;
    clock.start();
    VellixTest::Await(AnimationHelper::BeginAsync(&animation));
    // The bound is 10 ms below the 80 ms duration to leave room for timer granularity.
    EXPECT_GE(clock.elapsed(), 70);
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(target.property("level").toDouble(), 1.0);

    // Something that is no animation completes at once.
    QObject nothing;
    VellixTest::Await(AnimationHelper::BeginAsync(&nothing));

    // A width of 250 passes unchanged, 1200 is cut to 400, and one that is not a number gives way
    // to the second argument.
    EXPECT_EQ(WebViewExtensions::ResizeToContent(250, 100), 250);
    EXPECT_EQ(WebViewExtensions::ResizeToContent(1200, 100), 400);
    EXPECT_EQ(WebViewExtensions::ResizeToContent(std::nan(""), 100), 100);
}

TEST(ImageSourceHelper, DecodesFromTheStartAndNeverFails)
{
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::red);
    QByteArray png;
    QBuffer writer(&png);
    writer.open(QIODevice::WriteOnly);
    page.save(&writer, "PNG");

    auto content = std::make_shared<QBuffer>();
    // setData has to come before open, since QBuffer ignores it on an open buffer.
    content->setData(png);
    content->open(QIODevice::ReadOnly);
    content->seek(png.size()); // a stream read before: rewound first
    const QImage image = VellixTest::Await(ImageSourceHelper::GetBitmapImageFromPage(content));
    EXPECT_EQ(image.size(), QSize(40, 30));

    // Undecodable bytes give a null image rather than an exception, so a caller has to test
    // isNull.
    const QImage broken = VellixTest::Await(ImageSourceHelper::GetBitmapImageFromBytes(QByteArray("not an image")));
    EXPECT_TRUE(broken.isNull());

    const QUrl url = PageImageProvider::Publish(image);
    PageImageProvider provider;
    QSize size;
    // The path of the URL starts with a slash, and mid(1) strips it to leave the id the provider
    // looks up. The empty QSize asks for no scaling.
    EXPECT_EQ(provider.requestImage(url.path().mid(1), &size, QSize()).size(), QSize(40, 30));
    PageImageProvider::Release(url);
    EXPECT_TRUE(provider.requestImage(url.path().mid(1), &size, QSize()).isNull());
}

TEST(ReadingContext, AnIsolatedBookIsNotRememberedForTheNextStart)
{
    auto& settings = Quillbeck::Vellix::Model::Settings::Instance();
    // Set to Shelf beforehand so that a wrongly recorded book would show as a change.
    settings.Context = Quillbeck::Vellix::Model::AppContext::Shelf;
    const QUuid shelf = QUuid::createUuid();
    settings.ShelfId = shelf;

    auto isolated = Quillbeck::Vellix::Model::Book::CreateIsolatedFromFile(QStringLiteral("/tmp/outside.cbz"));
    // With an id of its own, the book cannot be turned down merely for having a null one.
    isolated->Id = QUuid::createUuid();
    EXPECT_FALSE(ReadingContext::RecordReadContext(*isolated));
    EXPECT_EQ(settings.Context, Quillbeck::Vellix::Model::AppContext::Shelf);
    EXPECT_EQ(settings.ShelfId, shelf);

    Quillbeck::Vellix::Model::Book inLibrary(QStringLiteral("/books/a.cbz"), QStringLiteral("a"));
    inLibrary.Id = QUuid::createUuid();
    EXPECT_TRUE(ReadingContext::RecordReadContext(inLibrary));
    EXPECT_EQ(settings.Context, Quillbeck::Vellix::Model::AppContext::Read);
    EXPECT_EQ(settings.BookId, inLibrary.Id);
    // Recording the same book again returns false, so the result does not simply say whether the
    // book belongs to the library.
    EXPECT_FALSE(ReadingContext::RecordReadContext(inLibrary));
}

} // namespace
