// What the tiles show: the book and shelf tiles from the package templates, and the
// application tile built for the books being read.
#include "TilesFixture.h"

namespace TilesTest {
namespace {

// Compares the XML that tiles receive with expected documents, both brought to the same canonical
// form. Book and shelf tiles are filled from templates, while the application tile is a queue
// built from the books being read and closed by a reading list or a library tile. The background
// setting and the live tile switch are read at each update, so tests change them first and then
// build. This helper supplies the packaged library tile, the content expected when there is no
// book to show.
std::string LibraryTemplate(const QString& variant)
{
    return TilesFixture::Canonical(
        VellixTest::Await(StartScreenManager::ReadTemplate(QStringLiteral("Library-") + variant + QStringLiteral("-Tile.xml"))));
}

class TileContentTest : public TilesFixture
{
};

TEST_F(TileContentTest, ABookTileIsTheReadingTemplateWithEveryValueEscaped)
{
    // Page 4 is counted from zero and appears as 5/20. The title holds the characters that XML
    // gives a meaning to.
    const auto book = AddBook(QStringLiteral("Tom & Jerry <b>\"1\"</b>"), 4, 20);
    // Escaped by hand, because it is pasted into expected XML text, where the raw title would
    // break the document.
    const QString title = QStringLiteral("Tom &amp; Jerry &lt;b&gt;&quot;1&quot;&lt;/b&gt;");
    // The places are %1 for the small picture, %2 for the wide one, %3 for the large one and %4
    // for the title. The small square has a picture only; the other two also carry the page and
    // the title.
    const QString transparent = QStringLiteral(R"(<tile><visual version="2" branding="none">
        <binding template="TileSquare71x71Image"><image id="1" src="%1" alt="%4"/></binding>
        <binding template="TileSquare150x150PeekImageAndText02"><image id="1" src="%3" alt="%4"/>
          <text id="1">5/20</text><text id="2">%4</text></binding>
        <binding template="TileWide310x150PeekImage05"><image id="1" src="%2" alt="%4"/><image id="2" src="%1" alt="%4"/>
          <text id="1">5/20</text><text id="2">%4</text></binding>
        </visual></tile>)");
    // The red form shows no text on the medium square, and its wide tile puts the title before the
    // page, the reverse of the transparent one.
    const QString red = QStringLiteral(R"(<tile><visual version="2" branding="name">
        <binding template="TileSquare71x71Image"><image id="1" src="%1" alt="%4"/></binding>
        <binding template="TileSquare150x150Image"><image id="1" src="%3" alt="%4"/></binding>
        <binding template="TileWide310x150ImageAndText02"><image id="1" src="%2" alt="%4"/>
          <text id="1">%4</text><text id="2">5/20</text></binding>
        </visual></tile>)");
    for (bool isRed : {false, true}) {
        Model::Settings::Instance().SetRedTileBackground(isRed);
        const QDomDocument tile = VellixTest::Await(StartScreenManager::CreateTileNotifForBook(book));
        // One arg call with all four values replaces them in a single pass, so a percent sign
        // inside an address or a title is not taken for another place to fill.
        const QString expected = (isRed ? red : transparent)
                                     .arg(Url(book, ThumbnailSize::Small), Url(book, ThumbnailSize::Wide),
                                          Url(book, ThumbnailSize::Large), title);
        EXPECT_EQ(Canonical(tile), Canonical(expected)) << (isRed ? "red" : "transparent");
    }
}

TEST_F(TileContentTest, MarkupInANameStaysText)
{
    // If it were pasted in raw, this name would close its text element and add a text and an image
    // of its own. The "&amp;" at its end must also come back as these five characters, not as a
    // bare ampersand.
    const QString name = QStringLiteral("</text><text id=\"9\">x</text><image src='evil'/>& &amp;");
    const auto book = AddBook(name, 0, 0);
    const QDomDocument tile = VellixTest::Await(StartScreenManager::CreateTileNotifForBook(book));
    // Two layouts with a page and a name each make four texts; additional ones would mean that the
    // name had become markup. A book with no pages gives 1/0 and does not fail.
    EXPECT_EQ(Texts(tile), (QStringList{QStringLiteral("1/0"), name, QStringLiteral("1/0"), name}));
    // The name is also written into attributes, where quotes matter as well as angle brackets.
    EXPECT_EQ(Attributes(tile, QStringLiteral("image"), QStringLiteral("alt")), QStringList(4, name));

    // Placeholders in a name are not filled again.
    const auto tricky = AddBook(QStringLiteral("{PeekImageUrlLarge}"), 0, 1);
    const QDomDocument second = VellixTest::Await(StartScreenManager::CreateTileNotifForBook(tricky));
    // Index 1 is the title of the medium square. Filling the template value by value over the
    // whole text would have put a picture address here.
    EXPECT_EQ(Texts(second).at(1), QStringLiteral("{PeekImageUrlLarge}"));
}

TEST_F(TileContentTest, AShelfTileCountsTheShownBooksAndShowsTheLogoWithoutABook)
{
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Name = QStringLiteral("Q&A 'shelf'");
    const auto first = AddBook(QStringLiteral("First"), 0, 10);
    const auto hidden = AddBook(QStringLiteral("Hidden"), 0, 10);
    // The shelf holds three books, one of them hidden, so the tile must count 2.
    hidden->IsHidden = true;
    shelf->Books = {first, hidden, AddBook(QStringLiteral("Third"), 0, 10)};
    const QString expected = QStringLiteral(R"(<tile><visual version="2" branding="none">
        <binding template="TileSquare71x71Image"><image id="1" src="%1" alt="%4"/></binding>
        <binding template="TileSquare150x150PeekImageAndText02"><image id="1" src="%3" alt="%4"/>
          <text id="1">%5</text><text id="2">%4</text></binding>
        <binding template="TileWide310x150PeekImage05"><image id="1" src="%2" alt="%4"/><image id="2" src="%1" alt="%4"/>
          <text id="1">%5</text><text id="2">%4</text></binding>
        </visual></tile>)");
    const QString name = QStringLiteral("Q&amp;A &apos;shelf&apos;");
    // Built from the same string resource as the tile, so the test holds in whatever language is
    // loaded.
    const QString count = App::Common::Strings::Format(App::Common::Strings::Get("LibraryItem_ShelfContainsXComics"),
                                                       {QStringLiteral("2")});
    // The book given here supplies the pictures only; the alternative text is still the shelf's
    // name.
    QDomDocument tile = VellixTest::Await(StartScreenManager::CreateTileNotifForShelf(shelf, first));
    EXPECT_EQ(Canonical(tile), Canonical(expected.arg(Url(first, ThumbnailSize::Small), Url(first, ThumbnailSize::Wide),
                                                        Url(first, ThumbnailSize::Large), name, count)));

    const QString logo = QStringLiteral("ms-appx:///Assets/Manifest/Square150x150Logo.png");
    tile = VellixTest::Await(StartScreenManager::CreateTileNotifForShelf(shelf, nullptr));
    // Without a book, all three picture sizes fall back to the one logo, and the texts stay as
    // they were.
    EXPECT_EQ(Canonical(tile), Canonical(expected.arg(logo, logo, logo, name, count)));
    EXPECT_TRUE(QFile::exists(StartScreenManager::ResolveAddress(logo))) << "the logo ships with the application";
}

TEST_F(TileContentTest, TheTransparentApplicationTileShowsUpToThreeBooksAndTheReadingList)
{
    // Page 9 of 10 is the last one, shown as 10/10 with 0 pages remaining, which guards against
    // being one off at the end.
    const auto onePage = AddBook(QStringLiteral("Last page"), 9, 10);
    VellixTest::Await(StartScreenManager::UpdateAppTile(std::vector<Model::BookPtr>{onePage}));
    QStringList queue = AppTile();
    ASSERT_EQ(queue.size(), 2);
    // Without the queue a tile keeps only its latest notification, so it has to be enabled for two
    // or more to take turns.
    EXPECT_TRUE(tiles->QueueEnabled.value(StartScreenManager::AppId));
    const QDomDocument book = Parse(queue[0]);
    EXPECT_EQ(Attributes(book, QStringLiteral("binding"), QStringLiteral("template")),
              (QStringList{QStringLiteral("TileSquare150x150PeekImageAndText02"), QStringLiteral("TileWide310x150PeekImage05")}));
    // The square has room for the bare numbers only, and the wide tile puts them into a sentence.
    EXPECT_EQ(Texts(book), (QStringList{QStringLiteral("10/10"), QStringLiteral("Last page"),
                                        App::Common::Strings::Format(App::Common::Strings::Get("LiveTile_CurrentPage"),
                                                                     {QStringLiteral("10/10")}),
                                        QStringLiteral("Last page")}));
    // Only the first image of each layout is looked at here, the large picture for the square and
    // the wide one for the wide tile.
    EXPECT_EQ(Attributes(book, QStringLiteral("image"), QStringLiteral("src")).mid(0, 2),
              (QStringList{Url(onePage, ThumbnailSize::Large), Url(onePage, ThumbnailSize::Wide)}));
    const QDomDocument list = Parse(queue[1]);
    EXPECT_EQ(Texts(list).mid(0, 3),
              (QStringList{App::Common::Strings::Get("LiveTile_Reading"), QStringLiteral("Last page"),
                           App::Common::Strings::Format(App::Common::Strings::Get("LiveTile_RemainingPages"),
                                                        {QStringLiteral("0")})}));
    // The list always has three picture places; with one book the other two stay, with an empty
    // source.
    EXPECT_EQ(Attributes(list, QStringLiteral("image"), QStringLiteral("src")),
              (QStringList{Url(onePage, ThumbnailSize::Large), QString(), QString()}));

    std::vector<Model::BookPtr> four;
    // One book more than the tile shows, to reach the limit of three.
    for (int i = 0; i < 4; ++i)
        four.push_back(AddBook(QStringLiteral("Book %1").arg(i), i, 10));
    VellixTest::Await(StartScreenManager::UpdateAppTile(four));
    queue = AppTile();
    ASSERT_EQ(queue.size(), 4) << "three books and the list; nothing of the earlier tile";
    EXPECT_EQ(Texts(Parse(queue[2])).at(1), QStringLiteral("Book 2"));
    // The list stops at three as well, so "Book 3" appears nowhere.
    EXPECT_EQ(Attributes(Parse(queue[3]), QStringLiteral("image"), QStringLiteral("alt")),
              (QStringList{QStringLiteral("Book 0"), QStringLiteral("Book 1"), QStringLiteral("Book 2")}));
}

TEST_F(TileContentTest, TheRedApplicationTileEndsWithTheLargeLibraryTile)
{
    Model::Settings::Instance().SetRedTileBackground(true);
    const auto book = AddBook(QStringLiteral("A & B"), 1, 3, false);
    VellixTest::Await(StartScreenManager::UpdateAppTile(std::vector<Model::BookPtr>{book}));
    EXPECT_EQ(generated, (QStringList{QStringLiteral("A & B 2"), QStringLiteral("A & B 1")})) << "large, then wide";
    const QStringList queue = AppTile();
    ASSERT_EQ(queue.size(), 2);
    const QDomDocument square = Parse(queue[0]);
    // The small square comes last here and holds the red logo instead of the book's picture,
    // unlike in a pinned book tile.
    EXPECT_EQ(Attributes(square, QStringLiteral("binding"), QStringLiteral("template")),
              (QStringList{QStringLiteral("TileSquare150x150Image"), QStringLiteral("TileWide310x150ImageAndText01"),
                           QStringLiteral("TileSquare71x71Image")}));
    EXPECT_EQ(Attributes(square, QStringLiteral("image"), QStringLiteral("src")),
              (QStringList{Url(book, ThumbnailSize::Large), Url(book, ThumbnailSize::Wide),
                           QStringLiteral("ms-appx:///Assets/Manifest/Red/Square71x71Logo.png")}));
    EXPECT_EQ(Attributes(square, QStringLiteral("image"), QStringLiteral("alt")),
              (QStringList{QStringLiteral("A & B"), QStringLiteral("A & B"), QStringLiteral("Vellix")}));
    // The closing entry is the packaged file as it stands, with nothing filled in.
    EXPECT_EQ(Canonical(queue[1]),
              Canonical(VellixTest::Await(StartScreenManager::ReadTemplate(QStringLiteral("Library-Red-Large.xml")))));
}

TEST_F(TileContentTest, WithTheLiveTileOffOnlyTheLibraryTileIsShown)
{
    Model::Settings::Instance().DisableLiveTile = true;
    const auto book = AddBook(QStringLiteral("Book"), 1, 3);
    // A book is passed on purpose: the switch has to win over it.
    VellixTest::Await(StartScreenManager::UpdateAppTile(std::vector<Model::BookPtr>{book}));
    EXPECT_EQ(AppTile().size(), 1);
    EXPECT_EQ(Canonical(AppTile().value(0)), LibraryTemplate(QStringLiteral("Transparent")));
    // The form for a single book has to respect the switch too, and must replace the entry and not
    // add a second one.
    VellixTest::Await(StartScreenManager::UpdateAppTile(book));
    EXPECT_EQ(AppTile().size(), 1);
    EXPECT_EQ(Canonical(AppTile().value(0)), LibraryTemplate(QStringLiteral("Transparent")));

    Model::Settings::Instance().DisableLiveTile = false;
    Model::Settings::Instance().SetRedTileBackground(true);
    // With the live tile on again but no books to show, the result is the same kind of tile, now
    // in its red form.
    VellixTest::Await(StartScreenManager::UpdateAppTile(std::vector<Model::BookPtr>{}));
    EXPECT_EQ(AppTile().size(), 1);
    EXPECT_EQ(Canonical(AppTile().value(0)), LibraryTemplate(QStringLiteral("Red")));
}

TEST_F(TileContentTest, TheBookBeingReadFillsTheApplicationTileAfterItsThumbnails)
{
    const auto book = AddBook(QStringLiteral("Open"), 0, 5, false);
    // Puts two entries into the queue first, so that a leftover would show in the count below.
    // This book already has its thumbnails and therefore adds nothing to generated.
    VellixTest::Await(StartScreenManager::UpdateAppTile(std::vector<Model::BookPtr>{AddBook(QStringLiteral("Other"), 1, 4)}));
    VellixTest::Await(StartScreenManager::UpdateAppTile(book));
    EXPECT_EQ(generated, (QStringList{QStringLiteral("Open 2"), QStringLiteral("Open 1")}));
    ASSERT_EQ(AppTile().size(), 1) << "the earlier queue is cleared";
    // The application tile shows an open book exactly as that book's own pinned tile would.
    EXPECT_EQ(Canonical(AppTile()[0]), Canonical(VellixTest::Await(StartScreenManager::CreateTileNotifForBook(book))));
}

TEST_F(TileContentTest, ResettingTheApplicationTileRefreshesEveryBookTile)
{
    const auto first = AddBook(QStringLiteral("First"), 0, 5);
    const auto second = AddBook(QStringLiteral("Second"), 0, 5);
    // The tiles are listed in id order: the shelf's and the one that is no GUID come first.
    auto shelf = std::make_shared<Model::Shelf>();
    shelf->Id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000001"));
    Model::Library::Instance().Shelf->Shelves.push_back(shelf);
    // The ids are set before any tile is registered, since the tile ids below are made from them.
    first->Id = QUuid::fromString(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001"));
    second->Id = QUuid::fromString(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000001"));
    // Five tiles: a shelf, an id that is no GUID, two books, and a GUID that belongs to nothing.
    // Only the two books can be refreshed.
    for (const QString& id : {QStringLiteral("tile-") + Id(shelf->Id), QStringLiteral("tile-0-not-a-guid"),
                              QStringLiteral("tile-") + Id(first->Id), QStringLiteral("tile-") + Id(second->Id),
                              QStringLiteral("tile-") + Id(QUuid::createUuid())}) {
        tiles->Tiles.insert(id, {id, QStringLiteral("x"), QString(), QString()});
        // A marker text; whichever tile still has it afterwards was not refreshed.
        tiles->Content.insert(id, {QStringLiteral("<tile>stale</tile>")});
    }
    // Holds the order this test depends on: a hyphen sorts before the digits, so the malformed id
    // is met first. A loop that gave up there would leave both books stale.
    ASSERT_EQ(tiles->FindAllSecondaryTiles().constFirst().TileId, QStringLiteral("tile-0-not-a-guid"));
    // Moves the first book to another page, so its refreshed tile has to reflect the present
    // state.
    first->CurrentPage = 3;

    EXPECT_NO_THROW(VellixTest::Await(StartScreenManager::ClearAppTile()));
    EXPECT_EQ(Canonical(AppTile().value(0)), LibraryTemplate(QStringLiteral("Transparent")));
    for (const auto& book : {first, second}) {
        const QString id = StartScreenManager::GetBookTileId(*book);
        // The refresh replaces the stale entry; adding to it would give two.
        ASSERT_EQ(tiles->Notifications(id).size(), 1);
        EXPECT_EQ(Canonical(tiles->Notifications(id)[0]),
                  Canonical(VellixTest::Await(StartScreenManager::CreateTileNotifForBook(book))))
            << book->FriendlyName.toStdString();
    }
    // Only book tiles are rebuilt, so the shelf keeps its marker.
    EXPECT_EQ(tiles->Notifications(StartScreenManager::GetShelfTileId(*shelf)), QStringList{QStringLiteral("<tile>stale</tile>")});
}

TEST_F(TileContentTest, ATileNamesTheBookOfItsGuidOrNothing)
{
    const auto book = AddBook(QStringLiteral("Book"), 0, 5);
    const QString id = Id(book->Id);
    struct Case
    {
        QString tileId;
        bool namesTheBook;
    };
    // Upper case and a doubled prefix still lead to the book. One character too many or one too
    // few (35 of the 36 in a GUID) must not, and neither must an empty id.
    const QList<Case> cases{
        {QStringLiteral("tile-") + id, true},
        {QStringLiteral("tile-tile-") + id, true},
        {QStringLiteral("tile-") + id.toUpper(), true},
        {QStringLiteral("tile-") + Id(QUuid::createUuid()), false},
        {QStringLiteral("tile-not-a-guid"), false},
        {QStringLiteral("tile-") + id + QStringLiteral("0"), false},
        {QStringLiteral("tile-") + id.left(35), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        Model::BookPtr found;
        // A malformed id is an ordinary case that gives null, so callers going through a list of
        // tiles need not catch anything.
        EXPECT_NO_THROW(found = StartScreenManager::GetBookFromSecondaryTile(c.tileId)) << c.tileId.toStdString();
        EXPECT_EQ(found, c.namesTheBook ? book : nullptr) << c.tileId.toStdString();
    }
}

} // namespace
} // namespace TilesTest
