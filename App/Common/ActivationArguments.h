#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace Quillbeck::Vellix::App::Common {

// What the process was in when an activation arrived.
enum class ApplicationExecutionState { NotRunning = 0, Running = 1, Suspended = 2, Terminated = 3, ClosedByUser = 4 };

// The launch argument: "openUrl:<address>", exactly "book-<id>" or "shelf-<id>", or anything
// else (which names nothing).
struct LaunchArgument
{
    enum class Kind { None, Book, Shelf, OpenUrl };
    Kind ArgumentKind = Kind::None;
    QString Raw;
    // Book or shelf id.
    QUuid Id;
    // For OpenUrl: the address, valid only when it is an absolute http or https address.
    QUrl Url;
    QString UrlText;

    static LaunchArgument Parse(const QString& argument);
    bool NamesBookOrShelf() const { return ArgumentKind == Kind::Book || ArgumentKind == Kind::Shelf; }
    bool HasOpenableUrl() const { return ArgumentKind == Kind::OpenUrl && Url.isValid(); }
};

struct LaunchActivatedEventArgs
{
    QString Arguments;
    ApplicationExecutionState PreviousExecutionState = ApplicationExecutionState::NotRunning;
};

struct FileActivatedEventArgs
{
    QStringList Files; // absolute local paths
};

struct ProtocolActivatedEventArgs
{
    QUrl Uri;
};

// How a command line (ours, or one a second start forwarded) asks to be handled.
struct Activation
{
    enum class Kind { Launch, File, Protocol };
    Kind ActivationKind = Kind::Launch;
    LaunchActivatedEventArgs Launch;
    FileActivatedEventArgs File;
    ProtocolActivatedEventArgs Protocol;

    // `arguments` excludes the program name; relative paths resolve against `workingDirectory`.
    static Activation FromCommandLine(const QStringList& arguments, const QString& workingDirectory,
                                      ApplicationExecutionState previousState);
    // The redirect schemes of the three cloud services.
    static const QStringList& RedirectSchemes();
};

} // namespace Quillbeck::Vellix::App::Common
