#pragma once
#include <QObject>

namespace Quillbeck::Vellix::Model::Storage {

// Something coroutines wait for (the calls were cancelled, a token refresh ended), raised
// on the main thread; the waiters resume after it.
class CloudSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void Raise() { Q_EMIT Raised(); }

Q_SIGNALS:
    void Raised();
};

} // namespace Quillbeck::Vellix::Model::Storage
