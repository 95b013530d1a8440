#pragma once
#include <QString>

#include <optional>

namespace Quillbeck::Vellix::Model::Helpers {

// Taking paths apart without the file system. Local paths are POSIX, but cloud services and
// other devices write "/" and "\", so both count as separators everywhere.
class CustomPath
{
public:
    // ".gz" for "folder/file.tar.gz"; empty when the last component has no "." or ends with it.
    static QString GetExtension(const QString& path);
    // The last component, with or without its extension.
    static QString ExtractFile(const QString& path, bool withExtension);
    // The text before the last separator; empty when there is none. Throws ArgumentException
    // for an empty path.
    static QString ExtractFolder(const QString& path);
    // A UNC path ("\\server\..."), a URL ("smb://...") or a local path on a network file system.
    // A path inside a library folder is answered from that folder's state (see
    // SetLibraryFolders) without touching the file system; any other local path is probed.
    static bool IsNetworkPath(const QString& path);
    // The library's local folders. Those new to the list are undecided (not network) until
    // SetNetworkState; the others keep their state. Returns the undecided ones.
    static QStringList SetLibraryFolders(const QStringList& folders);
    static void SetNetworkState(const QString& folder, bool isNetwork);
    // Asks the file system (statfs, the mount table): blocking, for the pool.
    static bool ProbeNetworkFileSystem(const QString& path) { return IsOnNetworkFileSystem(path); }
    // Component by component after normalising separators, "." and ".."; trailing and doubled
    // separators do not matter; case does (POSIX file names are case-sensitive).
    static bool PathsAreEqual(const QString& p1, const QString& p2);
    // The one rule of the system for "lies inside a folder": `path` is `folder` or lies below
    // it, compared component by component as PathsAreEqual compares. False when either is
    // empty.
    static bool IsInFolder(const QString& path, const QString& folder);
    // The components of `path` below `folder`, joined by "/" (empty for the folder itself);
    // nothing when `path` does not lie in `folder` by IsInFolder.
    static std::optional<QString> RelativePath(const QString& path, const QString& folder);

    static bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

private:
    static qsizetype LastSeparator(const QString& path);
    static bool IsRefused(const QString& path);
    static bool IsOnNetworkFileSystem(const QString& path);
};

} // namespace Quillbeck::Vellix::Model::Helpers
