/*
 * Writes comic files of plain coloured pages and runs a reading view model over them against
 * recording services. A test usually passes a path from WriteComic to MakeBook and then calls
 * Open, which makes the view model if there is none and waits until decoding is quiet.
 * FakeServices is shared between test and view model: the test sets its flags and neighbours
 * beforehand and reads its counters and lists afterwards. SetUp resets settings, cache and static
 * switches before it creates the services; TearDown drops the view model first and puts the
 * switches back last.
 */
#pragma once
#include "Common/PagePipeline.h"
#include "Common/Strings.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Book.h"
#include "Model/Parsers/ArchiveFixtures.h"
#include "Model/Parsers/ReadCacheManager.h"
#include "Model/Settings.h"
#include "Mvvm/PageViewModel.h"
#include "Mvvm/ReadServices.h"
#include "Mvvm/ReadViewModel.h"
#include "Platform/DisplayRequest.h"
#include "common/TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace ReadTest {

using namespace Quillbeck::Vellix;
namespace Framework = Quillbeck::Framework;
using Model::BookPtr;

// A page of one colour (and a darker frame), so that tests can tell pages apart.
inline QByteArray ColourPage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // The outline is inset by half the pen's width, so the stroke is not clipped. A 60 by 90 page
    // gives a 55 by 85 rectangle at (2, 2), which with its 4 px pen covers 59 by 89.
    painter.setPen(QPen(colour.darker(200), 4));
    painter.drawRect(image.rect().adjusted(2, 2, -3, -3));
    // Ended by hand, since the painter would otherwise stay active on the image until the function
    // returns, past the save.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so a decoded page only comes close to its fill colour; compare with a margin.
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A comic book file of pages; `wide` pages are landscape.
inline QString WriteComic(const QString& name, int pages, std::vector<int> wide = {}, QColor colour = QColor(200, 200, 200),
                          QSize size = QSize(60, 90))
{
    std::vector<VellixFixtures::Entry> entries;
    for (int i = 0; i < pages; ++i) {
        // `wide` holds zero-based page indexes, while the file names below count from one.
        const bool isWide = std::find(wide.begin(), wide.end(), i) != wide.end();
        // A wide page keeps the height and is twice as wide as high: the default 60 by 90 becomes
        // 180 by 90.
        const QSize pageSize = isWide ? QSize(size.height() * 2, size.height()) : size;
        // Three padded digits keep name order equal to page order up to 999 pages: index 9 becomes
        // page010.jpg, after page009.jpg.
        entries.push_back({QStringLiteral("page%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')),
                           ColourPage(pageSize.width(), pageSize.height(), colour)});
    }
    const QString path = VellixTest::DataRoot() + QStringLiteral("/books/") + name + QStringLiteral(".cbz");
    return VellixFixtures::WriteArchive(path, VellixFixtures::Kind::ZipStore, entries);
}

// The id is random on each call, so two books on one file stay distinct. The type is not derived
// from the path: folders and PDF files must name theirs.
inline BookPtr MakeBook(const QString& path, Model::BookType type = Model::BookType::Cbz)
{
    auto book = std::make_shared<Model::Book>(path, QFileInfo(path).completeBaseName());
    book->Id = QUuid::createUuid();
    book->Type = type;
    return book;
}

// A parser whose pages wait until the test lets them go.
class GatedParser : public Model::Parsers::IBookParser
{
public:
    // Held by the test as well as by the parser, so the test can open the gate and read the flags
    // after it has given the parser away.
    struct State
    {
        std::atomic_bool released{false};
        std::atomic_bool disposed{false};
        std::atomic_int requests{0};
    };
    explicit GatedParser(int pages, std::shared_ptr<State> state) : _pages(pages), _state(std::move(state)) {}

    QCoro::Task<void> Open(QString) override
    {
        _open = true;
        co_return;
    }
    // Zero until Open has run, whatever count the constructor got.
    int GetPageCount() const override { return _open ? _pages : 0; }
    QCoro::Task<Model::Parsers::PageInfoPtr> GetPage(Model::Parsers::PageRequest request) override
    {
        // The coroutine keeps its own reference, and after the wait it touches just this and the
        // request. The parser itself may therefore be gone by the time the gate opens.
        auto state = _state;
        ++state->requests;
        while (!state->released)
            co_await Framework::Utils::ThreadHelper::Sleep(5);
        // Looked at once the gate is open, so disposing alone does not end a waiting request; the
        // test has to release it too.
        if (state->disposed)
            throw Framework::Utils::OperationCanceledException();
        // The hue steps by 40 degrees, so indexes 0 to 8 differ and index 9 is back at hue 0.
        co_return std::make_unique<Model::Parsers::PageInfo>(ColourPage(60, 90, QColor::fromHsv(request.Index * 40 % 360, 200, 200)));
    }
    QCoro::Task<Model::Parsers::PageInfoPtr> GetThumbnail(QString) override { co_return Model::Parsers::PageInfoPtr(); }
    void Dispose() override { _state->disposed = true; }

private:
    int _pages;
    bool _open = false;
    std::shared_ptr<State> _state;
};

// The model as the reading view sees it, recorded.
class FakeServices : public App::Mvvm::ReadServices
{
public:
    // In order of saving, repeats included; the last entry is the newest save.
    std::vector<int> savedPages;
    int settingsSaves = 0;
    int bookSaves = 0;
    int downloads = 0;
    QList<BookPtr> tileUpdates;
    int tileClears = 0;
    bool failSettings = false;
    bool failThumbnail = false;
    bool failDownload = false;
    bool phone = false;
    BookPtr prev, next;
    Model::ShelfPtr shelf;
    // Counts the display requests now active. It is shared, so a request may outlive the services
    // that made it.
    std::shared_ptr<int> displayRequests = std::make_shared<int>(0);
    // When set, it replaces the real parser choice and also lets GetStorageItem accept a path with
    // no file behind it.
    std::function<std::shared_ptr<Model::Parsers::IBookParser>(const Model::Book&)> parserFactory;

    QCoro::Task<void> SaveSettings() override
    {
        ++settingsSaves;
        if (failSettings)
            throw Framework::Utils::IOException("the settings file is read-only");
        co_return;
    }
    std::shared_ptr<Model::Parsers::IBookParser> GetParser(const Model::Book& book) override
    {
        return parserFactory ? parserFactory(book) : ReadServices::GetParser(book);
    }
    QCoro::Task<QString> GetStorageItem(BookPtr book) override
    {
        if (!QFileInfo::exists(book->FullPath) && !parserFactory)
            throw Framework::Utils::FileNotFoundException("no such file: " + book->FullPath.toStdString());
        // A copy: QCoro 0.8 moves from an lvalue given to co_return.
        QString path = book->FullPath;
        co_return path;
    }
    BookPtr GetPrevBook(const BookPtr&) override { return prev; }
    BookPtr GetNextBook(const BookPtr&) override { return next; }
    Model::ShelfPtr FindShelf(const BookPtr&) override { return shelf; }
    bool IsRootShelf(const Model::ShelfPtr& s) override { return !s; }
    QCoro::Task<void> SetCurrentPage(BookPtr book, int page) override
    {
        // Changes the book as well as recording the page, so opening the same book again starts
        // from there.
        book->CurrentPage = page;
        savedPages.push_back(page);
        co_return;
    }
    QCoro::Task<void> SetPageCount(BookPtr book, int count) override
    {
        book->PageCount = count;
        co_return;
    }
    QCoro::Task<void> SaveBook(BookPtr) override
    {
        ++bookSaves;
        co_return;
    }
    QCoro::Task<void> SaveScrollOffset(BookPtr, double, double) override { co_return; }
    QCoro::Task<void> GenerateLargeThumbnail(BookPtr) override
    {
        if (failThumbnail)
            throw Framework::Utils::TimeoutException();
        co_return;
    }
    QCoro::Task<void> UpdateAppTile(BookPtr book) override
    {
        tileUpdates << book;
        co_return;
    }
    QCoro::Task<void> ClearAppTile() override
    {
        ++tileClears;
        co_return;
    }
    QCoro::Task<void> Download(BookPtr) override
    {
        // Counted before the failure is thrown, so a refused download shows up in the count as
        // well.
        ++downloads;
        if (failDownload)
            throw Framework::Utils::IOException("the cloud refused the download");
        co_return;
    }
    std::unique_ptr<Platform::IDisplayRequest> CreateDisplayRequest() override
    {
        struct Counted : Platform::IDisplayRequest
        {
            std::shared_ptr<int> count;
            bool active = false;
            void RequestActive() override { active = true; ++*count; }
            // Lowers the count just for a request that is active, so a release without a request,
            // or a second one, changes nothing.
            void RequestRelease() override
            {
                if (active)
                    --*count;
                active = false;
            }
            bool IsActive() const override { return active; }
        };
        auto request = std::make_unique<Counted>();
        request->count = displayRequests;
        return request;
    }
    bool IsPhone() override { return phone; }
};

// Fresh settings, a fresh cache and instant page fades for every test.
class ReadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::Common::Strings::LoadTranslations();
        // Settings, cache and the switches below are static state that outlives a test, so what an
        // earlier test changed must not reach this one.
        Model::Settings::Instance().SetFields(Model::Settings{});
        Model::Parsers::ReadCacheManager::ResetForTesting();
        App::Mvvm::PageViewModel::SetFadeEnabled(false);
        App::Mvvm::ReadViewModel::CacheFillDelayMs = 0;
        App::Mvvm::ReadViewModel::ResetSharedStateForTesting();
        services = std::make_shared<FakeServices>();
    }
    void TearDown() override
    {
        // Goes before the wait below, so that the work still running finds its view model already
        // disposed.
        vm.reset();
        // Page work of a disposed view model ends on its own; let it.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
        App::Mvvm::PageViewModel::SetFadeEnabled(true);
        App::Mvvm::ReadViewModel::CacheFillDelayMs = 2000;
    }

    // Replaces an earlier view model, and `vm` keeps ownership: the returned pointer ends with the
    // next Make or with TearDown.
    App::Mvvm::ReadViewModel* Make()
    {
        vm = std::make_unique<App::Mvvm::ReadViewModel>(services);
        vm->SetScreenBounds(600, 900, 1.0);
        return vm.get();
    }

    // Opens and waits until the window around the current page is decoded.
    void Open(const BookPtr& book)
    {
        if (!vm)
            Make();
        VellixTest::Await(vm->OpenBook(book));
        // A failed assertion leaves this helper, not the calling test, which runs on with
        // unsettled pages.
        ASSERT_TRUE(Settle()) << "the pages never settled";
    }

    bool Settle()
    {
        return VellixTest::SpinUntil([this] { return !vm->IsLoading() && !vm->IsPreloadingAnything(); });
    }

    // Both ends are included: Range(2, 4) is 2, 3, 4, and a `from` above `to` gives an empty list.
    static QList<int> Range(int from, int to)
    {
        QList<int> list;
        for (int i = from; i <= to; ++i)
            list << i;
        return list;
    }

    std::shared_ptr<FakeServices> services;
    std::unique_ptr<App::Mvvm::ReadViewModel> vm;
};

} // namespace ReadTest
