/*
 * Keeps the one settings record in memory and moves it to and from StorageManager. Load fills the
 * record from the file or falls back to SetDefaults, while the migration and the search reset
 * change fields first and then call Save. The record is created on first use, behind a main-thread
 * check.
 */
#include "Model/Settings.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"

#include "Model/Helpers/AppVersion.h"
#include "Model/Library.h"
#include "Model/Storage/StorageManager.h"

#include <QLoggingCategory>

#include <QCoreApplication>
#include <QThread>

Q_LOGGING_CATEGORY(lcSettings, "vellix.model.settings")

namespace Quillbeck::Vellix::Model {

Settings& Settings::Instance()
{
    Framework::Utils::ThreadHelper::EnsureOnUiThread("Settings::Instance");
    static Settings instance;
    return instance;
}

QCoro::Task<void> Settings::Load()
{
    std::optional<Settings> loaded;
    try {
        loaded = co_await Storage::StorageManager::LoadSettings();
    } catch (const Quillbeck::Framework::Utils::FileNotFoundException&) {
        // The first launch: no settings file yet.
    } catch (const std::exception& error) {
        qCWarning(lcSettings) << "The settings file does not read, using the defaults:" << error.what();
    }
    // Applied only after the try block, so a failed read does not leave the record half filled.
    if (loaded)
        SetFields(*loaded);
    else
        SetDefaults();
}

QCoro::Task<void> Settings::Save()
{
    co_await Storage::StorageManager::SaveSettings(*this);
}

// The version is stored last: if saving a book throws, the old version stays and the next call
// repeats the check. An empty AppVersion also counts as a change.
QCoro::Task<void> Settings::MigrateVersionIfRequired()
{
    const QString displayVersion = Helpers::AppVersion::GetDisplayVersion();
    if (!AppVersion.isEmpty() && AppVersion == displayVersion)
        co_return;
    if (ShelfPtr root = Library::Instance().Shelf) {
        // The list holds its own pointers, so the tree may change during the awaits below.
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

// Resets only these fields; the others keep whatever the record held.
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

} // namespace Quillbeck::Vellix::Model
