#pragma once
#include <QObject>

namespace Quillbeck::Vellix::Model::Storage {

// Raised when the calls of a client are cancelled, so that a wait (a Retry-After) ends at once.
class CancelSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void Raise() { Q_EMIT Cancelled(); }

Q_SIGNALS:
    void Cancelled();
};

} // namespace Quillbeck::Vellix::Model::Storage
