#pragma once
#include <QHash>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Quillbeck::Vellix::App::Common {

// Where an OAuth redirect is handed over. A connector registers its scheme while it waits
// for a sign-in it started; the receiver checks the redirect (state, code) and answers true
// only for that sign-in. A redirect nobody waits for is dropped.
class SignInRedirects
{
public:
    using Receiver = std::function<QCoro::Task<bool>(QUrl)>;

    static void Register(const QString& scheme, Receiver receiver);
    static void Unregister(const QString& scheme);
    static bool IsWaiting(const QString& scheme);
    // The FolderType of the service of a redirect scheme (OneDrive 1, Dropbox 2, GoogleDrive 3), or -1.
    static int FolderTypeOf(const QString& scheme);
    // The receiver's answer; false when no sign-in waits for this scheme. Failures propagate.
    static QCoro::Task<bool> Deliver(QUrl redirect);

private:
    static QHash<QString, Receiver>& Receivers();
};

} // namespace Quillbeck::Vellix::App::Common
