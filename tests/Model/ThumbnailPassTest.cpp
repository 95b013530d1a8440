#include "Model/Storage/StorageManager.h"
#include "Model/ThumbnailPass.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

using namespace Quillbeck::Vellix::Model;
using Quillbeck::Vellix::Model::Helpers::ImageHelper;
using Quillbeck::Vellix::Model::Storage::StorageManager;
using VellixTest::Await;

namespace {

QByteArray Stored(const QUuid& id)
{
    QFile file(StorageManager::LocalFolderPath() + "/thumbnails/" +
               StorageManager::GetThumbnailName(id, ImageHelper::ThumbnailSize::Small));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Thumbnails handed to the writer while it waits for the storage lock go out together, each
// to its own book's file; one no longer wanted is left out, and the others are not held up.
TEST(ThumbnailWriterTest, WritesWhatArrivesMeanwhileAndLeavesOutWhatIsNoLongerWanted)
{
    QDir(StorageManager::LocalFolderPath() + "/thumbnails").removeRecursively();
    auto writer = std::make_shared<ThumbnailWriter>();
    std::vector<QUuid> ids;
    std::vector<QCoro::Task<bool>> writes;
    {
        // Someone else holds the lock: every write queues behind it.
        auto held = Await(StorageManager::TakeOwnership());
        for (int i = 0; i < 10; ++i) {
            ids.push_back(QUuid::createUuid());
            const bool wanted = i != 3;
            writes.push_back(writer->Write(ids.back(), QByteArray("thumbnail ") + QByteArray::number(i),
                                           ImageHelper::ThumbnailSize::Small, [wanted] { return wanted; }));
        }
        for (const auto& write : writes)
            EXPECT_FALSE(write.isReady());
    }
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Await(std::move(writes[size_t(i)])), i != 3);
        EXPECT_EQ(Stored(ids[size_t(i)]), i == 3 ? QByteArray() : QByteArray("thumbnail ") + QByteArray::number(i));
    }
    // A later thumbnail starts a new group by itself.
    const QUuid late = QUuid::createUuid();
    EXPECT_TRUE(Await(writer->Write(late, "late", ImageHelper::ThumbnailSize::Small, {})));
    EXPECT_EQ(Stored(late), "late");
}

// One set of buffers per job running at once, each handed on to the next job when its own
// ends: a pass of jobs one after the other keeps using the first set.
TEST(ThumbnailScratchTest, SetsAreHandedOnFromJobToJob)
{
    auto scratch = std::make_shared<ThumbnailScratch>();
    ThumbnailScratch::Buffers* first = nullptr;
    {
        ThumbnailScratch::Lease lease(scratch);
        lease->page = QByteArray(1000, 'p');
        first = &*lease;
    }
    {
        ThumbnailScratch::Lease lease(scratch);
        EXPECT_EQ(&*lease, first);
        EXPECT_EQ(lease->page.size(), 1000) << "the memory comes with the set";
        ThumbnailScratch::Lease second(scratch);
        EXPECT_NE(&*second, first);
    }
    EXPECT_EQ(scratch->SetsMade(), 2u);
    std::thread other([&] {
        ThumbnailScratch::Lease onAnotherThread(scratch);
        onAnotherThread->page.resize(10);
    });
    other.join();
    EXPECT_EQ(scratch->SetsMade(), 2u);
}

} // namespace
