#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QLocalServer;
class QLocalSocket;

namespace Quillbeck::Vellix::App::Common {

// One running instance per user. The first start listens on a local socket in the user's
// runtime folder (only the user can connect); a later start hands its command line to it
// and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxMessageBytes = 64 * 1024;

    explicit SingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString DefaultServerName();
    QString ServerName() const { return _serverName; }

    // Client side: true when a running instance took the arguments.
    QCoro::Task<bool> ForwardToRunning(QStringList arguments, QString workingDirectory, int timeoutMs = 3000);

    // Server side: starts listening, clearing the socket a crashed instance left behind.
    // False when another instance listens already.
    bool Listen();
    bool IsListening() const;

Q_SIGNALS:
    void ActivationReceived(const QStringList& arguments, const QString& workingDirectory);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString _serverName;
    QPointer<QLocalServer> _server;
};

} // namespace Quillbeck::Vellix::App::Common
