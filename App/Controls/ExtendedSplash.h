#pragma once
#include "Controls/Frame.h"
#include "Common/ActivationArguments.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::App {
class AppCode;
}

namespace Quillbeck::Vellix::App::Controls {

// The window's content while the model starts: the splash image, a progress ring and,
// during a one-time migration, a progress text. Its frame becomes the main page's frame.
class ExtendedSplash : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ExtendedSplashCode)
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QString Subtitle READ Subtitle NOTIFY SplashChanged)
    Q_PROPERTY(bool SubtitleVisible READ SubtitleVisible NOTIFY SplashChanged)
    Q_PROPERTY(bool ProgressRingVisible READ ProgressRingVisible NOTIFY SplashChanged)
    Q_PROPERTY(bool ImageVisible READ ImageVisible NOTIFY SplashChanged)
public:
    ExtendedSplash(AppCode* appCode, QObject* parent = nullptr);

    void ShowLoadingText(const QString& text);
    // The first navigation, then hides the busy indicator and starts the start-up notices.
    QCoro::Task<void> DismissExtendedSplash(Common::LaunchArgument argument);
    // The view reports that the splash image has loaded (or failed to): the window shows.
    Q_INVOKABLE void extendedSplashImage_ImageOpened();
    // Starts the start-up notices job without waiting for it.
    void DisplayNotifications();

    Frame* RootFrame() const { return _rootFrame; }
    QString Subtitle() const { return _subtitle; }
    bool SubtitleVisible() const { return _subtitleVisible; }
    bool ProgressRingVisible() const { return _progressRingVisible; }
    bool ImageVisible() const { return _imageVisible; }

Q_SIGNALS:
    void SplashChanged();

private:
    QPointer<AppCode> _appCode;
    // Handed over to the main page, which keeps it for the rest of the process.
    QPointer<Frame> _rootFrame;
    QString _subtitle;
    bool _subtitleVisible = false;
    bool _progressRingVisible = true;
    bool _imageVisible = true;
    bool _imageOpened = false;
};

} // namespace Quillbeck::Vellix::App::Controls
