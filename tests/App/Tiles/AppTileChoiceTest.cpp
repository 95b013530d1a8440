// Which live tile hiding the window asks for, from the saved context.
#include "TilesFixture.h"

#include "App.h"
#include "AppCode.h"
#include "Common/AppServices.h"
#include "Common/ModelAppServices.h"
#include "Common/NavigationParameters.h"
#include "Common/WindowManager.h"

namespace TilesTest {
namespace {

using App::Common::SavedContext;
using App::Common::SavedContextKind;

// Runs the window-hiding tile update against services that only write down which UpdateAppTile
// overload was asked for. Contexts 0 and 1 must ask for the list of books, context 2 for the saved
// book, and a missing book, an unknown context or a failing read for nothing. Each case gets its
// own services and application, so the recorded calls belong to that case alone. The last test
// swaps in the model's services and follows real books through to the notifications of the
// application tile.
class ChoiceServices : public App::Common::AppServices
{
public:
    SavedContext saved;
    bool failContext = false;
    Model::BookPtr known;
    QVariantList lastRead;
    QStringList calls;

    SavedContext GetSavedContext() override
    {
        // The exception has to be absorbed by the tile update: the test expects neither a throw
        // nor a recorded call.
        if (failContext)
            throw std::runtime_error("settings unreadable");
        return saved;
    }
    QVariantList GetLastReadBooks() override { return lastRead; }
    QVariant FindBook(const QUuid& id) override
    {
        // An invalid QVariant means not found, which is how the random id of the "gone" case ends
        // without a tile.
        return known && known->Id == id ? QVariant::fromValue(known) : QVariant();
    }
    QCoro::Task<void> UpdateAppTile(QVariantList books) override
    {
        calls << QStringLiteral("books %1").arg(books.size());
        co_return;
    }
    QCoro::Task<void> UpdateAppTile(QVariant book) override
    {
        calls << QStringLiteral("book ") + App::Common::BookParameter(book)->FriendlyName;
        co_return;
    }
};

TEST(AppTileChoiceTest, TheSavedContextChoosesTheLiveTile)
{
    auto book = std::make_shared<Model::Book>(QStringLiteral("/b.cbz"), QStringLiteral("Open"));
    book->Id = QUuid::createUuid();
    struct Case
    {
        const char* name;
        // A plain int, so that a case can carry 7, which the cast below turns into a context the
        // choice does not handle.
        int context;
        QUuid bookId;
        bool failContext;
        QStringList expected;
    };
    const QList<Case> cases{
        {"library", 0, {}, false, {QStringLiteral("books 2")}},
        {"shelf", 1, {}, false, {QStringLiteral("books 2")}},
        {"reading", 2, book->Id, false, {QStringLiteral("book Open")}},
        {"reading a book that is gone", 2, QUuid::createUuid(), false, {}},
        {"an unknown context", 7, book->Id, false, {}},
        {"settings that fail", 0, {}, true, {}},
    };
    for (const Case& c : cases) {
        auto services = std::make_shared<ChoiceServices>();
        services->saved.Context = static_cast<SavedContextKind>(c.context);
        services->saved.BookId = c.bookId;
        services->failContext = c.failContext;
        services->known = book;
        // The same book twice is enough, as only the size of the list is recorded: "books 2".
        services->lastRead = {QVariant::fromValue(book), QVariant::fromValue(book)};
        {
            App::App application(services);
            EXPECT_NO_THROW(application.Code()->UpdateAppTile()) << c.name;
            // The condition is never true, so this waits the full 20 ms and gives queued work time
            // to record a call before the comparison.
            VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(20));
            EXPECT_EQ(services->calls, c.expected) << c.name;
        }
        // The application is already destroyed here; clearing the window keeps the next case from
        // starting with this one's.
        App::Common::WindowManager::SetWindow(nullptr);
    }
}

class ModelTileTest : public TilesFixture
{
};

// The application's services hand the library's books to the tile builder.
TEST_F(ModelTileTest, TheModelServicesBuildTheTileOfTheBooksBeingRead)
{
    const auto book = AddBook(QStringLiteral("Started"), 3, 10);
    book->DateLastRead = QDateTime::currentDateTimeUtc();
    {
        App::Common::ModelAppServices services;
        const QVariantList books = services.GetLastReadBooks();
        ASSERT_EQ(books.size(), 1);
        VellixTest::Await(services.UpdateAppTile(books));
        // One book gives two notifications, the book's own and the reading list.
        EXPECT_EQ(AppTile().size(), 2);
        VellixTest::Await(services.UpdateAppTile(QVariant::fromValue(book)));
        ASSERT_EQ(AppTile().size(), 1);
        // The current page is counted from zero, so page 3 of 10 is shown as 4/10.
        EXPECT_EQ(Texts(Parse(AppTile()[0])).value(0), QStringLiteral("4/10"));
    }
}

} // namespace
} // namespace TilesTest
