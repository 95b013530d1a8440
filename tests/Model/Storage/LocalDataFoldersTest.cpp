/*
 * Tests the folders in which the program keeps thumbnails, cached pages and downloaded books, all
 * addressed by book id. The getters create the folders they need, a lookup of a missing file
 * throws, and a flag says whether a book is one file or a folder of pages. The later tests cover
 * the limits: page names stay within their folder, IsInside decides what lies in a folder, and
 * deletion works only within a library folder.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/LocalDataFolders.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Storage;
using namespace Quillbeck::Framework::Utils;
using Size = LocalDataFolders::ThumbnailSize;

namespace {

// Fixed, so that the expected file names can be written out in full.
const QUuid kId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));

// A failed assertion leaves only this helper, and the calling test goes on without the file.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array for a missing file, so the tests compare it with content that is not empty.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(LocalDataFoldersTest, ThumbnailNamesAndAddress)
{
    EXPECT_EQ(LocalDataFolders::GetThumbnailName(kId, Size::Small), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.jpg"));
    EXPECT_EQ(LocalDataFolders::GetThumbnailName(kId, Size::Wide), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e-wide.jpg"));
    EXPECT_EQ(LocalDataFolders::GetThumbnailName(kId, Size::Large), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e-big.jpg"));
    // A value outside the enum falls back to the small name, with no suffix and no exception.
    EXPECT_EQ(LocalDataFolders::GetThumbnailName(kId, Size(7)), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.jpg"));
    // Only the start and the end are compared, since the folder between them depends on the
    // machine.
    const QString url = LocalDataFolders::GetBookThumbnailUrl(kId, Size::Wide);
    EXPECT_TRUE(url.startsWith(QStringLiteral("file:///")));
    EXPECT_TRUE(url.endsWith(QStringLiteral("/thumbnails/0f8fad5b-d9cb-469f-a165-70867728950e-wide.jpg"))) << url.toStdString();
}

TEST(LocalDataFoldersTest, ThumbnailSavedTwiceKeepsTheSecondAndMissingOneFails)
{
    // A fresh id means that no thumbnail from an earlier run can exist, which the first check
    // depends on.
    const QUuid id = QUuid::createUuid();
    EXPECT_THROW(LocalDataFolders::GetBookThumbnailPath(id, Size::Small), FileNotFoundException);
    LocalDataFolders::SaveBookThumbnail(id, "first", Size::Small);
    LocalDataFolders::SaveBookThumbnail(id, "second", Size::Small);
    EXPECT_EQ(Read(LocalDataFolders::GetBookThumbnailPath(id, Size::Small)), QByteArray("second"));
    // The pattern takes in each name that begins with the id, so a leftover copy or temporary file
    // beside the thumbnail would raise the count above one.
    EXPECT_EQ(QDir(LocalDataFolders::GetThumbnailsFolder()).entryList({id.toString(QUuid::WithoutBraces) + u'*'}, QDir::Files).size(), 1);
}

TEST(LocalDataFoldersTest, GettersRecreateTheirFolderAndRacingCallersAllSucceed)
{
    // Removing the folder first shows that CreateTargetFile does not rely on one made earlier. It
    // also creates the file itself and does not merely return a path.
    QDir(LocalDataFolders::GetDownloadsFolder()).removeRecursively();
    const QString target = LocalDataFolders::CreateTargetFile(kId);
    EXPECT_TRUE(QFileInfo(target).isFile());

    QDir(LocalDataFolders::GetCacheFolder()).removeRecursively();
    QList<QFuture<QString>> racers;
    // Sixteen tasks ask for the same missing folder at once. A task that finds it just created by
    // another has to treat that as success.
    for (int i = 0; i < 16; ++i)
        racers.append(QtConcurrent::run([] { return LocalDataFolders::GetBookCacheFolder(kId); }));
    // Asking for the result waits for the task and throws again whatever it threw, so a failure in
    // any of them ends up in this test.
    for (auto& racer : racers)
        EXPECT_TRUE(QFileInfo(racer.result()).isDir());
}

TEST(LocalDataFoldersTest, TargetFolderStartsAgainEmptyAndCountsOnlyWrittenPages)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_THROW(LocalDataFolders::GetDownloadedBook(id, true), FileNotFoundException);
    QString folder = LocalDataFolders::CreateTargetFolder(id);
    // A page from an earlier attempt. Were it to survive the second CreateTargetFolder, it would
    // mix with the pages of the new download.
    Write(LocalDataFolders::CreateTargetFileForPage(folder, QStringLiteral("old.jpg")), "x");
    folder = LocalDataFolders::CreateTargetFolder(id);
    EXPECT_TRUE(QDir(folder).isEmpty());
    Write(LocalDataFolders::CreateTargetFileForPage(folder, QStringLiteral("1.jpg")), "a");
    Write(LocalDataFolders::CreateTargetFileForPage(folder, QStringLiteral("2 ü.jpg")), "b");
    // Created but left without bytes, as when a download stops before the page arrives. Three
    // files exist, yet the count below is 2.
    LocalDataFolders::CreateTargetFileForPage(folder, QStringLiteral("3.jpg"));
    EXPECT_EQ(LocalDataFolders::GetDownloadedPagesCount(id, true), 2);
    EXPECT_EQ(LocalDataFolders::GetDownloadedBook(id, true), folder);
    try {
        // A single-file book has no pages to count, so the question is refused and not answered
        // with 0 or 1.
        LocalDataFolders::GetDownloadedPagesCount(id, false);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Only available for folder books");
    }
}

TEST(LocalDataFoldersTest, PageNamesFromARemoteServiceCannotLeaveTheFolder)
{
    const QString folder = LocalDataFolders::CreateTargetFolder(QUuid::createUuid());
    // Where ../escaped.jpg would land if the name were simply joined to the folder.
    const QString outside = QFileInfo(folder).absolutePath() + QStringLiteral("/escaped.jpg");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    QFile::link(QFileInfo(folder).absolutePath(), folder + QStringLiteral("/up"));
    // A page name has to be one plain name. Separators of either kind, the two dot entries, an
    // absolute path, an empty name and an embedded null character are all refused; the backslash
    // counts even on systems where it is an ordinary character.
    for (const QString& name : {QStringLiteral("../escaped.jpg"), QStringLiteral(".."), QStringLiteral("."),
                                QStringLiteral("a/b.jpg"), QStringLiteral("..\\escaped.jpg"), QStringLiteral("/etc/x"),
                                QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        EXPECT_THROW(LocalDataFolders::CreateTargetFileForPage(folder, name), ArgumentException) << name.toStdString();
    }
    // Throwing alone is not enough: the file must not have been created before the name was
    // refused.
    EXPECT_FALSE(QFile::exists(outside));
    // A name with dots inside is an ordinary name.
    EXPECT_NO_THROW(LocalDataFolders::CreateTargetFileForPage(folder, QStringLiteral("..page..1.jpg")));
}

TEST(LocalDataFoldersTest, InsideIsTheOneRuleAfterResolvingLinks)
{
    QTemporaryDir dir;
    const QString comics = dir.path() + QStringLiteral("/Comics");
    QDir().mkpath(comics + QStringLiteral("/Sub"));
    QDir().mkpath(dir.path() + QStringLiteral("/Comics2"));
    // The file does not exist, so the answer has to work for paths that are not on disk.
    EXPECT_TRUE(LocalDataFolders::IsInside(comics + QStringLiteral("/Sub/a.cbz"), comics));
    // A slash at the end of the folder changes nothing.
    EXPECT_TRUE(LocalDataFolders::IsInside(comics + QStringLiteral("/Sub"), comics + QStringLiteral("/")));
    // The folder itself is no entry of its own, and a sibling sharing the prefix is outside.
    EXPECT_FALSE(LocalDataFolders::IsInside(comics, comics));
    // A plain comparison of prefixes would accept this one, because Comics2 starts with Comics.
    EXPECT_FALSE(LocalDataFolders::IsInside(dir.path() + QStringLiteral("/Comics2/a.cbz"), comics));
    // The text begins with the folder's path, but once .. is resolved the file lies in Comics2.
    EXPECT_FALSE(LocalDataFolders::IsInside(comics + QStringLiteral("/../Comics2/a.cbz"), comics));
}

TEST(LocalDataFoldersTest, CopyAndRemoveDownloadedBooks)
{
    QTemporaryDir dir;
    const QUuid fileId = QUuid::createUuid(), folderId = QUuid::createUuid();
    Write(dir.path() + QStringLiteral("/b.cbz"), "bytes");
    QDir().mkpath(dir.path() + QStringLiteral("/pages"));
    Write(dir.path() + QStringLiteral("/pages/1.jpg"), "p");
    // The last argument chooses between copying one file and copying a folder with its pages; the
    // later lookup and removal have to pass the same value.
    LocalDataFolders::CopyBookToLocal(dir.path() + QStringLiteral("/b.cbz"), fileId, false);
    LocalDataFolders::CopyBookToLocal(dir.path() + QStringLiteral("/pages"), folderId, true);
    EXPECT_EQ(Read(LocalDataFolders::GetDownloadedBook(fileId, false)), QByteArray("bytes"));
    EXPECT_EQ(Read(LocalDataFolders::GetDownloadedBook(folderId, true) + QStringLiteral("/1.jpg")), QByteArray("p"));
    LocalDataFolders::RemoveDownloadedBook(fileId, false);
    LocalDataFolders::RemoveDownloadedBook(folderId, true);
    // Removing a book that was never downloaded does nothing and does not throw, so callers need
    // not check first.
    LocalDataFolders::RemoveDownloadedBook(QUuid::createUuid(), false);
    EXPECT_THROW(LocalDataFolders::GetDownloadedBook(fileId, false), FileNotFoundException);
    EXPECT_THROW(LocalDataFolders::GetDownloadedBook(folderId, true), FileNotFoundException);
    // The originals are untouched.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/b.cbz")));
}

TEST(LocalDataFoldersTest, DeleteFromDeviceOnlyInsideALibraryFolderAndNeverForARemoteBook)
{
    QTemporaryDir library, elsewhere;
    const QString book = library.path() + QStringLiteral("/Comics/x.cbz");
    QDir().mkpath(library.path() + QStringLiteral("/Comics"));
    Write(book, "b");
    const QString foreign = elsewhere.path() + QStringLiteral("/y.cbz");
    Write(foreign, "f");
    // Only the top folder is listed; the book lies one level deeper, so depth below a library
    // folder does not matter.
    const QStringList folders{library.path()};

    // A remote book whose path happens to be a real local path.
    EXPECT_THROW(LocalDataFolders::DeleteBookFromDevice(book, false, true, folders), UnauthorizedAccessException);
    // Not remote, but outside each listed folder, so it is refused although the file exists.
    EXPECT_THROW(LocalDataFolders::DeleteBookFromDevice(foreign, false, false, folders), UnauthorizedAccessException);
    // Starts inside the library and climbs out: from Comics, two steps up reach the parent of the
    // library folder, and the path then goes down to the other temporary folder. It has to be
    // resolved before it is compared.
    EXPECT_THROW(LocalDataFolders::DeleteBookFromDevice(library.path() + QStringLiteral("/Comics/../../")
                                                            + QFileInfo(elsewhere.path()).fileName() + QStringLiteral("/y.cbz"),
                                                        false, false, folders),
                 UnauthorizedAccessException);
    // The library folder does not count as inside itself, so a whole library cannot be deleted as
    // if it were a folder book.
    EXPECT_THROW(LocalDataFolders::DeleteBookFromDevice(library.path(), true, false, folders), UnauthorizedAccessException);
    // The refusals must come before any deletion, so both files are still there.
    EXPECT_TRUE(QFile::exists(book));
    EXPECT_TRUE(QFile::exists(foreign));

    LocalDataFolders::DeleteBookFromDevice(book, false, false, folders);
    EXPECT_FALSE(QFile::exists(book));
    // Deleting again passes the folder check and then finds no file, which is reported as missing
    // and not as a refusal.
    EXPECT_THROW(LocalDataFolders::DeleteBookFromDevice(book, false, false, folders), FileNotFoundException);
}
