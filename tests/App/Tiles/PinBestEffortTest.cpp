// Tiles whose pictures cannot be made: pinning still works, unpinning needs none, the
// application tile is not left empty; titles that XML cannot hold; files opened outside the
// library leave no pictures behind.
#include "TilesFixture.h"

#include "Framework/Utils/Exceptions.h"

using namespace TilesTest;

namespace {

// Replaces the fixture's thumbnail generator with one that notes the request and then throws, and
// checks that tiles are still made. Pinning and the application tile go through that failing
// generator and must fall back to a picture that exists, or to the logo. The note in generated
// shows whether pictures were asked for at all, which unpinning and files from outside the library
// must not do. Another test follows a title with control characters into the tile XML.
class PinBestEffort : public TilesFixture
{
protected:
    void SetUp() override
    {
        TilesFixture::SetUp();
        // A cloud book not on the device, an unplugged folder: no page to make pictures of.
        StartScreenManager::SetThumbnailGenerator([this](Model::BookPtr book, ThumbnailSize size) -> QCoro::Task<void> {
            generated << QStringLiteral("%1 %2").arg(book->FriendlyName).arg(int(size));
            // Read in the middle of an update, the one moment when the count of pending updates
            // can be seen above zero.
            pendingSeen = StartScreenManager::PendingTileUpdates();
            throw Quillbeck::Framework::Utils::InvalidOperationException("Can't access non-downloaded remote file");
            // Never reached, but it makes the lambda a coroutine, so the exception arrives where
            // the task is awaited and not at the call.
            co_return;
        });
    }
    // No count can be -1, so this value left in place would show that the generator never ran.
    int pendingSeen = -1;
};

TEST_F(PinBestEffort, ABookWithoutPicturesIsPinnedAndUnpinned)
{
    const auto withSmall = AddBook(QStringLiteral("Small only"), 0, 5, false);
    // Only this flag separates the two books: with it the small picture is used for every image,
    // without it the logo.
    withSmall->HasThumbnail = true;
    const auto none = AddBook(QStringLiteral("Nothing"), 0, 5, false);
    const QString logo = QStringLiteral("ms-appx:///Assets/Manifest/Square150x150Logo.png");
    for (const auto& [book, expected] : {std::pair{withSmall, Url(withSmall, ThumbnailSize::Small)}, std::pair{none, logo}}) {
        SCOPED_TRACE(book->FriendlyName.toStdString());
        const QString tileId = StartScreenManager::GetBookTileId(*book);
        bool pinned = false;
        EXPECT_NO_THROW(pinned = VellixTest::Await(StartScreenManager::PinOrUnpinBook(book)));
        EXPECT_TRUE(pinned);
        ASSERT_TRUE(tiles->Tiles.contains(tileId));
        const QDomDocument content = Parse(tiles->Notifications(tileId).value(0));
        for (const QString& src : Attributes(content, QStringLiteral("image"), QStringLiteral("src")))
            EXPECT_EQ(src, expected) << "no address of a picture that does not exist";
        // The launcher shows the same picture as the content, but as a resolved address.
        EXPECT_EQ(tiles->Tiles.value(tileId).Logo, StartScreenManager::ResolveAddress(expected));

        // Unpinning asks for no picture at all.
        generated.clear();
        EXPECT_TRUE(VellixTest::Await(StartScreenManager::PinOrUnpinBook(book)));
        EXPECT_FALSE(tiles->Tiles.contains(tileId));
        // The list was emptied after pinning, so an entry here could only come from unpinning.
        EXPECT_TRUE(generated.isEmpty());
    }
}

TEST_F(PinBestEffort, TheApplicationTileShowsTheBookAnyway)
{
    const auto book = AddBook(QStringLiteral("Read on"), 3, 9, false);
    book->HasThumbnail = true;
    EXPECT_NO_THROW(VellixTest::Await(StartScreenManager::UpdateAppTile(book)));
    EXPECT_EQ(pendingSeen, 1) << "the quit waits for the update under way";
    // The failed generator must not leave the count raised; it goes back to 0 although an
    // exception passed through the update.
    EXPECT_EQ(StartScreenManager::PendingTileUpdates(), 0);
    ASSERT_EQ(AppTile().size(), 1);
    EXPECT_TRUE(AppTile().first().contains(QStringLiteral("Read on")));

    EXPECT_NO_THROW(VellixTest::Await(StartScreenManager::UpdateAppTile(std::vector<Model::BookPtr>{book})));
    EXPECT_EQ(AppTile().size(), 2) << "the book and the reading list";
}

TEST_F(PinBestEffort, ControlCharactersInATitleAreDropped)
{
    const auto book = AddBook(QStringLiteral("Bad\x01 title\x1b <b>x</b>"), 0, 4, true);
    bool pinned = false;
    EXPECT_NO_THROW(pinned = VellixTest::Await(StartScreenManager::PinOrUnpinBook(book)));
    EXPECT_TRUE(pinned);
    const QString tileId = StartScreenManager::GetBookTileId(*book);
    ASSERT_EQ(tiles->Notifications(tileId).size(), 1) << "the content after the launcher";
    const QDomDocument content = Parse(tiles->Notifications(tileId).first());
    // The two control characters vanish and the spaces after them stay, while the markup in the
    // title comes back as plain text.
    EXPECT_TRUE(Texts(content).contains(QStringLiteral("Bad title <b>x</b>"))) << Texts(content).join('|').toStdString();

    // The application tile's layouts, filled in code, too.
    VellixTest::Await(StartScreenManager::UpdateAppTile(std::vector<Model::BookPtr>{book}));
    for (const QString& xml : AppTile())
        EXPECT_FALSE(xml.contains(QChar(0x01)) || xml.contains(QChar(0x1b)));
    // Tab and line feed are legal in XML and stay; 0x02 and the unpaired surrogate 0xD800 are not
    // and go. The d needs a literal of its own, because directly after \x02 it would be read as
    // part of the escape.
    EXPECT_EQ(StartScreenManager::WithoutControlCharacters(QStringLiteral("a\tb\nc\x02") + QChar(0xD800) + QStringLiteral("d")),
              QStringLiteral("a\tb\ncd"));
}

TEST_F(PinBestEffort, AFileOpenedOutsideTheLibraryGetsNoPicturesMade)
{
    // This book is not added through AddBook, so the library does not hold it.
    auto book = Model::Book::CreateIsolatedFromFile(QStringLiteral("/tmp/outside.cbz"));
    VellixTest::Await(StartScreenManager::UpdateAppTile(book));
    EXPECT_TRUE(generated.isEmpty()) << "they would stay in the thumbnails folder for ever";
    ASSERT_EQ(AppTile().size(), 1);
}

} // namespace
