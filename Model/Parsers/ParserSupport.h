#pragma once
#include "Model/Parsers/PageRequest.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

namespace Quillbeck::Vellix::Model::Parsers {

// The part of a parser that its running tasks share with it. A task keeps the lifetime
// alive, so it can tell after each co_await whether the parser was disposed or destroyed.
class ParserLifetime
{
public:
    ParserLifetime() = default;
    ParserLifetime(const ParserLifetime&) = delete;
    ParserLifetime& operator=(const ParserLifetime&) = delete;

    void MarkDisposed() { _disposed->store(true, std::memory_order_relaxed); }
    bool IsDisposed() const { return _disposed->load(std::memory_order_relaxed); }
    std::shared_ptr<const std::atomic_bool> DisposedFlag() const { return _disposed; }

    // Throws OperationCanceledException when the parser is disposed or the request cancelled.
    void ThrowIfCancelled(const PageRequest* request = nullptr) const;
    // Throws InvalidOperationException when the parser is disposed (a call after Dispose).
    void ThrowIfDisposed(const char* operation) const;

private:
    std::shared_ptr<std::atomic_bool> _disposed = std::make_shared<std::atomic_bool>(false);
};

class ParserSupport
{
public:
    // The whole file, at most `maxBytes` (FormatException beyond). File errors keep their kind.
    static QByteArray ReadFile(const QString& path, qint64 maxBytes);
};

} // namespace Quillbeck::Vellix::Model::Parsers
