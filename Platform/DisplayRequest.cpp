#include "Platform/DisplayRequest.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDisplayRequest, "vellix.platform.display")

namespace Quillbeck::Vellix::Platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

DisplayRequest::Factory& CurrentFactory()
{
    static DisplayRequest::Factory factory;
    return factory;
}

} // namespace

DisplayRequest::DisplayRequest() = default;

DisplayRequest::~DisplayRequest()
{
    if (_inhibited)
        UnInhibit();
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
    if (_count++ == 0)
        Inhibit();
}

void DisplayRequest::RequestRelease()
{
    if (_count == 0)
        return;
    if (--_count == 0 && _inhibited)
        UnInhibit();
}

void DisplayRequest::Inhibit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcDisplayRequest) << "No session bus: the screen may blank while reading";
        return;
    }
    QDBusInterface screenSaver(kService, kPath, kService, bus);
    if (!screenSaver.isValid()) {
        qCInfo(lcDisplayRequest) << "No screen saver service: the screen may blank while reading";
        return;
    }
    const QString application = QCoreApplication::applicationName().isEmpty()
        ? QStringLiteral("Vellix")
        : QCoreApplication::applicationName();
    QDBusReply<quint32> reply = screenSaver.call(QStringLiteral("Inhibit"), application, QStringLiteral("Reading"));
    if (!reply.isValid()) {
        qCWarning(lcDisplayRequest) << "The screen saver refused to stay off:" << reply.error().message();
        return;
    }
    _cookie = reply.value();
    _inhibited = true;
}

void DisplayRequest::UnInhibit()
{
    _inhibited = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusInterface screenSaver(kService, kPath, kService, bus);
    if (screenSaver.isValid())
        screenSaver.call(QDBus::NoBlock, QStringLiteral("UnInhibit"), _cookie);
}

} // namespace Quillbeck::Vellix::Platform
