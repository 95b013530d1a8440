/*
 * Keeps the screen from blanking by holding an inhibition at the desktop's screen saver service
 * over D-Bus. Requests are counted: the first one asks for the inhibition and the last release
 * gives it back. The answer arrives asynchronously, so the object and the reply handler share one
 * state, and a cookie that lands too late is still returned.
 */
#include "Platform/DisplayRequest.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcDisplayRequest, "vellix.platform.display")

namespace Quillbeck::Vellix::Platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

DisplayRequest::Factory& CurrentFactory()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialized.
    static DisplayRequest::Factory factory;
    return factory;
}

} // namespace

// Shared with the pending answer, which may come after the request is gone.
struct DisplayRequest::State
{
    QDBusConnection bus;
    // Whether the inhibition is still desired; the reply handler decides by it whether to keep the
    // cookie.
    bool wanted = false;
    bool pending = false;
    // Holds a value only while an inhibition is held that must be given back.
    std::optional<quint32> cookie;
};

DisplayRequest::DisplayRequest() : DisplayRequest(QDBusConnection::sessionBus()) {}

DisplayRequest::DisplayRequest(const QDBusConnection& bus) : _state(std::make_shared<State>(State{bus, false, false, std::nullopt}))
{
}

DisplayRequest::~DisplayRequest()
{
    // Cleared even if requests are still counted, so that a late answer undoes itself after this
    // object is gone.
    _state->wanted = false;
    if (_state->cookie)
        UnInhibit(_state->bus, *std::exchange(_state->cookie, std::nullopt));
}

std::unique_ptr<IDisplayRequest> DisplayRequest::Create()
{
    if (CurrentFactory())
        return CurrentFactory()();
    return std::make_unique<DisplayRequest>();
}

void DisplayRequest::SetFactoryForTesting(Factory factory)
{
    CurrentFactory() = std::move(factory);
}

void DisplayRequest::RequestActive()
{
    if (_count++ == 0) {
        _state->wanted = true;
        Inhibit();
    }
}

void DisplayRequest::RequestRelease()
{
    // A release without a matching request is ignored and cannot take the count below zero.
    if (_count == 0)
        return;
    if (--_count > 0)
        return;
    _state->wanted = false;
    // An answer still on its way is un-inhibited when it lands.
    if (_state->cookie)
        UnInhibit(_state->bus, *std::exchange(_state->cookie, std::nullopt));
}

void DisplayRequest::Inhibit()
{
    // Request, release and request again before the answer sends one call only: wanted is true
    // again when the cookie lands, so it is kept.
    if (_state->pending || _state->cookie)
        return;
    if (!_state->bus.isConnected()) {
        qCInfo(lcDisplayRequest) << "No session bus: the screen may blank while reading";
        return;
    }
    const QString application = QCoreApplication::applicationName().isEmpty()
        ? QStringLiteral("Vellix")
        : QCoreApplication::applicationName();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << application << QStringLiteral("Reading");
    _state->pending = true;
    // The watcher has no parent, so it outlives this object and can still handle the answer; the
    // handler deletes it.
    auto* watcher = new QDBusPendingCallWatcher(_state->bus.asyncCall(call));
    std::shared_ptr<State> state = _state;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [state](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // Reset before the error check, so that a refused call does not block later attempts.
        state->pending = false;
        const QDBusPendingReply<quint32> reply = *done;
        if (reply.isError()) {
            qCInfo(lcDisplayRequest) << "The screen saver refused to stay off:" << reply.error().message();
            return;
        }
        if (!state->wanted) {
            UnInhibit(state->bus, reply.value());
            return;
        }
        state->cookie = reply.value();
    });
}

void DisplayRequest::UnInhibit(const QDBusConnection& bus, quint32 cookie)
{
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << cookie;
    // Sent without waiting for an answer, so the destructor does not block.
    bus.send(call);
}

} // namespace Quillbeck::Vellix::Platform
