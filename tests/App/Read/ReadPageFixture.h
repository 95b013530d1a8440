/*
 * Runs the whole application in a test: the shell, the QML engine with its main window, and a
 * reading page that works through the services of ReadFixture. AddBook enters a book in the
 * shell's table; LaunchBook starts the application with that book's id, which ShellServices
 * resolves, and waits for the first page on screen. Flags, neighbours and settings should be in
 * place before the launch. The other helpers find items by object name in the live scene and send
 * them mouse or touch events, and TurnSettles waits until view model, list and recorded saves
 * agree on a page.
 */
#pragma once
#include "App.h"
#include "AppCode.h"
#include "Common/AppServices.h"
#include "Common/DialogService.h"
#include "Common/QmlEngineSetup.h"
#include "Common/NavigationParameters.h"
#include "Common/WindowManager.h"
#include "Controls/Frame.h"
#include "Controls/MainPage.h"
#include "Controls/Read.h"
#include "ReadFixture.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace ReadTest {

// The shell's model: the books the launch names.
class ShellServices : public App::Common::AppServices
{
public:
    QHash<QUuid, BookPtr> books;
    // An unknown id gives an invalid variant, which is how a launch for a book that is not there
    // is played.
    QVariant FindBook(const QUuid& id) override
    {
        return books.contains(id) ? QVariant::fromValue(books.value(id)) : QVariant();
    }
    std::optional<bool> AutoRefreshLibrary() override { return false; }
    // The test's settings stand; no file replaces them.
    QCoro::Task<void> LoadSettings() override { co_return; }
};

// The application with its window, on fresh settings, reading through FakeServices.
class ReadPageFixture : public ReadFixture
{
protected:
    void SetUp() override
    {
        // First, because it creates the `services` installed on the next line and resets the
        // settings changed below.
        ReadFixture::SetUp();
        App::Mvvm::ReadServices::SetCurrent(services);
        // Tests wait in multiples of this value, such as 3 * 150 = 450 ms, to be sure that a
        // pending single tap has had its turn.
        App::Controls::Read::DoubleTapDelayMs = 150;
        Model::Settings::Instance().FitMode = Model::FitMode::FitBoth;
        shell = std::make_shared<ShellServices>();
        app = std::make_unique<App::App>(shell);
        engine = std::make_unique<QQmlApplicationEngine>();
        App::Common::QmlEngineSetup::Prepare(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Main.qml")));
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        app->AttachWindow(window);
    }
    void TearDown() override
    {
        // The picture is taken before the engine is reset, since the window goes with the engine's
        // root objects.
        if (HasFailure() && window) {
            const QString file = QDir::tempPath() + QStringLiteral("/vellix-read-failure-")
                + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                + QStringLiteral(".png");
            window->grabWindow().save(file);
            std::cerr << "window saved as " << file.toStdString() << std::endl;
        }
        auto* dialogs = App::Common::DialogService::Instance();
        // The dialog service outlives the test, so whatever is open, or comes up after a
        // dismissal, is closed before the next one starts.
        while (dialogs->IsOpen())
            dialogs->Dismiss();
        // The QML objects go first, while the application they work with still exists. Item and
        // page pointers taken earlier are invalid from here on.
        engine.reset();
        app.reset();
        App::Common::WindowManager::SetWindow(nullptr);
        App::Mvvm::ReadServices::SetCurrent(nullptr);
        ReadFixture::TearDown();
    }

    BookPtr AddBook(const QString& path, Model::BookType type = Model::BookType::Cbz)
    {
        BookPtr book = MakeBook(path, type);
        shell->books.insert(book->Id, book);
        return book;
    }

    // Launches with "book-<id>" and waits for the first page on screen.
    App::Controls::Read* LaunchBook(const BookPtr& book, bool expectPages = true)
    {
        // Without a book the id is a fresh random one, which the shell's table cannot contain.
        const QString argument = QStringLiteral("book-") + (book ? book->Id : QUuid::createUuid()).toString(QUuid::WithoutBraces);
        VellixTest::Await(app->OnLaunched({argument, App::Common::ApplicationExecutionState::NotRunning}));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // For launches that should fail or ask first: it returns at once, and the caller waits for
        // the dialog itself.
        if (!expectPages)
            return nullptr;
        EXPECT_TRUE(VellixTest::SpinUntil([this] { return Page() && Page()->ViewModel()->PageCount() > 0; }));
        App::Controls::Read* page = Page();
        if (!page)
            return nullptr;
        // The page brings its own view model. That is why the wait below asks the page and does
        // not use Settle, which looks at `vm`.
        vm.reset();
        EXPECT_TRUE(VellixTest::SpinUntil([page] {
            return !page->ViewModel()->IsLoading() && !page->ViewModel()->IsPreloadingAnything();
        }));
        EXPECT_TRUE(VellixTest::SpinUntil([this] { return ShownImage() != nullptr; })) << "no page image on screen";
        return page;
    }

    App::Controls::Frame* Frame() const
    {
        auto* main = app->Code()->GetMainPage();
        return main ? main->ContentFrame() : nullptr;
    }
    App::Controls::Read* Page() const
    {
        return Frame() ? qobject_cast<App::Controls::Read*>(Frame()->Content()) : nullptr;
    }

    // Depth first, returning the first visible match. A null item gives null, so lookups can be
    // chained without checks in between.
    static QQuickItem* FindIn(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = FindIn(child, name))
                return found;
        return nullptr;
    }
    QQuickItem* Find(const QString& name) const { return FindIn(window->contentItem(), name); }

    // The ready page image of the current screen.
    QQuickItem* ShownImage() const
    {
        QQuickItem* flip = Find(QStringLiteral("FlipView1"));
        auto* current = flip ? flip->property("currentItem").value<QQuickItem*>() : nullptr;
        QQuickItem* image = FindIn(current, QStringLiteral("PageImage"));
        // Status 1 is Image.Ready in Qt Quick; an image still loading or in error counts as not
        // shown.
        return image && image->property("status").toInt() == 1 ? image : nullptr;
    }

    // -2 tells a missing list apart from the -1 that Qt's item views use for no current item.
    int CurrentIndex() const
    {
        QQuickItem* flip = Find(QStringLiteral("FlipView1"));
        return flip ? flip->property("currentIndex").toInt() : -2;
    }

    // Waits for the view model, the preloading, the list and the newest save together, since they
    // do not finish at one moment. It needs a reading page on screen, and it is true at once if
    // that page was already reached and saved.
    bool TurnSettles(int page)
    {
        App::Controls::Read* read = Page();
        return VellixTest::SpinUntil([=, this] {
            return read->ViewModel()->CurrentPage() == page && !read->ViewModel()->IsPreloadingAnything()
                && CurrentIndex() == read->ViewModel()->DisplayingIndex() && !services->savedPages.empty()
                && services->savedPages.back() == page;
        });
    }

    void Tap(double fractionX, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPoint at(int(window->width() * fractionX), window->height() / 2);
        QTest::mouseClick(window, button, Qt::NoModifier, at);
    }

    // A click in the middle of a named item.
    void Click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, button, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Lets timers and animations run for a while, whatever happens meanwhile.
    static void Wait(int ms) { VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(ms)); }

    // A finger (the mouse) pressed at one point and dragged by (dx, dy) in small steps.
    static QPointingDevice* Finger()
    {
        // One touch device serves the whole process; registering another for each gesture would
        // pile them up.
        static QPointingDevice* finger = QTest::createTouchDevice();
        return finger;
    }
    void Lift(QPoint at) { QTest::touchEvent(window, Finger()).release(0, at, window); }
    // Twelve moves 16 ms apart make about 200 ms of dragging. Multiplying before dividing keeps
    // rounding from adding up: (-300, 0) moves by -25, -50 and so on to -300. Without `release`
    // the finger stays down, and the caller must end the gesture with Lift.
    void Drag(QPoint from, QPoint by, bool release = true)
    {
        QPointingDevice* finger = Finger();
        QTest::touchEvent(window, finger).press(0, from, window);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(16);
            QTest::touchEvent(window, finger).move(0, from + by * i / steps, window);
        }
        if (release) {
            QTest::qWait(16);
            QTest::touchEvent(window, finger).release(0, from + by, window);
        }
    }

    // Any item by name, shown or not (menu items live outside the page).
    QQuickItem* Any(const QString& name) const
    {
        for (QQuickItem* item : window->findChildren<QQuickItem*>())
            if (item->objectName() == name)
                return item;
        return nullptr;
    }

    // Null when the list has not created that screen, or when there is no list.
    QQuickItem* Screen(int index) const
    {
        QQuickItem* flip = Find(QStringLiteral("FlipView1"));
        QQuickItem* item = nullptr;
        if (flip)
            QMetaObject::invokeMethod(flip, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }
    QQuickItem* Scroller(int index) const { return FindIn(Screen(index), QStringLiteral("ContentScroller")); }
    QQuickItem* CurrentScroller() const
    {
        QQuickItem* flip = Find(QStringLiteral("FlipView1"));
        return FindIn(flip ? flip->property("currentItem").value<QQuickItem*>() : nullptr,
                      QStringLiteral("ContentScroller"));
    }

    QString FocusName() const
    {
        QQuickItem* item = window->activeFocusItem();
        return item ? item->objectName() : QStringLiteral("(none)");
    }

    std::shared_ptr<ShellServices> shell;
    std::unique_ptr<App::App> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

} // namespace ReadTest
