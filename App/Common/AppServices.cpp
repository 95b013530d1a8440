/*
 * Supplies the default behaviour behind the application shell. Settings, launch statistics and
 * display scale are passed on to the model's shared objects, while the storage, library, sync and
 * download steps finish at once without doing anything. The look-ups and notices correspondingly
 * report nothing found. A few calls do real work even without an override: opening a book from a
 * file, building and recognising the currently-reading shelf, and opening a web address.
 */
#include "Common/AppServices.h"

#include "Common/NavigationParameters.h"
#include "Framework/Utils/Exceptions.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Helpers/StatsManager.h"
#include "Model/Settings.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace Quillbeck::Vellix::App::Common {

using namespace Framework::Utils;

AppServices::~AppServices() = default;

QCoro::Task<void> AppServices::LoadSettings() { co_await Model::Settings::Instance().Load(); }
QCoro::Task<bool> AppServices::NeedsDataMigration() { co_return false; }
// Returns a callable that does nothing, not an empty function, so a caller can invoke the
// unsubscriber without testing it.
std::function<void()> AppServices::SubscribeDataMigrationProgress(std::function<void(int)>) { return [] {}; }
QCoro::Task<void> AppServices::InitializeStorage() { co_return; }
bool AppServices::StorageCannotSave() { return false; }
StorageNotices AppServices::TakeStorageNotices() { return {}; }
QCoro::Task<void> AppServices::InitializeBooksAndShelvesColors() { co_return; }
QCoro::Task<void> AppServices::RecordLaunch() { co_await Model::Helpers::StatsManager::AppLaunched(); }
QCoro::Task<void> AppServices::LoadLibrary() { co_return; }
QCoro::Task<void> AppServices::InitializeSync() { co_return; }
QCoro::Task<void> AppServices::MigrateVersionIfRequired()
{
    co_await Model::Settings::Instance().MigrateVersionIfRequired();
}
QCoro::Task<void> AppServices::ClearSearchSmartView() { co_await Model::Settings::Instance().ClearSearchSmartView(); }
void AppServices::CaptureDisplayScale(double pixelsRatio, int resolutionScale)
{
    Model::Helpers::ImageHelper::SetPixelsRatio(pixelsRatio);
    Model::Helpers::ImageHelper::SetResolutionScale(resolutionScale);
}
QCoro::Task<void> AppServices::ResumeAllDownloads() { co_return; }

std::optional<bool> AppServices::AutoRefreshLibrary()
{
    return Model::Settings::Instance().AutoRefreshLibrary;
}

void AppServices::IncrementLaunchCount()
{
    ++Model::Settings::Instance().LaunchCountSinceLastReviewReminder;
}

SavedContext AppServices::GetSavedContext()
{
    const auto& settings = Model::Settings::Instance();
    SavedContext saved;
    switch (settings.Context) {
    case Model::AppContext::Library: saved.Context = SavedContextKind::Library; break;
    case Model::AppContext::Shelf: saved.Context = SavedContextKind::Shelf; break;
    case Model::AppContext::Read: saved.Context = SavedContextKind::Read; break;
    // A value outside the three known ones passes through as its number: 7 stays 7. Code that
    // switches on SavedContextKind must therefore handle values without an enumerator.
    default: saved.Context = static_cast<SavedContextKind>(int(settings.Context)); break;
    }
    // Both ids are copied whatever the context is, so the reader has to look at Context to know
    // which one applies.
    saved.ShelfId = settings.ShelfId;
    saved.BookId = settings.BookId;
    return saved;
}

QCoro::Task<void> AppServices::BackgroundRefresh() { co_return; }
QCoro::Task<void> AppServices::PushAllSyncStatuses() { co_return; }
QCoro::Task<void> AppServices::SynchronizeLocal(bool) { co_return; }
QCoro::Task<void> AppServices::UpdateAppTile() { co_return; }

QVariant AppServices::FindBook(const QUuid&) { return {}; }
QVariant AppServices::FindShelf(const QUuid&) { return {}; }

QVariant AppServices::CreateIsolatedBook(const QString& path)
{
    const QFileInfo info(path);
    // Checked before the file type, so a missing file is reported as not found whatever its
    // extension. A directory fails here too. The messages carry only the file name, not the
    // folder.
    if (!info.isFile() || !info.isReadable())
        throw FileNotFoundException("Not a readable file: " + info.fileName().toStdString());
    // The type is judged by the name alone; the content is not read for this check.
    if (!Model::Helpers::ExtensionsHelper::IsComicBook(info.fileName()))
        throw NotSupportedException("Not a book file: " + info.fileName().toStdString());
    // The absolute path keeps the book independent of the working directory.
    return QVariant::fromValue(Model::Book::CreateIsolatedFromFile(info.absoluteFilePath()));
}

// Agrees with the default LoadLibrary, which loads nothing; an override of one usually needs the
// other.
bool AppServices::IsLibraryEmpty() { return true; }
bool AppServices::HasLastReadBooks() { return false; }
QVariant AppServices::CreateCurrentlyReadingShelf(const QString& name)
{
    // Only the flag and the name are set, and no books are added here. IsCurrentlyReadingShelf
    // recognises the shelf by this flag, not by its name, which can therefore be translated
    // freely.
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->IsCurrentlyReadingShelf = true;
    shelf->Name = name;
    return QVariant::fromValue(shelf);
}

bool AppServices::IsCurrentlyReadingShelf(const QVariant& shelf)
{
    // A parameter that yields no shelf counts as not being the currently-reading one.
    const Model::ShelfPtr value = ShelfParameter(shelf);
    return value && value->IsCurrentlyReadingShelf;
}

void AppServices::LaunchUri(const QUrl& url)
{
    // The result is not passed on, so a caller cannot tell whether the address was opened.
    QDesktopServices::openUrl(url);
}

QCoro::Task<QList<PendingNotification>> AppServices::GetReleaseNotes() { co_return {}; }
QCoro::Task<QList<PendingNotification>> AppServices::GetTextNotifications() { co_return {}; }

} // namespace Quillbeck::Vellix::App::Common
