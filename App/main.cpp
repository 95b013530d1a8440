/*
 * Starts the program: main sets up the process and the Qt application, then leaves the Start
 * coroutine to build the rest while the event loop runs. Start first asks SingleInstance for a
 * role; a forwarded or failed election ends the process before any window exists. Otherwise it
 * builds App, then the QML engine, loads Main.qml and hands the command line to App. Both objects
 * live in a Shell owned by main, which the quit handler reads and main empties after the loop.
 */
#include "App.h"
#include "AppQuitSignals.h"
#include "Common/ActivationArguments.h"
#include "Common/AppLog.h"
#include "Common/AppServices.h"
#include "Common/FirstFrameProbe.h"
#include "Common/ImageSourceHelper.h"
#include "Common/ModelAppServices.h"
#include "Common/PickerService.h"
#include "Common/SignInRedirects.h"
#include "Common/SingleInstance.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Parsers/ArchiveReader.h"
#include "Common/QmlEngineSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

#include <memory>

Q_IMPORT_QML_PLUGIN(VellixPlugin)

using namespace Quillbeck::Vellix::App;

namespace {

// Both pointers stay null until Start has won the election. Members are destroyed in reverse
// order, so the engine goes before App.
struct Shell
{
    std::unique_ptr<App> application;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

std::shared_ptr<Common::AppServices> CreateServices()
{
    return std::make_shared<Common::ModelAppServices>();
}

// Shell and instance refer to main's locals, which last through app.exec(). The arguments and
// directory are taken by value, so the coroutine frame keeps its own copies across each co_await.
QCoro::Task<void> Start(Shell& shell, Common::SingleInstance& instance, QStringList arguments, QString workingDirectory,
                        QElapsedTimer started)
{
    // A running instance takes the command line; this process then has nothing to do.
    switch (co_await instance.Elect(arguments, workingDirectory)) {
    case Common::SingleInstance::Role::Forwarded:
        QCoreApplication::exit(0);
        co_return;
    case Common::SingleInstance::Role::Failed:
        // A second full instance would write the same files as the first.
        qCritical("Another Vellix is running but did not answer; not starting a second one");
        QCoreApplication::exit(1);
        co_return;
    case Common::SingleInstance::Role::Primary:
    case Common::SingleInstance::Role::Unguarded:
        break;
    }
    shell.application = std::make_unique<App>(CreateServices());
    shell.engine = std::make_unique<QQmlApplicationEngine>();
    Common::QmlEngineSetup::Prepare(*shell.engine);
    // The engine takes ownership of the provider. It is registered before load, so that the first
    // image requests from QML find it.
    shell.engine->addImageProvider(QString::fromLatin1(Common::PageImageProvider::ProviderId),
                                   new Common::PageImageProvider());
    shell.engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Main.qml")));
    // load returns no result, so a failure shows as an empty root list, or as a root that is not a
    // window.
    auto* window = shell.engine->rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow*>(shell.engine->rootObjects().constFirst());
    if (!window) {
        qCritical("The main window could not be created");
        QCoreApplication::exit(1);
        co_return;
    }
    App* application = shell.application.get();
    Common::WindowManager::RestoreBounds(window);
    application->AttachWindow(window);
    if (Common::FirstFrameProbe::Requested())
        new Common::FirstFrameProbe(window, application->Code(), started, application);
    // Connected before the co_await below, so a command line forwarded while Activate is suspended
    // already reaches App.
    QObject::connect(&instance, &Common::SingleInstance::ActivationReceived, application, &App::OnForwarded);
    co_await application->Activate(Common::Activation::FromCommandLine(
        arguments, workingDirectory, Common::ApplicationExecutionState::NotRunning));
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer started;
    started.start();
    // Keeps the user's locale when it is UTF-8; archive entry names need one to convert.
    Quillbeck::Vellix::Model::Parsers::InitializeUtf8Locale();
    // The controls' style and dark theme ship inside the QML module's resources.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_CONF"))
        qputenv("QT_QUICK_CONTROLS_CONF", ":/qt/qml/Vellix/qtquickcontrols2.conf");
    Quillbeck::Vellix::App::Common::PickerService::PrepareDesktopChooser();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vellix"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillbeck"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vellix"));
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    Common::AppLog::Install();
    Common::Strings::LoadTranslations();
    Common::SignInRedirects::InstallCloudSignIn();

    Common::SingleInstance instance;
    Shell shell;
    // A signal to end (logout, shutdown, kill) takes the quit path of closing the window.
    AppQuitSignals quitSignals;
    // Until Start has made App there is nothing to close, so only the event loop is ended. The
    // handler refers to shell, which is declared before quitSignals and so outlives it.
    QObject::connect(&quitSignals, &AppQuitSignals::QuitRequested, &app, [&shell] {
        if (shell.application)
            shell.application->RequestQuit();
        else
            QCoreApplication::quit();
    });
    Quillbeck::Framework::Utils::ThreadHelper::FireAndForget(
        Start(shell, instance, QCoreApplication::arguments().mid(1), QDir::currentPath(), started), "start");
    const int code = app.exec();
    // Taken down here while the QGuiApplication still exists, engine first. Either pointer may be
    // null when Start ended early; reset then does nothing.
    shell.engine.reset();
    shell.application.reset();
    return code;
}
