#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace VellixTest {

// The per-process data folder that TestMain points QStandardPaths at.
QString DataRoot();

// Runs the main event loop until the task completes and returns its value; failures rethrow.
// (QCoro::waitFor alone never returns when the task throws.)
template <typename T>
T Await(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<T> t, std::exception_ptr& err) -> QCoro::Task<std::optional<T>> {
        try {
            co_return std::optional<T>(co_await std::move(t));
        } catch (...) {
            err = std::current_exception();
        }
        co_return std::nullopt;
    };
    auto result = QCoro::waitFor(guarded(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void Await(QCoro::Task<void>&& task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<void> t, std::exception_ptr& err) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (...) {
            err = std::current_exception();
        }
        co_return true;
    };
    QCoro::waitFor(guarded(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

// Spins the event loop until pred() holds or the time is up; returns pred().
bool SpinUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(5));

// Folder of the real sample files beside the project; empty when it is absent.
QString SharedFixture(const QString& relative);

} // namespace VellixTest
