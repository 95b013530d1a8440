#include "Model/Settings.h"

#include "Model/Helpers/AppVersion.h"
#include "Model/Library.h"
#include "Model/Storage/StorageManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

namespace Quillbeck::Vellix::Model {

Settings& Settings::Instance()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static Settings instance;
    return instance;
}

void Settings::SetDefaults()
{
    Context = AppContext::Library;
    ShelfId = QUuid();
    BookId = QUuid();
    PageBackgroundColor = DarkBackgroundColor;
    CurrentSmartView.reset();
}

void Settings::SetFields(const Settings& other)
{
    if (&other != this)
        *this = other;
}

namespace {
Q_LOGGING_CATEGORY(lcSettings, "vellix.settings")
}

QCoro::Task<void> Settings::Load()
{
    try {
        auto loaded = co_await Storage::StorageManager::LoadSettings();
        if (loaded) {
            SetFields(*loaded);
            co_return;
        }
    } catch (const std::exception& ex) {
        qCInfo(lcSettings) << "Settings not read, using defaults:" << ex.what();
    }
    SetDefaults();
}

QCoro::Task<void> Settings::Save()
{
    // A copy goes to the pool; the record itself stays on the main thread.
    Settings snapshot = *this;
    co_await Storage::StorageManager::SaveSettings(std::move(snapshot));
}

QCoro::Task<void> Settings::MigrateVersionIfRequired()
{
    const QString displayVersion = Helpers::AppVersion::GetDisplayVersion();
    if (!AppVersion.isEmpty() && AppVersion == displayVersion)
        co_return;
    if (auto root = Library::Instance().Shelf) {
        const auto failed = root->GetAllBooks([](const Book& book) { return book.FailedThumbnailCount > 0; });
        for (const auto& book : failed) {
            book->FailedThumbnailCount = 0;
            co_await book->Save();
        }
    }
    AppVersion = displayVersion;
    co_await Save();
}

QCoro::Task<void> Settings::ClearSearchSmartView()
{
    if (!CurrentSmartView || CurrentSmartView->ViewType != SmartViews::SmartViewType::SearchQuery)
        co_return;
    CurrentSmartView.reset();
    co_await Save();
}

} // namespace Quillbeck::Vellix::Model
