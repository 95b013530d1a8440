/*
 * Sorts command-line text into one activation: a cloud sign-in redirect, files to open, or a plain
 * launch. FromCommandLine walks the arguments in order and uses LaunchArgument::Parse to tell a
 * launch argument from a possible file name. A redirect wins over everything else and files win
 * over a launch argument. Launch.Arguments keeps the raw text, which has to be parsed again to get
 * the id or address.
 */
#include "Common/ActivationArguments.h"

#include <QDir>
#include <QFileInfo>

namespace Quillbeck::Vellix::App::Common {

namespace {

// The id of "<marker><id>": the argument is exactly the marker and a GUID in one of its
// standard textual forms (with or without braces and hyphens); anything else names nothing.
QUuid ParseId(const QString& argument, const QString& marker)
{
    if (!argument.startsWith(marker))
        return {};
    const QString rest = argument.mid(marker.size());
    // QUuid reads a GUID at the start of a longer text too.
    const bool braced = rest.startsWith(u'{') && rest.endsWith(u'}');
    // The lengths are 32 bare digits, 36 with hyphens and 38 with hyphens and braces. "book-"
    // followed by a GUID and one more character has 37 left and is refused.
    if (rest.size() != 32 && rest.size() != 36 && !(rest.size() == 38 && braced))
        return {};
    QUuid id = rest.size() == 32 ? QUuid() : QUuid::fromString(rest);
    if (id.isNull() && rest.size() == 32) {
        // The bare form gets its hyphens at 8-4-4-4-12 before QUuid reads it.
        const QString hyphenated = rest.mid(0, 8) + u'-' + rest.mid(8, 4) + u'-' + rest.mid(12, 4) + u'-'
            + rest.mid(16, 4) + u'-' + rest.mid(20);
        id = QUuid::fromString(hyphenated);
    }
    return id;
}

} // namespace

LaunchArgument LaunchArgument::Parse(const QString& argument)
{
    static const QString book = QStringLiteral("book-");
    static const QString shelf = QStringLiteral("shelf-");
    static const QString openUrl = QStringLiteral("openUrl:");
    LaunchArgument result;
    result.Raw = argument;
    // First: a web address may well hold "book-" or "shelf-".
    if (argument.startsWith(openUrl)) {
        result.ArgumentKind = Kind::OpenUrl;
        result.UrlText = argument.mid(openUrl.size()).trimmed();
        const QUrl url(result.UrlText, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.isRelative() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
            result.Url = url;
    } else if (const QUuid bookId = ParseId(argument, book); !bookId.isNull()) {
        result.ArgumentKind = Kind::Book;
        result.Id = bookId;
    } else if (const QUuid shelfId = ParseId(argument, shelf); !shelfId.isNull()) {
        result.ArgumentKind = Kind::Shelf;
        result.Id = shelfId;
    }
    return result;
}

const QStringList& Activation::RedirectSchemes()
{
    static const QStringList schemes{QStringLiteral("vellix-dropbox"), QStringLiteral("vellix.gdrive"),
                                     QStringLiteral("vellix.onedrive")};
    return schemes;
}

Activation Activation::FromCommandLine(const QStringList& arguments, const QString& workingDirectory,
                                       ApplicationExecutionState previousState)
{
    Activation activation;
    activation.Launch.PreviousExecutionState = previousState;
    QStringList files;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        const int colon = argument.indexOf(u':');
        // Returns at once, so files collected from earlier arguments are dropped. The scheme must
        // match in exact case.
        if (colon > 0 && RedirectSchemes().contains(argument.left(colon))) {
            activation.ActivationKind = Kind::Protocol;
            activation.Protocol.Uri = QUrl(argument);
            return activation;
        }
        // Stays empty for book, shelf and openUrl arguments, so these are not looked up on disk
        // even if a file has that name.
        QString path;
        if (argument.startsWith(QStringLiteral("file://")))
            path = QUrl(argument).toLocalFile();
        else if (LaunchArgument::Parse(argument).ArgumentKind == LaunchArgument::Kind::None)
            path = QDir(workingDirectory).absoluteFilePath(argument);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            files << QDir::cleanPath(path);
            continue;
        }
        // Only the first argument that is neither a redirect nor an existing file is kept; a path
        // that does not exist can end up here too.
        if (activation.Launch.Arguments.isEmpty())
            activation.Launch.Arguments = argument;
    }
    if (!files.isEmpty()) {
        activation.ActivationKind = Kind::File;
        activation.File.Files = files;
    }
    return activation;
}

} // namespace Quillbeck::Vellix::App::Common
