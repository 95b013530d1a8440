#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QLocalServer;
class QLocalSocket;

namespace Quillbeck::Vellix::App::Common {

// One running instance per user. The instances meet in a folder only the user can enter
// (the runtime folder, else one in the local data folder; never a shared one like /tmp):
// whoever holds the lock file there is the running instance and listens on the socket
// beside it; a later start hands its command line to it and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxMessageBytes = 64 * 1024;
    // A start that connects but does not finish its message within this time is dropped.
    static constexpr int DefaultClientTimeoutMs = 5000;
    // How long a later start keeps trying while the running instance comes up.
    static constexpr int DefaultElectionTimeoutMs = 5000;

    enum class Role {
        // This process is the running instance (it holds the lock).
        Primary,
        // A running instance took the command line: this process has nothing to do.
        Forwarded,
        // Another process holds the lock but did not take the command line: this process
        // must not start a second full instance.
        Failed,
        // No user-only folder to meet in, or no lock file can be made there: this process
        // runs on its own.
        Unguarded,
    };

    explicit SingleInstance(QString folder = DefaultFolder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The runtime folder when it is the user's own (owned by the user, no access for
    // others), else "instance" in the local data folder made so; empty when neither is.
    static QString DefaultFolder();
    QString Folder() const { return _folder; }
    QString ServerName() const;
    QString LockFilePath() const;

    // Becomes the running instance, or hands the command line to it.
    QCoro::Task<Role> Elect(QStringList arguments, QString workingDirectory,
                            int timeoutMs = DefaultElectionTimeoutMs);

    // Client side: true when a running instance took the arguments.
    QCoro::Task<bool> ForwardToRunning(QStringList arguments, QString workingDirectory, int timeoutMs = 3000);

    // Server side: takes the lock, then listens, clearing the socket a crashed instance left
    // behind. False when another process holds the lock.
    bool Listen();
    bool IsListening() const;
    bool HoldsLock() const { return _lockFd >= 0; }

    void SetClientTimeoutMs(int ms) { _clientTimeoutMs = ms; }

Q_SIGNALS:
    void ActivationReceived(const QStringList& arguments, const QString& workingDirectory);

private:
    bool TakeLock();
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString _folder;
    QPointer<QLocalServer> _server;
    int _lockFd = -1;
    // The lock file could not be opened at all (as opposed to held by another start).
    bool _lockUnavailable = false;
    int _clientTimeoutMs = DefaultClientTimeoutMs;
};

} // namespace Quillbeck::Vellix::App::Common
