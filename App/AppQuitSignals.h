#pragma once
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace Quillbeck::Vellix::App {

// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, kill, Ctrl+C) into QuitRequested on
// the main thread, so the process ends through the same quit path as closing the window
// instead of at once. One at a time; the previous handlers come back when it goes.
class AppQuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit AppQuitSignals(QObject* parent = nullptr);
    ~AppQuitSignals() override;
    AppQuitSignals(const AppQuitSignals&) = delete;
    AppQuitSignals& operator=(const AppQuitSignals&) = delete;

    bool IsInstalled() const { return _installed; }

Q_SIGNALS:
    void QuitRequested(int signalNumber);

private:
    void OnReadable();

    std::unique_ptr<QSocketNotifier> _notifier;
    bool _installed = false;
};

} // namespace Quillbeck::Vellix::App
