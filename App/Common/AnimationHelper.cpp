/*
 * Makes any object with start() and finished() awaitable by looking both up by name, and limits
 * the height of a rich-text view. BeginAsync connects a local relay before it starts the
 * animation, then waits on the relay unless the end has already been seen.
 */
#include "Common/AnimationHelper.h"

#include <QAbstractAnimation>
#include <QMetaMethod>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <cmath>

namespace Quillbeck::Vellix::App::Common {

namespace {

// Relays a finished() signal found by name, so QML animations (whose class is private)
// can be awaited like any other.
class FinishedRelay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
public Q_SLOTS:
    void Relay() { Q_EMIT Finished(); }
Q_SIGNALS:
    void Finished();
};

} // namespace

QCoro::Task<void> AnimationHelper::BeginAsync(QAbstractAnimation* animation)
{
    // The cast picks the QObject overload; without it this function would call itself without end.
    co_await BeginAsync(static_cast<QObject*>(animation));
}

QCoro::Task<void> AnimationHelper::BeginAsync(QObject* animation)
{
    if (!animation)
        co_return;
    const QMetaObject* meta = animation->metaObject();
    const int finishedIndex = meta->indexOfSignal("finished()");
    const int startIndex = meta->indexOfMethod("start()");
    if (finishedIndex < 0 || startIndex < 0)
        co_return;
    FinishedRelay relay;
    QPointer<QObject> guard(animation);
    QObject::connect(animation, meta->method(finishedIndex), &relay,
                     relay.metaObject()->method(relay.metaObject()->indexOfSlot("Relay()")));
    // The animation may end while started (zero duration); the relay then already fired.
    bool finished = false;
    auto connection = QObject::connect(&relay, &FinishedRelay::Finished, &relay, [&finished] { finished = true; });
    // An animation destroyed while running also ends the wait; otherwise the awaiting coroutine
    // would not resume.
    QObject::connect(animation, &QObject::destroyed, &relay, &FinishedRelay::Relay);
    // The direct call runs start() before the next line, so the flag already tells whether the
    // animation ended within it.
    meta->method(startIndex).invoke(animation, Qt::DirectConnection);
    if (!finished)
        co_await qCoro(&relay, &FinishedRelay::Finished);
    QObject::disconnect(connection);
}

double WebViewExtensions::ResizeToContent(double contentHeight, double currentHeight)
{
    // NaN, infinite or negative heights keep the current height. Otherwise 120 stays 120 and 650
    // becomes 400.
    if (!std::isfinite(contentHeight) || contentHeight < 0)
        return currentHeight;
    return std::min<double>(contentHeight, MaxHeight);
}

} // namespace Quillbeck::Vellix::App::Common

#include "AnimationHelper.moc"
