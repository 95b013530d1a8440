// The downloads flyout drawn offscreen over a list of three downloads: one row each, the
// status texts, the cancel button only on running rows, and a tap that opens a finished book.
#include "Common/DialogService.h"
#include "Common/QmlEngineSetup.h"
#include "Common/Strings.h"
#include "Model/Book.h"
#include "Mvvm/DownloadItemViewModel.h"
#include "Mvvm/DownloadListViewModel.h"
#include "common/TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace Quillbeck::Vellix;
using App::Mvvm::DownloadListViewModel;
using Model::Storage::DownloadingBook;

// Items of the visual tree by name (list delegates have no QObject parent to search).
QList<QQuickItem*> Named(QQuickItem* root, const QString& name)
{
    // Searches depth first, with the root itself included, and returns an empty list when nothing
    // matches.
    QList<QQuickItem*> found;
    if (root->objectName() == name)
        found << root;
    for (auto* child : root->childItems())
        found << Named(child, name);
    return found;
}

Model::BookPtr Remote(const QString& name, Model::FolderType type)
{
    // The first argument is only a made-up path, distinct for each name; no file is needed.
    auto book = std::make_shared<Model::Book>(QStringLiteral("id-") + name, name);
    book->IsRemote = true;
    book->FolderType = type;
    // Set on every book made here, the finished one included, so this flag alone does not decide
    // which rows offer a cancel button.
    book->IsDownloading = true;
    return book;
}

TEST(DownloadsFlyout, ShowsOneRowPerDownloadWithItsStateAndOpensAFinishedBook)
{
    // Has to come before the texts are used, as the expected status texts are looked up with
    // Strings::Get too.
    App::Common::Strings::LoadTranslations();
    auto saga = Remote(QStringLiteral("Saga Vol 1"), Model::FolderType::OneDrive);
    auto pages = Remote(QStringLiteral("Sketches"), Model::FolderType::Dropbox);
    auto done = Remote(QStringLiteral("Finished Tale"), Model::FolderType::GoogleDrive);
    // The progress sets the cases apart: 42 is still running, 75 is turned into a failure below,
    // and 100 is complete.
    QList<DownloadingBook> downloads{{QUuid::createUuid(), saga, 42}, {QUuid::createUuid(), pages, 75},
                                     {QUuid::createUuid(), done, 100}};
    // The loader captures the list by value and returns it from a coroutine, so the view model
    // loads through its usual path without a real download.
    DownloadListViewModel list([downloads]() -> QCoro::Task<QList<DownloadingBook>> { co_return downloads; });
    Model::BookPtr opened;
    list.OpenBook = [&opened](Model::BookPtr book) { opened = book; };
    VellixTest::Await(list.LoadList());
    // Rows keep the order of the list, so this is "Sketches".
    list.Rows()[1]->SetDownloadError(true);

    // Declared after the view model on purpose: locals are destroyed in reverse, so the window and
    // engine go before the object their bindings point to.
    QQmlEngine engine;
    App::Common::QmlEngineSetup::Prepare(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Vellix
        Window {
            property var list
            width: 480; height: 360; visible: true; color: Theme.background
            DownloadsFlyout { objectName: "flyout"; anchors.fill: parent; viewModel: list }
        })", QUrl());
    // Initial properties are set before the bindings are first evaluated, so viewModel sees the
    // list from the start. The cast to QObject* lets QML use it as an object.
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{QStringLiteral("list"), QVariant::fromValue<QObject*>(&list)}}));
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Exposure does not mean the delegates exist yet, so the event loop runs until all three rows
    // are in the tree.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Named(window->contentItem(), QStringLiteral("DownloadRow")).size() == 3; }));

    QStringList statuses;
    int cancelButtons = 0;
    for (auto* row : Named(window->contentItem(), QStringLiteral("DownloadRow"))) {
        statuses << Named(row, QStringLiteral("StatusText")).value(0)->property("text").toString();
        // A hidden button can still be in the tree, so visibility is counted and not presence. The
        // running row adds 1, the failed and the finished ones 0.
        cancelButtons += Named(row, QStringLiteral("CancelDownloadButton")).value(0)->isVisible() ? 1 : 0;
    }
    EXPECT_TRUE(statuses.contains(App::Common::Strings::Get("Download_DownloadComplete")));
    EXPECT_TRUE(statuses.contains(App::Common::Strings::Get("Download_ErrorWhileDownload")));
    EXPECT_EQ(cancelButtons, 1);
    EXPECT_FALSE(Named(window->contentItem(), QStringLiteral("NoDownloadsText")).value(0)->isVisible());
    const QImage shot = window->grabWindow();
    EXPECT_FALSE(shot.isNull());
    // The variable names a folder to keep the picture in; without it the picture is only checked
    // for being there.
    if (qEnvironmentVariableIsSet("VELLIX_SHOTS"))
        shot.save(qEnvironmentVariable("VELLIX_SHOTS") + QStringLiteral("/downloads-flyout.png"));

    // The third row is the finished book, and its tap calls OpenBook, which stores the pointer
    // compared next.
    list.Rows()[2]->Tap();
    EXPECT_EQ(opened, done);
}

TEST(DownloadsFlyout, TheCancelButtonAsksBeforeCancelling)
{
    App::Common::Strings::LoadTranslations();
    auto saga = Remote(QStringLiteral("Saga Vol 2"), Model::FolderType::OneDrive);
    QList<DownloadingBook> downloads{{QUuid::createUuid(), saga, 42}};
    DownloadListViewModel list([downloads]() -> QCoro::Task<QList<DownloadingBook>> { co_return downloads; });
    VellixTest::Await(list.LoadList());

    QQmlEngine engine;
    App::Common::QmlEngineSetup::Prepare(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Vellix
        Window {
            property var list
            width: 480; height: 200; visible: true; color: Theme.background
            DownloadsFlyout { anchors.fill: parent; viewModel: list }
        })", QUrl());
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{QStringLiteral("list"), QVariant::fromValue<QObject*>(&list)}}));
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* button = nullptr;
    // Besides being visible, the button must have been laid out: with a width of 0 its centre
    // would not be a useful place to click.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        button = Named(window->contentItem(), QStringLiteral("CancelDownloadButton")).value(0);
        return button && button->isVisible() && button->width() > 0;
    }));
    // The centre is in the button's own coordinates, while mouseClick expects those of the window.
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());

    auto* dialogs = App::Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), App::Common::Strings::Get("Download_CancelDownloadTitle"));
    dialogs->Choose(QStringLiteral("cancel"));
    // The condition never holds, so this simply runs the event loop for 30 ms. Without it the
    // checks below could pass before the answer had been handled.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(30));
    // Answering "cancel" turns the question down, so the download goes on and its row stays.
    EXPECT_TRUE(saga->IsDownloading);
    EXPECT_EQ(list.Rows().size(), 1);
}

} // namespace
