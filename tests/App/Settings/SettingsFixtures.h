/*
 * Doubles and helpers shared by the settings tests. FakeSettingsServices keeps a settings record
 * in memory with a real saver on top of it, and logs saves and side effects by name in one list,
 * so tests can compare their order. It hands out connectors whose sign-in state the test sets. The
 * dialog helpers act on the shared dialog service, and LaunchRecorder replaces the handler for
 * opening addresses as long as it lives.
 */
#pragma once
#include "Model/CloudDoubles.h"
#include "common/TestSupport.h"

#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Common/UriLauncher.h"
#include "Model/Settings.h"
#include "Mvvm/SettingsSaver.h"
#include "Mvvm/SettingsServices.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace SettingsTest {

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::App;

// A connector whose stored sign-in the test decides; its removal can fail with a message
// that quotes the secret.
class SignInConnector : public VellixTest::FakeConnector
{
public:
    using FakeConnector::FakeConnector;
    bool IsLoggedIn() const override { return LoggedIn; }
    // The call is logged before the failure is raised, and a failure leaves LoggedIn unchanged, so
    // the account still counts as signed in.
    void ClearCredentials() override
    {
        Calls << "ClearCredentials";
        if (FailClear)
            throw std::runtime_error("vault refused to delete refresh_token=SECRET-TOKEN-123");
        LoggedIn = false;
    }
    bool LoggedIn = false;
    bool FailClear = false;
};

// Records what the settings page asks besides the record; saves go to a counter.
class FakeSettingsServices : public Mvvm::SettingsServices
{
public:
    FakeSettingsServices()
        : record(std::make_unique<Model::Settings>()),
          saver(std::make_unique<Mvvm::SettingsSaver>(*record, [this](Model::Settings& s) -> QCoro::Task<void> {
              calls << QStringLiteral("Save");
              // A copy, so later changes to the record do not alter what this save held. It is
              // taken before the failure below, so failed saves are listed too.
              saved.push_back(s);
              if (failSave)
                  throw std::runtime_error("disk full");
              // This makes the lambda a coroutine, so the exception above travels in the task to
              // whoever awaits it.
              co_return;
          }))
    {
    }

    Mvvm::SettingsSaver& Saver() override { return *saver; }
    QCoro::Task<void> ClearPageCache() override
    {
        calls << QStringLiteral("ClearPageCache");
        co_return;
    }
    QCoro::Task<void> EnableSync() override
    {
        calls << QStringLiteral("EnableSync");
        record->SyncEnabled = true;
        co_return;
    }
    QCoro::Task<void> DisableSync() override
    {
        calls << QStringLiteral("DisableSync");
        record->SyncEnabled = false;
        co_return;
    }
    QCoro::Task<void> UpdateAppTile() override
    {
        calls << QStringLiteral("UpdateAppTile");
        co_return;
    }
    bool LiveTilesAllowed() override { return liveTilesAllowed; }
    // Returns the same double on each call, so a state set by the test on dropbox, for example, is
    // the one the code under test sees.
    std::shared_ptr<Model::Storage::IConnector> Connector(Model::FolderType type) override
    {
        switch (type) {
        case Model::FolderType::OneDrive: return oneDrive;
        case Model::FolderType::Dropbox: return dropbox;
        case Model::FolderType::GoogleDrive: return googleDrive;
        default: throw std::invalid_argument("FolderType not supported");
        }
    }

    // Must stay declared before saver: members are built in this order, and the saver's
    // construction dereferences record.
    std::unique_ptr<Model::Settings> record;
    std::unique_ptr<Mvvm::SettingsSaver> saver;
    std::vector<Model::Settings> saved;
    QStringList calls;
    bool failSave = false;
    bool liveTilesAllowed = true;
    std::shared_ptr<SignInConnector> oneDrive = std::make_shared<SignInConnector>(Model::FolderType::OneDrive);
    std::shared_ptr<SignInConnector> dropbox = std::make_shared<SignInConnector>(Model::FolderType::Dropbox);
    std::shared_ptr<SignInConnector> googleDrive = std::make_shared<SignInConnector>(Model::FolderType::GoogleDrive);
};

// Answers the open message dialog, waiting for it first.
inline bool Answer(const QString& id)
{
    auto* dialogs = Common::DialogService::Instance();
    // Gives false when no dialog opens before the wait ends; callers assert on it.
    if (!VellixTest::SpinUntil([dialogs] { return dialogs->IsOpen(); }))
        return false;
    dialogs->Choose(id);
    return true;
}

// Loops because closing one dialog may be followed by another.
inline void CloseAllDialogs()
{
    auto* dialogs = Common::DialogService::Instance();
    while (dialogs->IsOpen())
        dialogs->Dismiss();
}

// Records the addresses opened instead of starting a browser or a mail program.
struct LaunchRecorder
{
    // The handler captures this object, so the recorder must stay in place while it is installed.
    // Addresses are recorded even when succeed is false.
    LaunchRecorder()
    {
        Common::UriLauncher::SetHandler([this](const QUrl& url) {
            opened << url;
            return succeed;
        });
    }
    ~LaunchRecorder() { Common::UriLauncher::SetHandler({}); }
    QList<QUrl> opened;
    bool succeed = true;
};

} // namespace SettingsTest
