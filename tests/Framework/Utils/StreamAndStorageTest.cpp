/*
 * Checks stream copying, whole-text file access, folder clearing and stable sorting, using
 * in-memory buffers and real temporary folders. The local helpers build the inputs: a device that
 * reads in small pieces, random bytes, and files with their parent folders. Results are compared
 * as complete contents or as a sorted listing of the tree, so stale or surplus data shows up as
 * well as missing data. Asynchronous calls go through Await, which brings their result or
 * exception back into the test.
 */
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/StableSort.h"
#include "Framework/Utils/StorageFileExtensions.h"
#include "Framework/Utils/StorageFolderExtensions.h"
#include "Framework/Utils/StreamHelper.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <numeric>
#include <unistd.h>

using namespace Quillbeck::Framework::Utils;
using VellixTest::Await;

namespace {

// A seekable stream that hands out at most a few bytes per read, as archive entry streams do,
// and optionally ends before the size it reports.
class ShortReadDevice : public QIODevice
{
public:
    // The device opens itself, so a test can pass it straight to a copy. Giving reportedSize more
    // than the data holds makes a stream that ends early.
    ShortReadDevice(QByteArray data, qint64 reportedSize, qint64 perRead)
        : _data(std::move(data)), _reportedSize(reportedSize), _perRead(perRead)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return _reportedSize; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 at = pos();
        // The smallest of three limits wins: the room offered, the cap per read and the bytes
        // left. With 100003 bytes and a cap of 7, the read at position 100002 yields 1 byte. At or
        // past the end the result is zero or negative, which becomes 0 below.
        const qint64 n = std::min({max, _perRead, qint64(_data.size()) - at});
        if (n <= 0)
            return 0;
        memcpy(out, _data.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _data;
    qint64 _reportedSize;
    qint64 _perRead;
};

// The buffer may start uninitialized because the loop overwrites all n bytes before it is
// returned.
QByteArray RandomBytes(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Parent folders are created first, so tests can name nested paths directly. The function returns
// void because ASSERT_TRUE needs that; a failed open leaves this helper but not the calling test.
// The file is flushed and closed when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Paths are relative to root and sorted, since the iterator promises no order. Links to folders
// are listed but not entered, because FollowSymlinks is not set.
QStringList Tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST(StreamHelper, CopyStreamCopiesEverythingAndRewinds)
{
    const QByteArray data = RandomBytes(200000);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    // A copy that began at the current position would find nothing to read here.
    source.seek(source.size()); // positioned at its end
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    StreamHelper::CopyStream(source, target);
    EXPECT_EQ(target.data(), data);
    EXPECT_EQ(source.pos(), 0);
    EXPECT_EQ(target.pos(), 0);

    // A longer old target keeps no tail.
    QBuffer small;
    // The target still holds 200000 bytes from the first copy, so it must be cut to 3 bytes, not
    // merely overwritten at the front.
    small.setData("abc");
    small.open(QIODevice::ReadOnly);
    StreamHelper::CopyStream(small, target);
    EXPECT_EQ(target.data(), QByteArray("abc"));

    QBuffer empty, emptyTarget;
    empty.open(QIODevice::ReadOnly);
    emptyTarget.open(QIODevice::ReadWrite);
    StreamHelper::CopyStream(empty, emptyTarget);
    EXPECT_TRUE(emptyTarget.data().isEmpty());
}

TEST(StreamHelper, CopyStreamLoopsOverShortReadsAndFailsOnAnEarlyEnd)
{
    const QByteArray data = RandomBytes(100003);
    // At 7 bytes a read, 100003 bytes take 14286 full reads and a last one of a single byte. A
    // copy that took one short read for the end would stop after 7 bytes.
    ShortReadDevice shortReads(data, data.size(), 7);
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    StreamHelper::CopyStream(shortReads, target);
    EXPECT_EQ(target.data(), data);

    // The stream promises 100003 bytes but runs dry after 60000. The copy must throw instead of
    // passing off the shorter data as complete.
    ShortReadDevice truncated(data.left(60000), data.size(), 4096);
    QBuffer target2;
    target2.open(QIODevice::ReadWrite);
    EXPECT_THROW(StreamHelper::CopyStream(truncated, target2), IOException);

    // This buffer was never opened, and the copy must report that as an IOException too.
    QBuffer closed;
    EXPECT_THROW(StreamHelper::CopyStream(closed, target2), IOException);
}

TEST(StreamHelper, CopyStreamIntoAFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("page.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file starts with 5000 bytes and its position at their end. Copying 3000 bytes must
    // shorten it, or readAll below would return 2000 old bytes after the new ones.
    file.write(RandomBytes(5000));
    const QByteArray data = RandomBytes(3000);
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    StreamHelper::CopyStream(source, file);
    EXPECT_EQ(file.pos(), 0);
    EXPECT_EQ(file.readAll(), data);
}

TEST(StreamHelper, ConvertToRandomAccessStream)
{
    QBuffer source;
    source.setData("page bytes");
    source.open(QIODevice::ReadWrite);
    // Starting halfway shows that the copy covers all ten bytes, not just the five after the
    // position.
    source.seek(5);
    auto copy = Await(StreamHelper::ConvertToRandomAccessStream(source));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->pos(), 0);
    EXPECT_EQ(copy->readAll(), QByteArray("page bytes"));
    // The copy is its own: writing to it leaves the source alone.
    copy->seek(0);
    copy->write("X");
    EXPECT_EQ(source.data(), QByteArray("page bytes"));

    // Unlike the source of CopyStream, this one may be closed: the result is an open stream of
    // size zero.
    QBuffer empty;
    auto emptyCopy = Await(StreamHelper::ConvertToRandomAccessStream(empty));
    EXPECT_EQ(emptyCopy->size(), 0);
    EXPECT_TRUE(emptyCopy->isOpen());
}

TEST(StorageFileExtensions, WritesAndReadsWholeText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("_library.xml");
    // A null string still creates the file, with no bytes in it.
    Await(StorageFileExtensions::WriteAllTextAsync(path, QString()));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    const QString text = QString::fromUtf8("<Library name=\"Bände ✓\"/>\n");
    // The doubled text goes first, so the single one that follows would leave a visible tail if
    // the file were not shortened.
    Await(StorageFileExtensions::WriteAllTextAsync(path, text + text));
    Await(StorageFileExtensions::WriteAllTextAsync(path, text));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text.toUtf8()); // no byte-order mark, no stale tail
    EXPECT_EQ(Await(StorageFileExtensions::ReadAllTextAsync(path)), text);

    // A byte-order mark is honoured and dropped.
    WriteFile(dir.filePath("bom8.xml"), "\xEF\xBB\xBFhello");
    EXPECT_EQ(Await(StorageFileExtensions::ReadAllTextAsync(dir.filePath("bom8.xml"))), "hello");
    // The explicit length keeps the zero bytes of the UTF-16 text; without it the array would end
    // at the first one. The six bytes are the little-endian mark and two characters.
    WriteFile(dir.filePath("bom16.xml"), QByteArray("\xFF\xFEh\0i\0", 6));
    EXPECT_EQ(Await(StorageFileExtensions::ReadAllTextAsync(dir.filePath("bom16.xml"))), "hi");
}

TEST(StorageFileExtensions, FailuresKeepTheirKind)
{
    QTemporaryDir dir;
    EXPECT_THROW(Await(StorageFileExtensions::ReadAllTextAsync(dir.filePath("missing.xml"))), FileNotFoundException);
    EXPECT_THROW(Await(StorageFileExtensions::WriteAllTextAsync(dir.filePath("no/such/dir/a.xml"), "x")),
                 FileNotFoundException);
    // Root may write whatever the permission bits say, so the check makes sense only for an
    // ordinary user.
    if (geteuid() != 0) {
        const QString locked = dir.filePath("locked.xml");
        WriteFile(locked, "x");
        QFile::setPermissions(locked, QFileDevice::ReadOwner);
        EXPECT_THROW(Await(StorageFileExtensions::WriteAllTextAsync(locked, "y")), UnauthorizedAccessException);
    }
}

TEST(StorageFolderExtensions, DeleteFolderContentsLeavesTheFolderEmpty)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    WriteFile(cache + "/loose.bin", "1");
    // Hidden entries count as contents and must go as well.
    WriteFile(cache + "/.hidden", "1");
    WriteFile(cache + "/book1/0.jpg", "1");
    WriteFile(cache + "/book1/deep/er/1.jpg", "1");
    QDir().mkpath(cache + "/empty");
    // A link to a folder outside is removed as a link; what it points at survives.
    WriteFile(dir.filePath("outside/keep.jpg"), "1");
    QFile::link(dir.filePath("outside"), cache + "/link");

    Await(StorageFolderExtensions::DeleteFolderContentsAsync(cache, StorageDeleteOption::PermanentDelete));
    EXPECT_TRUE(QDir(cache).exists());
    EXPECT_EQ(Tree(cache), QStringList());
    EXPECT_TRUE(QFile::exists(dir.filePath("outside/keep.jpg")));

    // A missing folder is an error, not an already empty one.
    EXPECT_THROW(Await(StorageFolderExtensions::DeleteFolderContentsAsync(dir.filePath("missing"),
                                                                         StorageDeleteOption::PermanentDelete)),
                 FileNotFoundException);
}

TEST(StorageFolderExtensions, DeleteSubfolderKeepsTheExceptionAndTopFiles)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    WriteFile(cache + "/loose.bin", "1");
    WriteFile(cache + "/a/0.jpg", "1");
    WriteFile(cache + "/b/0.jpg", "1");
    WriteFile(cache + "/b/sub/1.jpg", "1");
    WriteFile(cache + "/c/0.jpg", "1");
    // The exception is given with a trailing slash and must still match the folder b. Folders a
    // and c go, b keeps its whole subtree, and the loose file stays because only subfolders are
    // deleted.
    Await(StorageFolderExtensions::DeleteSubfolderAsync(cache, StorageDeleteOption::PermanentDelete, cache + "/b/"));
    EXPECT_EQ(Tree(cache), (QStringList{"b", "b/0.jpg", "b/sub", "b/sub/1.jpg", "loose.bin"}));

    Await(StorageFolderExtensions::DeleteSubfolderAsync(cache, StorageDeleteOption::PermanentDelete));
    EXPECT_EQ(Tree(cache), (QStringList{"loose.bin"}));
}

TEST(StorageFolderExtensions, FirstFailureStopsAndPropagates)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    WriteFile(cache + "/a/0.jpg", "1");
    WriteFile(cache + "/b/0.jpg", "1");
    // Without write permission on a, its file can be listed but not removed, so deleting the
    // folder fails.
    QFile::setPermissions(cache + "/a", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(Await(StorageFolderExtensions::DeleteFolderContentsAsync(cache, StorageDeleteOption::PermanentDelete)),
                 UnauthorizedAccessException);
    // Write permission is given back so that the temporary folder can be removed at the end of the
    // test.
    QFile::setPermissions(cache + "/a", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The file in b is still there, so the deletion ended at the failure in a instead of carrying
    // on.
    EXPECT_TRUE(QFile::exists(cache + "/b/0.jpg"));
}

TEST(StableSort, IsStableAndSurvivesAnInconsistentComparison)
{
    // The first number is the sort key and the second the original index. With 1000 items on 20
    // keys there must be ties, and the index shows whether they kept their order.
    std::vector<std::pair<int, int>> items;
    for (int i = 0; i < 1000; ++i)
        items.emplace_back(QRandomGenerator::global()->bounded(20), i);
    auto sorted = items;
    // The comparison returns a sign, not a bool: keys 3 and 7 give -4, so 3 comes first, and equal
    // keys give 0.
    StableSort(sorted, [](const auto& a, const auto& b) { return a.first - b.first; });
    auto expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(sorted, expected);

    // Random answers: still a permutation of the input, no crash.
    std::vector<int> values(5000);
    std::iota(values.begin(), values.end(), 0);
    auto shuffled = values;
    // The answers are -1, 0 or 1 at random, which breaks the ordering that std::sort demands of
    // its comparison. The proper sort afterwards restores 0 to 4999 only if no element was lost or
    // doubled.
    StableSort(shuffled, [](int, int) { return QRandomGenerator::global()->bounded(3) - 1; });
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, values);
}
