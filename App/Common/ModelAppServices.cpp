/*
 * Connects the shell's service interface to the model's singletons, mostly by forwarding calls.
 * Books and shelves cross this boundary as QVariants holding shared pointers, so both sides see
 * the same objects. LoadLibrary and BackgroundRefresh first make sure the library's end-of-refresh
 * events are forwarded to the main page, then start their work. Failures in the progress and
 * refresh handlers are logged here, so a display problem does not disturb the model that raised
 * the event.
 */
#include "Common/ModelAppServices.h"
#include "Mvvm/LibraryViewModel.h"

#include "Model/Notifications/NotificationFetcher.h"

#include "Common/NavigationParameters.h"
#include "Common/StartScreenManager.h"
#include "Controls/MainPage.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/CloudServices.h"
#include "Model/Storage/DownloadManager.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/StorageStartup.h"
#include "Model/Storage/Sync/BookSyncManager.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcServices, "vellix.services")

namespace Quillbeck::Vellix::App::Common {

using Model::Library;
using Model::Storage::StorageManager;
using Model::Storage::Sync::BookSyncManager;

namespace {

// Looks the page up on each call, so a refresh that runs before the main page exists simply
// changes no label.
void SetHomeButtonLoading(bool loading)
{
    if (auto* page = Controls::MainPage::Instance())
        page->SetHomeButtonLabel(loading);
}

} // namespace

ModelAppServices::ModelAppServices()
{
    // Done at construction, so the cloud services have their download manager before any method of
    // this object can be called.
    Model::Storage::CloudServices::SetDownloads(Model::Storage::DownloadManager::Instance());
}
ModelAppServices::~ModelAppServices() = default;

QCoro::Task<bool> ModelAppServices::NeedsDataMigration()
{
    // Once the SQLite flag is set, storage is not even asked. With the flag unset the existence of
    // a library decides, so a first start without one needs no migration.
    if (Model::Settings::Instance().SQLiteInitialized)
        co_return false;
    co_return co_await StorageManager::LibraryExists();
}

std::function<void()> ModelAppServices::SubscribeDataMigrationProgress(std::function<void(int)> handler)
{
    auto& event = StorageManager::DataMigrationProcessing();
    const auto token = event.Add([handler = std::move(handler)](void*, const Model::Storage::DataMigrationEventArgs& e) {
        try {
            handler(e.Progress);
        } catch (const std::exception& error) {
            qCWarning(lcServices) << "Showing the migration progress failed:" << error.what();
        }
    });
    // This object keeps no record of the token, so the caller has to run the returned function to
    // detach the handler.
    return [&event, token] { event.Remove(token); };
}

QCoro::Task<void> ModelAppServices::InitializeStorage()
{
    co_await StorageManager::InitializeStorage();
}

bool ModelAppServices::StorageCannotSave()
{
    return Model::Storage::StorageStartup::CannotSave();
}

StorageNotices ModelAppServices::TakeStorageNotices()
{
    const auto found = Model::Storage::StorageStartup::TakeNotices();
    return StorageNotices{found.DatabaseReset, found.DatabaseKeptAs, found.CannotSave};
}

QCoro::Task<void> ModelAppServices::InitializeBooksAndShelvesColors()
{
    co_await StorageManager::InitializeBooksAndShelvesColors();
}

QCoro::Task<void> ModelAppServices::LoadLibrary()
{
    Library& library = Library::Instance();
    // Subscribing comes before loading, so that a refresh ending while Load is still running
    // already reaches the page.
    SubscribeLibraryEvents(library);
    co_await library.Load(true);
}

void ModelAppServices::SubscribeLibraryEvents(Library& library)
{
    // LoadLibrary and BackgroundRefresh both come through here. Without this check the second call
    // would subscribe again, and the page would reload twice for one refresh.
    if (_subscribedLibrary == &library)
        return;
    _librarySubscriptions.clear();
    _subscribedLibrary = &library;
    // The main page reloads the shelf it shows when a refresh changed the tree.
    auto forward = [](Library*, const Model::LibraryRefreshEndEventArgs& e) {
        try {
            if (auto* page = Controls::MainPage::Instance())
                page->Instance_EndBackgroundRefresh(e.HasChanges);
        } catch (const std::exception& error) {
            qCWarning(lcServices) << "Reloading the shelf after a refresh failed:" << error.what();
        }
    };
    _librarySubscriptions.emplace_back(library.EndBackgroundRefresh, forward);
    _librarySubscriptions.emplace_back(library.EndRefresh, forward);
}

QCoro::Task<void> ModelAppServices::InitializeSync()
{
    co_await BookSyncManager::Instance().Initialize();
}

QCoro::Task<void> ModelAppServices::ResumeAllDownloads()
{
    // The start does not wait for the network: the downloads go on behind the first page,
    // and one that cannot marks its book failed.
    Framework::Utils::ThreadHelper::FireAndForget(Model::Storage::DownloadManager::Instance()->ResumeAllDownloads(),
                                                  "resuming the downloads of the last run");
    co_return;
}

QCoro::Task<void> ModelAppServices::BackgroundRefresh()
{
    Library& library = Library::Instance();
    SubscribeLibraryEvents(library);
    SetHomeButtonLoading(true);
    // The library view model runs it: it shows the refresh and keeps its failure quiet.
    co_await Mvvm::LibraryViewModel::Instance()->BackgroundRefresh();
    SetHomeButtonLoading(false);
}

QCoro::Task<void> ModelAppServices::PushAllSyncStatuses()
{
    // C++ does not allow co_await inside a catch block, so the failure is kept here and thrown
    // again after the wait. If the wait itself throws, the caller gets that exception and not the
    // stored one.
    std::exception_ptr failure;
    try {
        co_await BookSyncManager::Instance().PushAllSyncStatuses();
    } catch (...) {
        failure = std::current_exception();
    }
    // Also after a failed push: the library's own save must not be lost.
    co_await Library::Instance().WaitForPendingSaves();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ModelAppServices::SynchronizeLocal(bool forceResyncAll)
{
    co_await BookSyncManager::Instance().SynchronizeLocal(forceResyncAll);
}

QVariantList ModelAppServices::GetLastReadBooks()
{
    QVariantList books;
    for (const Model::BookPtr& book : Library::Instance().GetLastReadBooks())
        books << QVariant::fromValue(book);
    return books;
}

QCoro::Task<void> ModelAppServices::UpdateAppTile(QVariantList books)
{
    std::vector<Model::BookPtr> list;
    for (const QVariant& book : books)
        if (Model::BookPtr value = BookParameter(book))
            list.push_back(std::move(value));
    co_await StartScreenManager::UpdateAppTile(std::move(list));
}

QCoro::Task<void> ModelAppServices::UpdateAppTile(QVariant book)
{
    co_await StartScreenManager::UpdateAppTile(BookParameter(book));
}

QVariant ModelAppServices::FindBook(const QUuid& id)
{
    Model::BookPtr book = Library::Instance().FindBook(id);
    // An unknown id gives an invalid QVariant, not a valid one wrapping a null pointer, so callers
    // can test isValid().
    return book ? QVariant::fromValue(book) : QVariant();
}

QVariant ModelAppServices::FindShelf(const QUuid& id)
{
    Model::ShelfPtr shelf = Library::Instance().FindShelf(id);
    return shelf ? QVariant::fromValue(shelf) : QVariant();
}

bool ModelAppServices::IsLibraryEmpty()
{
    return Library::Instance().IsEmpty();
}

bool ModelAppServices::HasLastReadBooks()
{
    return !Library::Instance().GetLastReadBooks().empty();
}

QVariant ModelAppServices::CreateCurrentlyReadingShelf(const QString& name)
{
    QVariant value = AppServices::CreateCurrentlyReadingShelf(name);
    // value() copies only the pointer. Setting Books therefore changes the very shelf inside the
    // variant, which can be returned as it is.
    if (auto shelf = value.value<Model::ShelfPtr>())
        shelf->Books = Library::Instance().GetLastReadBooks();
    return value;
}

namespace {
QList<PendingNotification> ToPending(const QList<Model::Notifications::Notification>& notifications)
{
    QList<PendingNotification> pending;
    for (const auto& notification : notifications) {
        PendingNotification entry;
        // A notification without content still yields an entry, with an empty item list and a
        // working MarkDisplayed.
        for (const auto& item : notification.Content.value_or(QList<Model::Notifications::NotificationItem>())) {
            entry.Content.append({item.Title, item.Text, item.ImageUri.toString(QUrl::FullyEncoded),
                                  item.TargetLink.toString(QUrl::FullyEncoded)});
        }
        Model::Notifications::Notification record = notification;
        // The closure owns a copy of the notification, because it may run long after the fetched
        // list is gone. It is mutable so that SetDisplayed can change that copy.
        entry.MarkDisplayed = [record]() mutable { record.SetDisplayed(true); };
        pending.append(entry);
    }
    return pending;
}
} // namespace

QCoro::Task<QList<PendingNotification>> ModelAppServices::GetReleaseNotes()
{
    const auto notes = co_await Model::Notifications::NotificationFetcher::GetReleaseNotes();
    co_return ToPending(notes);
}

QCoro::Task<QList<PendingNotification>> ModelAppServices::GetTextNotifications()
{
    const auto notifications = co_await Model::Notifications::NotificationFetcher::GetTextNotifications();
    co_return ToPending(notifications);
}

} // namespace Quillbeck::Vellix::App::Common
