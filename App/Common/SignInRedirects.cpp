/*
 * Holds a process-wide table from redirect scheme to the receiver of a browser sign-in, and passes
 * a returning redirect to the receiver its scheme names. An entry with a record is checked for
 * expiry and for a matching state, then removed before its receiver runs; an entry without one is
 * passed on unchecked and stays registered. The table has no lock, so its users have to share one
 * thread.
 */
#include "Common/SignInRedirects.h"

#include "Common/SignInRedirectsBroker.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/Cloud/CloudSetup.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Model/Storage/Cloud/FormEncoding.h"

#include <QDateTime>

namespace Quillbeck::Vellix::App::Common {

QHash<QString, SignInRedirects::Entry>& SignInRedirects::Receivers()
{
    static QHash<QString, Entry> receivers;
    return receivers;
}

void SignInRedirects::Register(Attempt attempt, Receiver receiver)
{
    // Copied first because the attempt is moved into the entry in the next statement. The insert
    // replaces an entry of the same scheme, so a second sign-in takes over from the first.
    const QString scheme = attempt.Scheme;
    Receivers().insert(scheme, Entry{std::move(receiver), std::move(attempt)});
}

void SignInRedirects::Register(const QString& scheme, Receiver receiver)
{
    Receivers().insert(scheme, Entry{std::move(receiver), std::nullopt});
}

void SignInRedirects::Unregister(const QString& scheme)
{
    Receivers().remove(scheme);
}

bool SignInRedirects::IsWaiting(const QString& scheme)
{
    const auto it = Receivers().constFind(scheme);
    if (it == Receivers().constEnd())
        return false;
    // An expired attempt can still be in the table but no longer counts as waiting; an entry
    // without a record has no expiry.
    return !it->Record || QDateTime::currentDateTimeUtc() < it->Record->Expiry;
}

std::optional<SignInRedirects::Attempt> SignInRedirects::Pending(const QString& scheme)
{
    const auto it = Receivers().constFind(scheme);
    return it == Receivers().constEnd() ? std::nullopt : it->Record;
}

int SignInRedirects::FolderTypeOf(const QString& scheme)
{
    if (scheme == QLatin1String("vellix-dropbox"))
        return 2;
    if (scheme == QLatin1String("vellix.gdrive"))
        return 3;
    if (scheme == QLatin1String("vellix.onedrive"))
        return 1;
    return -1;
}

QCoro::Task<bool> SignInRedirects::Deliver(QUrl redirect)
{
    // Exact comparison: the schemes differ, so at most one receiver matches.
    const QString scheme = redirect.scheme();
    const auto it = Receivers().constFind(scheme);
    if (it == Receivers().constEnd() || !it->Handler)
        co_return false;
    // Copied out because removing the entry destroys the stored function before it is called.
    Receiver handler = it->Handler;
    if (it->Record) {
        const Attempt attempt = *it->Record;
        // The expiry instant itself is already too late, and the state of an expired attempt is
        // not looked at.
        if (QDateTime::currentDateTimeUtc() >= attempt.Expiry) {
            Receivers().remove(scheme);
            co_return false;
        }
        const auto values = Model::Storage::FormEncoding::Parse(redirect.query(QUrl::FullyEncoded));
        // Another program's redirect keeps the sign-in waiting for its own.
        if (!values || values->value(QStringLiteral("state")) != attempt.State)
            co_return false;
        // Once: a replay of the same redirect finds nothing.
        Receivers().remove(scheme);
    }
    co_return co_await handler(std::move(redirect));
}

void SignInRedirects::InstallCloudSignIn()
{
    Model::Storage::CloudSetup::Install();
    Model::Storage::SignInBroker::Set(std::make_shared<SignInRedirectsBroker>());
    // The stored credentials, so that the pages know at once which drives are signed in.
    for (const auto type : {Model::FolderType::OneDrive, Model::FolderType::Dropbox, Model::FolderType::GoogleDrive})
        Framework::Utils::ThreadHelper::FireAndForget(Model::Storage::ConnectorFactory::GetConnector(type)->LoadCredentials(),
                                                      "reading a cloud credential");
}

} // namespace Quillbeck::Vellix::App::Common
