#pragma once
// Libraries for the tile view models: a library object of the test's own, books and shelves
// made in memory, thumbnails written to the data folder, and a context whose dialogs,
// banner and kids corner the test controls.
#include "Common/Strings.h"
#include "Common/ThumbnailSource.h"
#include "Model/Library.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"
#include "Mvvm/LibraryContext.h"
#include "Mvvm/LibraryItemViewModel.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace TilesTest {

using namespace Quillbeck::Vellix;
using namespace Quillbeck::Vellix::App;
using Model::Book;
using Model::BookPtr;
using Model::Shelf;
using Model::ShelfPtr;

class FakeContext : public Mvvm::LibraryContext
{
public:
    using LibraryContext::LibraryContext;

    bool kidsCorner = false;
    QSet<QString> pinnedTiles;
    QStringList errors;
    QStringList dialogs;
    QString dialogAnswer = QStringLiteral("cancel");
    QStringList notifier;
    QList<BookPtr> rendered;
    // The books handed to the thumbnail loop, one list per call, and the stops asked for.
    QList<std::vector<BookPtr>> thumbnailRuns;
    int thumbnailStops = 0;

    bool IsRunningInKidsCorner() const override { return kidsCorner; }
    QString KidsCornerLabel() const override { return QStringLiteral("Kid's Corner"); }
    bool SecondaryTileExists(const QString& tileId) const override { return pinnedTiles.contains(tileId); }
    QCoro::Task<void> ShowGenericError(QString message) override
    {
        errors << message;
        co_return;
    }
    QCoro::Task<QString> ShowDialog(QString content, QString title, QList<Mvvm::DialogChoice>, QString) override
    {
        dialogs << title + QStringLiteral(": ") + content;
        co_return dialogAnswer;
    }
    void ShowNotifier(const QString& text, int) override { notifier << QStringLiteral("show ") + text; }
    void HideNotifier() override { notifier << QStringLiteral("hide"); }
    QCoro::Task<void> GenerateThumbnails(ShelfPtr shelf) override
    {
        thumbnailRuns << shelf->Books;
        co_return;
    }
    void StopThumbnailsGeneration() override { ++thumbnailStops; }
    QCoro::Task<QImage> RenderFirstPage(BookPtr book, QSize) override
    {
        rendered << book;
        QImage page(40, 60, QImage::Format_RGB32);
        page.fill(Qt::darkGreen);
        co_return page;
    }
};

// Records every PropertyChanged name of a view model, in order.
class Names : public QObject
{
public:
    explicit Names(Mvvm::ViewModelBase* vm)
    {
        connect(vm, &Mvvm::ViewModelBase::PropertyChanged, this, [this](const QString& name) { list << name; });
    }
    QStringList list;
};

class TilesTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Common::Strings::LoadTranslations();
        Model::Settings::Instance().SetFields(Model::Settings{});
        context = std::make_shared<FakeContext>(library, Model::Settings::Instance());
        context->LibraryBackgroundDelayMs = 0;
        context->ShelfBackgroundDelayMs = 0;
    }
    void TearDown() override
    {
        Model::Settings::Instance().SetFields(Model::Settings{});
        // Let fire-and-forget work (settings saves, images) finish before the library goes.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(30));
    }

    BookPtr AddBook(const ShelfPtr& shelf, const QString& name, int currentPage = 0, int pageCount = 0)
    {
        auto book = std::make_shared<Book>(QStringLiteral("/library/") + name + QStringLiteral(".cbz"), name);
        book->CurrentPage = currentPage;
        book->PageCount = pageCount;
        book->Color = QStringLiteral("#336699");
        shelf->Books.push_back(book);
        return book;
    }
    ShelfPtr AddShelf(const ShelfPtr& parent, const QString& name)
    {
        auto shelf = std::make_shared<Shelf>();
        shelf->Name = name;
        parent->Shelves.push_back(shelf);
        return shelf;
    }
    // A thumbnail file for the book (a JPEG of one colour), as the library makes them.
    static void WriteThumbnail(const BookPtr& book, QColor color = Qt::red,
                               Model::Helpers::ImageHelper::ThumbnailSize size = Model::Helpers::ImageHelper::ThumbnailSize::Small)
    {
        const QString path = Common::ThumbnailSource::FilePath(book->Id, size);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(200, 300, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "JPG"));
        book->HasThumbnail = true;
    }

    Model::Library library;
    std::shared_ptr<FakeContext> context;
};

} // namespace TilesTest
