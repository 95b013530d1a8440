// The picture book of a sub-shelf is not tried again at every visit once the library gave up.
#include "Model/Library.h"
#include "Model/Storage/BooksDatabase.h"
#include "Model/Storage/StorageManager.h"
#include "common/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using VellixTest::Await;

namespace {

TEST(LibraryShelfPictureRetry, AGivenUpPictureBookIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Library::ResetInstance();
    BooksDatabase(StorageManager::DatabasePath()).CreateTable();
    Await(StorageManager::ClearAllBooks());
    Library& library = Library::Instance();
    auto shelf = std::make_shared<Shelf>();
    shelf->Name = QStringLiteral("Series");
    auto child = std::make_shared<Shelf>();
    child->Name = QStringLiteral("Volume set");
    // A file that is not a book: every attempt fails.
    const QString path = dir.path() + QStringLiteral("/broken.cbz");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an archive");
    file.close();
    auto broken = Book::CreateFromFile(path);
    Await(broken->Save());
    child->Books.push_back(broken);
    shelf->Shelves.push_back(child);
    library.Shelf->Shelves.push_back(shelf);

    struct Visit
    {
        int before;
        int after;
    };
    // Tried (and counted) while under the limit; no longer once it is reached.
    const Visit visits[] = {{Library::MaxFailedThumbnailCount - 1, Library::MaxFailedThumbnailCount},
                            {Library::MaxFailedThumbnailCount, Library::MaxFailedThumbnailCount}};
    for (const auto& visit : visits) {
        broken->FailedThumbnailCount = visit.before;
        Await(library.GenerateThumbnails(shelf));
        EXPECT_EQ(broken->FailedThumbnailCount, visit.after);
        EXPECT_FALSE(broken->HasThumbnail);
    }
    Library::ResetInstance();
}

} // namespace
