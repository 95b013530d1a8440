#include "Common/AppServices.h"

#include "Framework/Utils/Exceptions.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace Quillbeck::Vellix::App::Common {

using namespace Framework::Utils;

AppServices::~AppServices() = default;

QCoro::Task<void> AppServices::LoadSettings() { co_return; }
QCoro::Task<bool> AppServices::NeedsDataMigration() { co_return false; }
std::function<void()> AppServices::SubscribeDataMigrationProgress(std::function<void(int)>) { return [] {}; }
QCoro::Task<void> AppServices::InitializeStorage() { co_return; }
QCoro::Task<void> AppServices::InitializeBooksAndShelvesColors() { co_return; }
QCoro::Task<void> AppServices::LoadLibrary() { co_return; }
QCoro::Task<void> AppServices::InitializeSync() { co_return; }
QCoro::Task<void> AppServices::MigrateVersionIfRequired() { co_return; }
QCoro::Task<void> AppServices::ClearSearchSmartView() { co_return; }
void AppServices::CaptureDisplayScale(double, int) {}
QCoro::Task<void> AppServices::ResumeAllDownloads() { co_return; }

std::optional<bool> AppServices::AutoRefreshLibrary() { return std::nullopt; }
void AppServices::IncrementLaunchCount() {}
SavedContext AppServices::GetSavedContext() { return {}; }

QCoro::Task<void> AppServices::BackgroundRefresh() { co_return; }
QCoro::Task<void> AppServices::PushAllSyncStatuses() { co_return; }
QCoro::Task<void> AppServices::SynchronizeLocal(bool) { co_return; }
QCoro::Task<void> AppServices::UpdateAppTile() { co_return; }

QVariant AppServices::FindBook(const QUuid&) { return {}; }
QVariant AppServices::FindShelf(const QUuid&) { return {}; }

QVariant AppServices::CreateIsolatedBook(const QString& path)
{
    static const QStringList extensions{QStringLiteral("cbz"), QStringLiteral("cbr"), QStringLiteral("cb7"),
                                        QStringLiteral("cbt"), QStringLiteral("zip"), QStringLiteral("rar"),
                                        QStringLiteral("7z"),  QStringLiteral("tar"), QStringLiteral("pdf"),
                                        QStringLiteral("epub")};
    const QFileInfo info(path);
    if (!info.isFile())
        throw FileNotFoundException("Not a file: " + path.toStdString());
    if (!extensions.contains(info.suffix().toLower()))
        throw NotSupportedException("Not a book file: " + info.fileName().toStdString());
    return QVariant(info.absoluteFilePath());
}

bool AppServices::IsLibraryEmpty() { return true; }
bool AppServices::HasLastReadBooks() { return false; }
QVariant AppServices::CreateCurrentlyReadingShelf(const QString& name) { return QVariant(name); }
bool AppServices::IsCurrentlyReadingShelf(const QVariant&) { return false; }

void AppServices::LaunchUri(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QCoro::Task<QList<PendingNotification>> AppServices::GetReleaseNotes() { co_return {}; }
QCoro::Task<QList<PendingNotification>> AppServices::GetTextNotifications() { co_return {}; }

} // namespace Quillbeck::Vellix::App::Common
