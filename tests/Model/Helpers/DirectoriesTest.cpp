/*
 * Exercises the folder copy on real files inside a temporary directory that goes away with each
 * test. A test writes a source tree, waits for the asynchronous copy to end, then compares a
 * sorted listing of the result and some file contents. The refusals are checked together with the
 * source still being there afterwards.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Helpers/Directories.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Helpers;
using namespace Quillbeck::Framework::Utils;
using VellixTest::Await;

namespace {

// Parent folders are made first because QFile::open doesn't create them. ASSERT_TRUE needs a void
// function, and on failure it leaves only this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened reads as empty, the same as one with no content.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Entries are relative to root and sorted, because the iterator promises no order. The Hidden flag
// is what makes ".meta" show up.
QStringList Tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST(Directories, CopiesTheTreeUnderTheGivenOrOwnName)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("Saga Book");
    WriteFile(book + "/01.jpg", "one");
    WriteFile(book + "/.meta", "m");
    WriteFile(book + "/extras/02.jpg", "two");
    WriteFile(book + "/extras/deep/03.jpg", "three");
    const QString downloads = dir.filePath("downloads");
    QDir().mkpath(downloads);

    const QString copied = Await(Directories::CopyFolderAsync(book, downloads, "1234-id"));
    EXPECT_EQ(copied, downloads + "/1234-id");
    EXPECT_EQ(Tree(copied), (QStringList{".meta", "01.jpg", "extras", "extras/02.jpg", "extras/deep",
                                         "extras/deep/03.jpg"}));
    EXPECT_EQ(ReadFile(copied + "/extras/deep/03.jpg"), "three");

    // Without a third argument the copy takes the source folder's own name.
    EXPECT_EQ(Await(Directories::CopyFolderAsync(book, downloads)), downloads + "/Saga Book");
    EXPECT_TRUE(QFile::exists(downloads + "/Saga Book/extras/02.jpg"));
}

TEST(Directories, ReplacesAnExistingFolderOfThatName)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("book");
    WriteFile(book + "/01.jpg", "new");
    const QString target = dir.filePath("downloads/id");
    WriteFile(target + "/01.jpg", "old");
    WriteFile(target + "/stale.jpg", "stale");
    Await(Directories::CopyFolderAsync(book, dir.filePath("downloads"), "id"));
    // The old folder is replaced, not merged: stale.jpg must be gone.
    EXPECT_EQ(Tree(target), QStringList{"01.jpg"});
    EXPECT_EQ(ReadFile(target + "/01.jpg"), "new");
}

TEST(Directories, RefusesNamesAndPlacesThatWouldEscapeOrLoop)
{
    QTemporaryDir dir;
    const QString book = dir.filePath("book");
    WriteFile(book + "/01.jpg", "1");
    const QString downloads = dir.filePath("downloads");
    QDir().mkpath(downloads);
    // The backslash is refused too, although POSIX allows it within a file name.
    for (const char* name : {"../evil", "a/b", "..", "a\\b"})
        EXPECT_THROW(Await(Directories::CopyFolderAsync(book, downloads, name)), ArgumentException) << name;
    // Into itself, and over a folder that holds the source.
    EXPECT_THROW(Await(Directories::CopyFolderAsync(book, book, "copy")), ArgumentException);
    // Here the target works out to be the source itself, so clearing the target first would
    // destroy what is to be copied.
    EXPECT_THROW(Await(Directories::CopyFolderAsync(book, dir.path(), "book")), ArgumentException);
    EXPECT_TRUE(QFile::exists(book + "/01.jpg"));

    EXPECT_THROW(Await(Directories::CopyFolderAsync(dir.filePath("missing"), downloads, "x")), FileNotFoundException);
    // A missing destination is an error and isn't created on the way.
    EXPECT_THROW(Await(Directories::CopyFolderAsync(book, dir.filePath("nowhere"), "x")), FileNotFoundException);

    // A link inside the source that points back up is not followed.
    QFile::link(book, book + "/loop");
    Await(Directories::CopyFolderAsync(book, downloads, "linked"));
    // The link isn't recreated in the copy either, or "loop" would be listed.
    EXPECT_EQ(Tree(downloads + "/linked"), QStringList{"01.jpg"});
}
