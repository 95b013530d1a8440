/*
 * Wraps QtKeychain jobs in coroutines that store, read and remove one credential. Each operation
 * builds a job, waits for its finished signal and then judges its error code. A missing entry is a
 * normal outcome for reading and removing; other errors become an IOException.
 */
#include "Platform/CredentialVault.h"

#include "Framework/Utils/Exceptions.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace Quillbeck::Vellix::Platform {

using Framework::Utils::IOException;

namespace {

template <typename J>
std::unique_ptr<J> MakeJob(const QString& key)
{
    auto job = std::make_unique<J>(CredentialVault::ServiceName);
    // The unique_ptr owns the job. With auto-delete on, the job would also free itself after
    // finishing, while the caller still reads its error and text.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Takes a plain pointer, so the caller must keep the job alive until the task completes.
template <typename J>
QCoro::Task<void> Run(J* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void Fail(const QKeychain::Job& job, const char* what)
{
    // The message names the backend's trouble, never a secret.
    throw IOException(QStringLiteral("%1: %2 (%3)")
                          .arg(QLatin1String(what), job.errorString())
                          .arg(int(job.error()))
                          .toStdString());
}

} // namespace

QCoro::Task<void> CredentialVault::Write(QString key, QString value)
{
    auto job = MakeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await Run(job.get());
    if (job->error() != QKeychain::NoError)
        Fail(*job, "cannot store the credential");
}

QCoro::Task<std::optional<QString>> CredentialVault::Read(QString key)
{
    auto job = MakeJob<QKeychain::ReadPasswordJob>(key);
    co_await Run(job.get());
    // Tested before the general error check, so an absent key gives nullopt instead of an
    // exception.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        Fail(*job, "cannot read the credential");
    co_return job->textData();
}

QCoro::Task<void> CredentialVault::Remove(QString key)
{
    auto job = MakeJob<QKeychain::DeletePasswordJob>(key);
    co_await Run(job.get());
    // Removing an absent key succeeds, so a removal can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        Fail(*job, "cannot remove the credential");
}

} // namespace Quillbeck::Vellix::Platform
