#pragma once
#include "Model/Storage/Cloud/SignInBroker.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace Quillbeck::Vellix::App::Common {

// Where an OAuth redirect is handed over. A connector registers its scheme with the record
// of the sign-in it started (state, proof-key verifier, expiry); a redirect is delivered
// only while that sign-in is pending, unexpired, and carries the same state, and only once.
// A redirect nobody waits for is dropped.
class SignInRedirects
{
public:
    using Receiver = std::function<QCoro::Task<bool>(QUrl)>;
    using Attempt = Model::Storage::SignInAttempt;

    // A sign-in attempt: its scheme is the attempt's.
    static void Register(Attempt attempt, Receiver receiver);
    // A receiver that checks the redirect itself (no record).
    static void Register(const QString& scheme, Receiver receiver);
    static void Unregister(const QString& scheme);
    static bool IsWaiting(const QString& scheme);
    // The pending attempt of a scheme, when one was registered with its record.
    static std::optional<Attempt> Pending(const QString& scheme);
    // The FolderType of the service of a redirect scheme (OneDrive 1, Dropbox 2, GoogleDrive 3), or -1.
    static int FolderTypeOf(const QString& scheme);
    // The receiver's answer; false when no sign-in waits for this redirect. Failures propagate.
    static QCoro::Task<bool> Deliver(QUrl redirect);

    // Installs the cloud drives' folder sources and the sign-in broker that registers here
    // and opens the system browser. Main thread, once at start-up.
    static void InstallCloudSignIn();

private:
    struct Entry
    {
        Receiver Handler;
        std::optional<Attempt> Record;
    };
    static QHash<QString, Entry>& Receivers();
};

} // namespace Quillbeck::Vellix::App::Common
