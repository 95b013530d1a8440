#pragma once
#include "Model/AppContext.h"
#include "Model/BackAction.h"
#include "Model/FitMode.h"
#include "Model/PageMode.h"
#include "Model/SmartViews/SmartView.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace Quillbeck::Vellix::Model {

// The user's preferences and the application's persistent flags. One instance per process,
// owned by the main thread: pool work that needs a value gets a copy (a Settings is a plain
// copyable record, so `Settings snapshot = Settings::Instance();` is the way to hand it over).
class Settings
{
public:
    static inline const QString DarkBackgroundColor = QStringLiteral("#000000");
    static inline const QString LightBackgroundColor = QStringLiteral("#FFFFFF");

    // The single record, created on first use with the construction defaults. Main thread.
    static Settings& Instance();

    QString AppVersion;
    AppContext Context = AppContext::Library;
    QUuid ShelfId;
    QUuid BookId;
    Model::PageMode PageMode = Model::PageMode::OnePage;
    Model::FitMode FitMode = Model::FitMode::FitWidth;
    Model::BackAction BackAction = Model::BackAction::GoToLibrary;
    QString PageBackgroundColor;
    bool MangaModeByDefault = false;
    bool SortFoldersFirst = false;
    bool KeepScreenActiveWhileReading = false;
    bool ShowHiddenElements = false;
    std::optional<SmartViews::SmartView> CurrentSmartView;
    int32_t LaunchCountSinceLastReviewReminder = 0;
    bool AppIsReviewed = false;
    bool AskMeLaterForAppReview = false;
    bool NeverAskForAppReview = false;
    std::optional<QDateTime> LastCrash;
    std::optional<QDateTime> LastReviewDate;
    std::optional<QDateTime> LastReviewReminder;
    std::optional<bool> SmartMode;
    std::optional<bool> AutoRefreshLibrary;
    std::optional<bool> AutoCropPages;
    bool IsVerticalPaging = false;
    bool HasOpenedAPdf = false;
    bool DisableLiveTile = false;
    bool HasSeenPlatformsNotification = false;
    bool HasSentStoreStat1 = false;
    bool HasSentStoreStat2 = false;
    bool SyncEnabled = false;
    std::optional<QDateTime> LastSyncDate;
    bool SQLiteInitialized = false;
    bool BooksAndShelvesColorsInitialized = false;
    bool GraphApiInitialized = false;
    std::optional<bool> SmartRenameBooks;
    bool HideCircularProgressBar = false;

    bool RedTileBackground() const { return _redTileBackground; }
    void SetRedTileBackground(bool value) { _redTileBackground = value; }

    bool MustSmartRenameBooks() const { return SmartRenameBooks.value_or(true); }

    // Reads the settings file into this record; any failure (no file on a first start, a
    // damaged file) leaves the defaults instead. Never fails.
    QCoro::Task<void> Load();
    // Writes a copy of the whole record to the settings file; a failure reaches the caller.
    QCoro::Task<void> Save();
    // On a new version: retries every failed thumbnail, then remembers the version.
    QCoro::Task<void> MigrateVersionIfRequired();
    // Forgets a remembered search view (other views stay).
    QCoro::Task<void> ClearSearchSmartView();

    // Applied when the settings file cannot be read.
    void SetDefaults();
    // Copies every stored field of `other`.
    void SetFields(const Settings& other);

private:
    bool _redTileBackground = false;
};

} // namespace Quillbeck::Vellix::Model
