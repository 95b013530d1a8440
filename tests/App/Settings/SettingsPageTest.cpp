/*
 * Drives the settings page in a QML window with mouse and key events, then checks the record, the
 * service calls and the visible items. SetUp plugs in the service doubles and a fixed change log,
 * loads the page through a small inline window and navigates to it. The tests then find items by
 * object name and wait for the view model to be idle before they compare. A separate test starts
 * this same executable again under xvfb-run, so that the window tests also run on the xcb
 * platform.
 */
#include "SettingsFixtures.h"

#include "Controls/SettingsPage.h"

#include "Common/QmlEngineSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

// A statically linked QML plugin has to be imported by name, otherwise "import Vellix" in the
// window below cannot find its types.
Q_IMPORT_QML_PLUGIN(VellixPlugin)

using namespace SettingsTest;
using Controls::SettingsPage;

namespace {

// The settings page alone in a window, over doubles of what it acts on.
class SettingsPageWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Common::Strings::LoadTranslations();
        services = std::make_shared<FakeSettingsServices>();
        // Gives the page the values of a first start, which the first test relies on for its
        // expected switches and colour index.
        services->record->SetDefaults();
        // One account signed in and the others not, so both states of the cloud buttons can be
        // seen.
        services->dropbox->LoggedIn = true;
        // Both hooks must be in place before loadData creates the page. This one captures the
        // fixture, so TearDown removes it again.
        SettingsPage::SetServicesFactory([this] { return services; });
        // Holds two releases, the number of entries the about tab test waits for.
        SettingsPage::SetAboutDownloader([](QUrl) -> QCoro::Task<QByteArray> {
            co_return QByteArray(R"({"release":[{"version":"3.2","notes":"Faster shelves.\nA new settings page."},)"
                                 R"({"version":"3.1","notes":"Reading status follows you between devices."}]})");
        });
        // A static initialiser runs once per process. Qt Quick Controls wants its style chosen
        // before the first QML that imports the controls is loaded, so this comes ahead of the
        // engine.
        static const bool styled = [] {
            // As the application starts: the Universal style, dark, from the module's file.
            qputenv("QT_QUICK_CONTROLS_CONF", ":/qt/qml/Vellix/qtquickcontrols2.conf");
            QQuickStyle::setStyle(QStringLiteral("Universal"));
            return true;
        }();
        Q_UNUSED(styled);
        engine = std::make_unique<QQmlApplicationEngine>();
        Common::QmlEngineSetup::Prepare(*engine);
        engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellix
            ApplicationWindow {
                width: 1280; height: 800; visible: true
                color: Theme.background
                Settings { objectName: "Page"; anchors.fill: parent }
            })", QUrl(QStringLiteral("qrc:/qt/qml/Vellix/SettingsPageTestWindow.qml")));
        // An empty list of root objects does not say what went wrong, so the page is loaded a
        // second time by itself to put its QML errors into the test report.
        if (engine->rootObjects().isEmpty()) {
            QQmlComponent probe(engine.get(), QUrl("qrc:/qt/qml/Vellix/Controls/Settings.qml"));
            for (const auto& e : probe.errors())
                ADD_FAILURE() << e.toString().toStdString();
        }
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        ASSERT_TRUE(window);
        // Clicks and screenshots need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        page = window->findChild<SettingsPage*>();
        ASSERT_TRUE(page);
        // What the frame does on arrival.
        page->OnNavigatedTo({QStringLiteral("Settings"), {}, Controls::NavigationMode::New});
    }
    // The picture is taken first, while the window still exists. The engine goes before the hooks
    // are cleared, and with it the window and the page.
    void TearDown() override
    {
        // SetUp may have failed before there was a window.
        if (::testing::Test::HasFailure() && window)
            window->grabWindow().save(QDir::tempPath() + "/settings-page-failure.png");
        CloseAllDialogs();
        engine.reset();
        SettingsPage::SetServicesFactory({});
        SettingsPage::SetAboutDownloader({});
    }

    // Through the visual tree (Repeaters and scroll views parent their items visually only);
    // the first item of that name, visible ones first.
    QQuickItem* Find(const char* name) const
    {
        // Returned only if no visible match exists, so a test can assert that an item is there but
        // not visible. Null means that no item has the name.
        QQuickItem* hidden = nullptr;
        QQuickItem* found = FindIn(window->contentItem(), QString::fromLatin1(name), hidden);
        return found ? found : hidden;
    }
    // Searches depth first and stops at the first visible match. A hidden match is remembered
    // once, and the search goes on through its children and the items after it.
    static QQuickItem* FindIn(QQuickItem* item, const QString& name, QQuickItem*& hidden)
    {
        if (item->objectName() == name) {
            if (item->isVisible())
                return item;
            if (!hidden)
                hidden = item;
        }
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = FindIn(child, name, hidden))
                return found;
        return nullptr;
    }
    // A failed assertion leaves only this helper, not the calling test, but it is still recorded
    // as a failure. The centre is mapped to the scene because mouseClick expects window
    // coordinates.
    void Click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isVisible());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Saves and side effects run as tasks, so a test waits here before it reads the record of
    // calls. False means the page was still busy when the wait ended.
    bool Idle() const
    {
        return VellixTest::SpinUntil([this] { return !page->General()->IsBusy(); });
    }
    // Does nothing unless the environment names a folder, so ordinary runs skip the 400 ms pause
    // that lets the picture settle.
    void Shoot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("VELLIX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(400);
        window->grabWindow().save(folder + '/' + name + ".png");
    }

    std::shared_ptr<FakeSettingsServices> services;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Both pointers refer to objects owned by the engine and are invalid once it is reset.
    QQuickWindow* window = nullptr;
    SettingsPage* page = nullptr;
};

TEST_F(SettingsPageWindow, SwitchesShowTheirSettingsAndATapSavesAndActs)
{
    QQuickItem* autoCrop = Find("AutoCropSwitch");
    ASSERT_TRUE(autoCrop);
    EXPECT_FALSE(autoCrop->property("value").toBool());
    EXPECT_TRUE(Find("SmartModeSwitch")->property("value").toBool());
    EXPECT_TRUE(Find("SmartModeExplanation")->isVisible());
    EXPECT_GE(autoCrop->height(), 44);
    EXPECT_EQ(Find("BackgroundColorComboBox")->property("currentIndex").toInt(), 1);
    Shoot("settings-general-1280");

    Click(autoCrop);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(services->record->AutoCropPages, true);
    // The exact list also proves the order: the setting is saved before the page cache is cleared.
    EXPECT_EQ(services->calls, QStringList({"Save", "ClearPageCache"}));
    EXPECT_TRUE(autoCrop->property("value").toBool());

    // Space on the focused row turns it back.
    autoCrop->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(services->record->AutoCropPages, false);

    Click(Find("SmartModeSwitch"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(services->record->SmartMode, false);
    // Waits, since the explanation need not disappear in the same moment as the view model becomes
    // idle.
    EXPECT_TRUE(VellixTest::SpinUntil([this] { return !Find("SmartModeExplanation")->isVisible(); }));
}

TEST_F(SettingsPageWindow, CloudButtonsFollowTheStoredSignIns)
{
    QQuickItem* dropbox = Find("ClearDropboxBtn");
    QQuickItem* oneDrive = Find("ClearOneDriveBtn");
    ASSERT_TRUE(dropbox && oneDrive);
    EXPECT_TRUE(dropbox->isEnabled());
    EXPECT_FALSE(oneDrive->isEnabled());
    if (auto* flickable = Find("SettingsGeneralContent")->property("contentItem").value<QQuickItem*>()) {
        // Content height minus visible height is the furthest scroll position: 1500 of content in
        // a view of 700 gives 800. The scrolling only serves the screenshot.
        flickable->setProperty("contentY", flickable->property("contentHeight").toReal() - flickable->height());
        Shoot("settings-general-bottom-1280");
    }
    EXPECT_EQ(dropbox->property("text").toString(), Common::Strings::Get("Settings_ClearDropboxButton"));
    // Signed-out accounts share one label, so the text with Dropbox in its key is expected on the
    // OneDrive button as well.
    EXPECT_EQ(oneDrive->property("text").toString(), Common::Strings::Get("Settings_AlreadyClearDropboxButton"));
    // Calls the handler directly instead of clicking, so the button's scroll position does not
    // matter.
    page->General()->ClearDropboxCredentials_Click();
    ASSERT_TRUE(Answer("ok"));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(dropbox->isEnabled());
    EXPECT_EQ(dropbox->property("text").toString(), Common::Strings::Get("Settings_AlreadyClearDropboxButton"));
}

TEST_F(SettingsPageWindow, TabsShowTilesShortcutsAndAboutWithTheChangeLog)
{
    Click(Find("TilesTab"));
    QQuickItem* liveTile = Find("LiveTileSwitch");
    // Click insists on a visible item, so the tab must have been shown first.
    ASSERT_TRUE(VellixTest::SpinUntil([liveTile] { return liveTile->isVisible(); }));
    EXPECT_FALSE(Find("MustEnableLiveTile")->isVisible());
    Shoot("settings-tiles-1280");
    Click(liveTile);
    ASSERT_TRUE(Idle());
    // The record stores the opposite of the switch: one tap turns the tile off and sets this to
    // true.
    EXPECT_TRUE(services->record->DisableLiveTile);
    EXPECT_EQ(services->calls, QStringList({"Save", "UpdateAppTile"}));

    Click(Find("ShortcutsTab"));
    ASSERT_TRUE(VellixTest::SpinUntil([this] { return Find("SettingsShortcutsContent")->isVisible(); }));
    Shoot("settings-shortcuts-1280");

    Click(Find("AboutTab"));
    ASSERT_TRUE(VellixTest::SpinUntil([this] { return Find("VellixVersion")->isVisible(); }));
    EXPECT_EQ(Find("VellixVersion")->property("text").toString(), page->About()->VellixVersion());
    // The change log arrives through an asynchronous download, hence the wait for its two entries.
    ASSERT_TRUE(VellixTest::SpinUntil([this] { return page->About()->ChangeLog().size() == 2; }));
    EXPECT_FALSE(Find("ChangeLogStatus")->isVisible());
    Shoot("settings-about-1280");

    // At the narrow width the tabs must still be visible, which Click asserts; the rest is for the
    // screenshots.
    window->setWidth(480);
    Click(Find("GeneralTab"));
    QTest::qWait(100);
    Shoot("settings-general-480");
    Click(Find("AboutTab"));
    Shoot("settings-about-480");
}

} // namespace

namespace {

// The settings page's road once more in a real X window (xcb under Xvfb), as a user runs it.
TEST(SettingsPageUnderX, TheWindowTestsPassOnTheXcbPlatform)
{
    // The child process gets this variable, so a run already inside Xvfb does not start another
    // one.
    if (qEnvironmentVariableIsSet("VELLIX_UNDER_XVFB"))
        GTEST_SKIP() << "already under Xvfb";
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELLIX_UNDER_XVFB"), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    // Joins both streams, so a failure message below carries the child's complete output.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // With -a, xvfb-run looks for a free display number, so parallel runs do not collide. The
    // filter names the window suites and thereby leaves this test out of the child run.
    run.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                        QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=SettingsPageWindow.*:NoticesWindow.*")});
    ASSERT_TRUE(run.waitForStarted(10000));
    // The limit is 100 seconds; a child that hangs fails the test instead of blocking it.
    ASSERT_TRUE(run.waitForFinished(100000)) << "the window tests did not end";
    const QString output = QString::fromUtf8(run.readAll());
    // The exit code covers failed tests and crashes, and the text below shows that the run reached
    // its final summary.
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << output.toStdString();
}

} // namespace
