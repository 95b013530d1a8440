/*
 * Shows the release-notes popup and the warning dialog in a real window and works them with key
 * presses and mouse clicks. The fixture loads a small QML window holding both views, and the tests
 * open them through their shared C++ instances. Tests wait until a named item is visible before
 * sending input, then check the instance's state and await the task that ShowAsync() returned. As
 * the instances outlive a test, TearDown closes them before the engine is destroyed.
 */
#include "SettingsFixtures.h"
#include "Model/Notifications/FeedFixtures.h"

#include "Controls/ReleaseNotes.h"
#include "Controls/WarningDialog.h"
#include "Model/Notifications/ShownEntries.h"

#include "Common/QmlEngineSetup.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace SettingsTest;
using Controls::ReleaseNotes;
using Controls::WarningDialog;

namespace {

// The release-notes popup and the warning dialog in a window, as the main window holds them.
class NoticesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A static initialiser runs once per process. The Controls style has to be chosen before
        // the first QML that imports Controls is loaded, and later calls would have no effect.
        static const bool styled = [] {
            qputenv("QT_QUICK_CONTROLS_CONF", ":/qt/qml/Vellix/qtquickcontrols2.conf");
            QQuickStyle::setStyle(QStringLiteral("Universal"));
            return true;
        }();
        Q_UNUSED(styled);
        Common::Strings::LoadTranslations();
        engine = std::make_unique<QQmlApplicationEngine>();
        Common::QmlEngineSetup::Prepare(*engine);
        // The URL places the inline document inside the module's resource folder, so relative
        // names resolve as they would for a file there.
        engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellix
            ApplicationWindow {
                width: 1280; height: 800; visible: true
                color: Theme.background
                ReleaseNotesPopup {}
                WarningDialogView {}
            })", QUrl(QStringLiteral("qrc:/qt/qml/Vellix/NoticesTestWindow.qml")));
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        // The grab comes first, while the popup that failed is still open. The window is null when
        // SetUp stopped early.
        if (::testing::Test::HasFailure() && window)
            window->grabWindow().save(QDir::tempPath() + "/notices-failure.png");
        ReleaseNotes::Instance()->Cancel();
        WarningDialog::Instance()->Dismiss();
        engine.reset();
    }
    // Through a QQuickWindow pointer contentItem() is the root of the scene. Popups live in an
    // overlay below it, so they are searched as well.
    QQuickItem* Find(const QString& name) const { return FindIn(window->contentItem(), name); }
    // Depth first, returning the first visible match. A hidden item of the same name is passed
    // over, so a closed popup does not count as found.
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
    // Counts the item itself and everything below it, hidden items excluded. Unlike FindIn, it
    // needs a non-null item.
    int Count(QQuickItem* item, const QString& name) const
    {
        int n = item->objectName() == name && item->isVisible() ? 1 : 0;
        for (QQuickItem* child : item->childItems())
            n += Count(child, name);
        return n;
    }
    void Shoot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("VELLIX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Lets the opening animation end before the picture is taken; a run without the folder
        // variable skips the wait.
        QTest::qWait(800);
        window->grabWindow().save(folder + '/' + name + ".png");
    }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

TEST_F(NoticesWindow, ReleaseNotesPageWithKeysAndShowOneDotPerPage)
{
    Common::PendingNotification note;
    // Three pages, with a link, without one, and without a title, so the parts that may be empty
    // are drawn too.
    note.Content = {{"Reading view", "Pages now turn with a swipe, and a double tap zooms in.", {}, "https://example.org/news"},
                    {"Cloud", "Dropbox, Google Drive and OneDrive folders stay in sync.", {}, {}},
                    {{}, "Thank you for reading with Vellix.", {}, {}}};
    auto* notes = ReleaseNotes::Instance();
    auto closing = notes->ShowAsync(note);
    ASSERT_TRUE(VellixTest::SpinUntil([this] { return Find("NextButton") != nullptr; }));
    auto* root = window->contentItem();
    // Three pages give three dots: the current one is the focused item and the other two are
    // plain, hence 2 and 1.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return Count(root, "PagerItem") == 2 && Count(root, "PagerFocusedItem") == 1; }));
    Shoot("release-notes-1280");

    // Space goes from page 0 to 1 and Right from 1 to 2. On the last page Space has nowhere to go
    // and closes the popup.
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(notes->SelectedIndex(), 1);
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(notes->SelectedIndex(), 2);
    EXPECT_TRUE(notes->IsOpen());
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_FALSE(notes->IsOpen()) << "Space on the last page closes";
    // The task ends once the popup has closed. It can be moved but not copied, hence std::move.
    VellixTest::Await(std::move(closing));

    auto again = notes->ShowAsync(note);
    ASSERT_TRUE(VellixTest::SpinUntil([this] { return Find("NextButton") != nullptr; }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(notes->IsOpen()) << "Escape closes from any page";
    VellixTest::Await(std::move(again));
}

TEST_F(NoticesWindow, WarningShowsItsHtmlAsRichTextAndConfirms)
{
    Model::Notifications::ShownEntries::Clear(Model::Notifications::ShownEntries::WarningsKey);
    QString html = QStringLiteral("<p>Books in <strong>Dropbox</strong> folders may show no pages after the last "
                                  "update of the service. Sign in again from the cloud accounts of the settings.</p>"
                                  "<p>A fix is on its way. <a href=\"https://example.org/status\">Status page</a></p>");
    // Twelve more paragraphs make the text higher than the view, so the height limit is really put
    // to the test.
    for (int i = 0; i < 12; ++i)
        html += QStringLiteral("<p>More details %1 about what happened and what to do meanwhile.</p>").arg(i);
    const auto warning = Model::Notifications::Warning::CreateFromJson(
        VellixTest::WarningEntry(QUuid::createUuid(), html), "en");
    auto shown = WarningDialog::Instance()->ShowAsync(warning);
    ASSERT_TRUE(VellixTest::SpinUntil([this] { return Find("ConfirmButton") != nullptr; }));
    QQuickItem* message = Find("HtmlMessage");
    ASSERT_TRUE(message);
    EXPECT_GT(message->height(), 400) << "the body is taller than the view";
    // Two levels up from the message is the item that shows part of it; that one must respect the
    // limit, with one pixel allowed for rounding.
    EXPECT_LE(message->parentItem()->parentItem()->height(), WarningDialog::MessageHeightLimit + 1);
    Shoot("warning-1280");

    QQuickItem* confirm = Find("ConfirmButton");
    // mouseClick() takes window coordinates, so the button's centre is mapped from its own.
    const QPointF centre = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    VellixTest::Await(std::move(shown));
    EXPECT_TRUE(warning.Displayed());
}

} // namespace
