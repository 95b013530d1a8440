/*
 * Copies a folder tree in two stages. CopyFolder checks the folders, the name and the overlap of
 * source and target; CopyInto then replaces the target and calls itself for the subfolders. The
 * checks must come first, because CopyInto deletes what stands at the target before it copies
 * anything.
 */
#include "Model/Helpers/Directories.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"
#include "Framework/Utils/StorageFolderExtensions.h"
#include "Framework/Utils/ThreadHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Quillbeck::Vellix::Model::Helpers {

using namespace Quillbeck::Framework::Utils;

namespace {

// The name is joined to the container path, so a separator or ".." would place the copy somewhere
// else.
bool IsSingleComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

QString CopyInto(const QFileInfo& source, const QString& container, const QString& name)
{
    const QString target = QDir(container).filePath(name);
    const QFileInfo existing(target);
    // The link test comes first because isDir() follows links: removing the link leaves the folder
    // it points to untouched, while the branch below would empty that folder.
    if (existing.isSymLink() || existing.isFile()) {
        if (!QFile::remove(target))
            FileErrors::Throw(target, QStringLiteral("cannot replace"));
    } else if (existing.isDir()) {
        StorageFolderExtensions::DeleteFolderContents(target, StorageDeleteOption::PermanentDelete);
        if (!QDir().rmdir(target))
            FileErrors::Throw(target, QStringLiteral("cannot replace"));
    }
    if (!QDir().mkdir(target))
        FileErrors::Throw(container, QStringLiteral("cannot create a folder in"));

    const QDir dir(source.absoluteFilePath());
    // Hidden entries are part of the copy. Leaving out "." and ".." keeps the recursion from
    // entering the folder itself or its parent.
    const auto filter = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | filter, QDir::Name)) {
        const QString to = QDir(target).filePath(file.fileName());
        // QFile::copy does not overwrite, so a file already there has to go first.
        if (QFileInfo::exists(to) && !QFile::remove(to))
            FileErrors::Throw(to, QStringLiteral("cannot replace"));
        if (!QFile::copy(file.absoluteFilePath(), to))
            FileErrors::Throw(file.absoluteFilePath(), QStringLiteral("cannot copy"));
    }
    for (const QFileInfo& child : dir.entryInfoList(QDir::Dirs | filter, QDir::Name))
        if (!child.isSymLink())
            CopyInto(child, target, child.fileName());
    return target;
}

} // namespace

QString Directories::CopyFolder(const QString& source, const QString& destinationContainer, const QString& desiredName)
{
    const QFileInfo from(source);
    if (!from.isDir())
        FileErrors::Throw(source, QStringLiteral("folder not found"));
    if (!QFileInfo(destinationContainer).isDir())
        FileErrors::Throw(destinationContainer, QStringLiteral("folder not found"));
    // A source written with a closing slash has an empty fileName(), so it needs a desiredName to
    // pass the next check.
    const QString name = desiredName.isEmpty() ? from.fileName() : desiredName;
    if (!IsSingleComponent(name))
        throw ArgumentException("desiredName must be a single folder name", "desiredName");
    // Copying a folder into itself would never end.
    const QString sourceReal = from.canonicalFilePath() + QLatin1Char('/');
    // The added slashes keep "/a/bc" from counting as inside "/a/b". The canonical form sees
    // through links, and the source itself as destination is refused too.
    const QString targetReal = QFileInfo(destinationContainer).canonicalFilePath() + QLatin1Char('/');
    if (targetReal.startsWith(sourceReal))
        throw ArgumentException("destination is inside the source folder", "destinationContainer");
    // Replacing the target must not delete the source.
    const QFileInfo target(QDir(destinationContainer).filePath(name));
    // Copying "/d/x/y" into "/d" as "x" would delete "/d/x" with the source in it; copying "/d/x"
    // onto itself is caught as well. A link is exempt because only the link is removed.
    if (target.isDir() && !target.isSymLink() && sourceReal.startsWith(target.canonicalFilePath() + QLatin1Char('/')))
        throw ArgumentException("the folder to replace holds the source folder", "desiredName");
    return CopyInto(from, destinationContainer, name);
}

// The arguments are taken by value so that they live in the coroutine while the pool works.
QCoro::Task<QString> Directories::CopyFolderAsync(QString source, QString destinationContainer, QString desiredName)
{
    co_return co_await ThreadHelper::RunOnPool(&CopyFolder, source, destinationContainer, desiredName);
}

} // namespace Quillbeck::Vellix::Model::Helpers
