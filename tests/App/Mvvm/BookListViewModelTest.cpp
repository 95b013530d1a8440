/*
 * Drives the book grid's view model against the library the fixture provides and checks which
 * tiles it shows, in what order, and what it tells its listeners. A test fills a shelf, loads it,
 * waits for ItemsLoaded and reads the titles; refreshes and thumbnails are played by raising the
 * library's own events. Loading answers later, so each wait must be armed before the action that
 * starts it, while the event handlers are checked straight after the raise. The last part hosts
 * the model in a QML engine and measures what its garbage collector still reaches.
 */
#include "TilesFixture.h"

#include "Mvvm/BookListViewModel.h"
#include "Mvvm/ShelfViewModel.h"
#include "Mvvm/TileListBuilder.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

using namespace TilesTest;
using Mvvm::BookListViewModel;
using Mvvm::LibraryItemViewModel;
using Mvvm::ShelfViewModel;
using Mvvm::TileListBuilder;

namespace {

// Counts what the grid hears from its model.
struct ModelSignals
{
    // The spies count from construction on, so this is made after the first load; otherwise the
    // rows of that load would count as changes.
    explicit ModelSignals(QAbstractItemModel* model)
        : inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
          moved(model, &QAbstractItemModel::rowsMoved), reset(model, &QAbstractItemModel::modelReset),
          changed(model, &QAbstractItemModel::dataChanged)
    {
    }
    // Zero means the view was told nothing at all, which is stricter than finding the same titles
    // afterwards.
    int Total() const { return int(inserted.size() + removed.size() + moved.size() + reset.size() + changed.size()); }
    QSignalSpy inserted, removed, moved, reset, changed;
};

// Holds the model tester beside the fixture's library. The view models are locals of each test and
// die first; Qt drops the tester's connections when the model goes.
class BookList : public TilesTestBase
{
protected:
    std::unique_ptr<ShelfViewModel> MakeViewModel()
    {
        auto vm = std::make_unique<ShelfViewModel>(context);
        // In Fatal mode an inconsistent row signal ends the run through qFatal at the moment it is
        // sent, so tests that never mention the tester check the model too. A second call replaces
        // the tester, and only the newest view model stays watched.
        tester = std::make_unique<QAbstractItemModelTester>(vm->Items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return vm;
    }
    // Keeps the tile order, so comparing the result checks sorting as well as content.
    static QStringList Titles(const BookListViewModel& vm)
    {
        QStringList titles;
        for (auto* tile : vm.Tiles())
            titles << tile->Title();
        return titles;
    }
    // Runs the action and waits for the tiles it asks for (they may come at once: the pool
    // can finish before the main thread awaits it).
    static void WaitLoaded(BookListViewModel& vm, const std::function<void()>& action)
    {
        // The spy must exist before the action runs, or an answer that comes at once would be
        // missed.
        QSignalSpy loaded(&vm, &BookListViewModel::ItemsLoaded);
        action();
        // wait() sees only emissions that are still to come, so the count is looked at first;
        // without that, an early answer would cost five seconds and then fail. The assertion
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(loaded.size() > 0 || loaded.wait(5000));
    }
    // Plays the end of a library refresh. Tests change the shelf by hand first and then report
    // through hasChanges whether there is anything to pick up.
    void EndRefresh(bool hasChanges)
    {
        library.EndRefresh.Raise(&library, Model::LibraryRefreshEndEventArgs(hasChanges));
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(BookList, ShelvesComeWithBooksInNaturalOrderOffTheMainThread)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    // Natural order compares the numbers, 9 before 10. A plain text comparison would put "Chapter
    // 10" first, because '1' sorts before '9'.
    AddBook(shelf, QStringLiteral("Chapter 10"));
    AddBook(shelf, QStringLiteral("Chapter 9"));
    AddShelf(shelf, QStringLiteral("Annuals"));
    AddBook(AddShelf(shelf, QStringLiteral("Extras")), QStringLiteral("x"));
    // Keeps the titles as stored, so that only the sorting decides the result.
    Model::Settings::Instance().SmartRenameBooks = false;

    auto vm = MakeViewModel();
    Names names(vm.get());
    WaitLoaded(*vm, [&] { vm->Load(shelf, false); });
    // Without "folders first" shelves and books mix by title.
    EXPECT_EQ(Titles(*vm), (QStringList{"Annuals", "Chapter 9", "Chapter 10", "Extras"}));
    EXPECT_EQ(vm->Items()->data(vm->Items()->index(0), Mvvm::ViewModelListModel::KindRole).toString(),
              QStringLiteral("Shelf"));
    EXPECT_EQ(vm->Items()->data(vm->Items()->index(1), Mvvm::ViewModelListModel::KindRole).toString(),
              QStringLiteral("Book"));
    // The role hands out the very tile that Tiles() lists, not a copy, so a delegate and the view
    // model share its state.
    EXPECT_EQ(vm->Items()->data(vm->Items()->index(1), Mvvm::ViewModelListModel::ItemRole).value<QObject*>(),
              vm->Tiles().at(1));
    // Cuts off what was announced before "Items", since the load may notify other properties
    // first. Only the next two names are compared: the list must be announced directly before the
    // flag that describes it.
    const auto loaded = names.list.mid(names.list.indexOf(QStringLiteral("Items")));
    EXPECT_EQ(loaded.mid(0, 2), (QStringList{"Items", "CurrentViewHasComicBooks"}));
    EXPECT_TRUE(vm->CurrentViewHasComicBooks());

    // The shelf page reopens on this shelf at the next start.
    EXPECT_EQ(Model::Settings::Instance().Context, Model::AppContext::Shelf);
    EXPECT_EQ(Model::Settings::Instance().ShelfId, shelf->Id);
}

TEST_F(BookList, FoldersFirstAndHiddenItems)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    // By title "A book" would come before "Z shelf", so the reversed order below can only come
    // from the folders-first setting.
    AddBook(shelf, QStringLiteral("A book"));
    AddShelf(shelf, QStringLiteral("Z shelf"));
    auto hidden = AddBook(shelf, QStringLiteral("Hidden"));
    hidden->IsHidden = true;
    auto& settings = Model::Settings::Instance();
    settings.SortFoldersFirst = true;

    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->Load(shelf, false); });
    EXPECT_EQ(Titles(*vm), (QStringList{"Z shelf", "A book"}));

    settings.ShowHiddenElements = true;
    // The same view model is loaded again after the setting changed, and the hidden book now takes
    // its sorted place among the books.
    WaitLoaded(*vm, [&] { vm->Reload(); });
    EXPECT_EQ(Titles(*vm), (QStringList{"Z shelf", "A book", "Hidden"}));
}

TEST_F(BookList, ALoadedListIsNotRebuiltByAnotherLoad)
{
    auto first = AddShelf(library.Shelf, QStringLiteral("First"));
    AddBook(first, QStringLiteral("one"));
    auto second = AddShelf(library.Shelf, QStringLiteral("Second"));
    AddBook(second, QStringLiteral("two"));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadShelf(first, true); });
    // No wait here, because a list that already has tiles starts no new load: Shelf changes to the
    // second shelf while the tiles remain those of the first. ClearItemsList is what makes room
    // for another load.
    vm->LoadShelf(second, true);
    EXPECT_EQ(vm->Shelf, second);
    EXPECT_EQ(Titles(*vm), QStringList{"one"});
}

TEST_F(BookList, SmartRenamingShortensSharedPrefixes)
{
    // One row of the table: the name labels a failure, and expected lists the new titles in the
    // same order as titles.
    struct Case
    {
        const char* name;
        QStringList titles;
        QStringList expected;
    };
    // For "Comic 001 - A" to "Comic 004 - D" the shared beginning is "Comic 00"; cut back to its
    // last space it is "Comic ", which leaves "001 - A". Underscores turn into spaces as well, so
    // "Story_Part01_red" ends as "Part01 red". With three books no prefix is removed, and only
    // underscores and outer dashes go.
    const Case cases[] = {
        {"underscore prefix", {"Story_Part01_red", "Story_Part02_blue", "Story_Part03_green", "Story_Part04_grey"},
         {"Part01 red", "Part02 blue", "Part03 green", "Part04 grey"}},
        {"cut at the last space", {"Comic 001 - A", "Comic 002 - B", "Comic 003 - C", "Comic 004 - D"},
         {"001 - A", "002 - B", "003 - C", "004 - D"}},
        {"three books only tidy", {"-My_Book-", "Series_1234", "Series_5678"}, {"My Book", "Series 1234", "Series 5678"}},
        {"a short title stops it", {"Series 0001", "Series 0002", "Series 0003", "Series04"},
         {"Series 0001", "Series 0002", "Series 0003", "Series04"}},
        {"a hash ends the prefix", {"Hero #1 story", "Hero #2 story", "Hero #3 story", "Hero #4 story"},
         {"#1 story", "#2 story", "#3 story", "#4 story"}},
        // The title that is the prefix itself keeps its name rather than becoming empty.
        {"nothing left", {"Chronicles", "Chronicles 2", "Chronicles 3", "Chronicles 4"},
         {"Chronicles", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The third value is the seed's position: size() is read before the seed is added, so the
        // four titles get 0, 1, 2 and 3.
        std::vector<TileListBuilder::Seed> seeds;
        for (const auto& title : c.titles)
            seeds.push_back({title, true, int(seeds.size())});
        // Works in place on the vector, with no library, view model or waiting involved.
        TileListBuilder::SmartRenameBooks(seeds, false);
        QStringList renamed;
        for (const auto& seed : seeds)
            renamed << seed.Title;
        EXPECT_EQ(renamed, c.expected);
    }
}

TEST_F(BookList, TheUnfilteredRootIsOnlyTidied)
{
    // Four titles with a common beginning would be shortened on an ordinary shelf, so keeping
    // "Story" shows that the root is treated differently.
    for (const auto& name : {"Story_Part01", "Story_Part02", "Story_Part03", "Story_Part04"})
        AddBook(library.Shelf, QString::fromLatin1(name));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadShelf(library.Shelf, false); });
    EXPECT_EQ(Titles(*vm), (QStringList{"Story Part01", "Story Part02", "Story Part03", "Story Part04"}));

    // Through a smart view the root is a filtered copy, shortened like any shelf.
    Model::Settings::Instance().CurrentSmartView = Model::SmartViews::SmartView(Model::SmartViews::SmartViewType::Library);
    // Made after the smart view is set, and loaded with true so that the view applies. The first
    // load passed false and so got the root itself.
    auto filtered = MakeViewModel();
    WaitLoaded(*filtered, [&] { filtered->LoadShelf(library.Shelf, true); });
    EXPECT_EQ(Titles(*filtered), (QStringList{"Part01", "Part02", "Part03", "Part04"}));
}

TEST_F(BookList, TheKidsCornerShowsOnlyItsBooksAndTheShelvesHoldingThem)
{
    auto kids = AddShelf(library.Shelf, QStringLiteral("Kids"));
    AddBook(kids, QStringLiteral("Picture book"))->IsAvailableInKidsCorner = true;
    AddBook(kids, QStringLiteral("Grown-up book"));
    // This shelf holds no book marked for the kids corner, so it must vanish as a whole and not
    // stay as an empty tile.
    auto grownUps = AddShelf(library.Shelf, QStringLiteral("Grown-ups"));
    AddBook(grownUps, QStringLiteral("Thriller"));
    AddBook(library.Shelf, QStringLiteral("Loose kids book"))->IsAvailableInKidsCorner = true;
    AddBook(library.Shelf, QStringLiteral("Loose grown-up book"));
    context->kidsCorner = true;

    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->LoadShelf(library.Shelf, false); });
    EXPECT_EQ(Titles(*vm), (QStringList{"Kids", "Loose kids book"}));
    // A filled list ignores another load, so it is emptied first; otherwise ItemsLoaded would not
    // come and the wait would run out.
    vm->ClearItemsList();
    WaitLoaded(*vm, [&] { vm->LoadShelf(kids, false); });
    EXPECT_EQ(Titles(*vm), QStringList{"Picture book"});
}

TEST_F(BookList, ARefreshThatChangesNothingMovesNoRowAndKeepsTheSelection)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    for (const auto& name : {"Alpha", "Beta", "Gamma"})
        AddBook(shelf, QString::fromLatin1(name));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->Load(shelf, false); });
    // A list of pointers: comparing it later shows that the same tile objects survived, not just
    // equal titles.
    const auto before = vm->Tiles();
    before[1]->SetIsSelected(true);

    ModelSignals signals_(vm->Items());
    // The refresh claims a change although the shelf is the same. The list is loaded again, but
    // the comparison with the old rows must find nothing to tell the view.
    WaitLoaded(*vm, [&] { EndRefresh(true); });
    EXPECT_EQ(signals_.Total(), 0);
    EXPECT_EQ(vm->Tiles(), before);
    EXPECT_TRUE(vm->Tiles()[1]->IsSelected());

    // Nothing changed: nothing happens at all.
    EndRefresh(false);
    // The condition is never true, so this simply gives the event loop 50 ms in which an unwanted
    // reload could show itself.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(signals_.Total(), 0);
}

TEST_F(BookList, ARefreshChangesTheRowsByWhatItChanged)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    for (const auto& name : {"Alpha", "Beta", "Delta"})
        AddBook(shelf, QString::fromLatin1(name));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->Load(shelf, false); });
    // Rows 0, 1 and 2 are Alpha, Beta and Delta; the checks below follow these objects to their
    // new rows.
    const auto before = vm->Tiles();
    before[2]->SetIsSelected(true);

    // One book gone, one new, one renamed so that it sorts first.
    shelf->Books.erase(shelf->Books.begin() + 1);
    AddBook(shelf, QStringLiteral("Gamma"));
    // The front book is Alpha. As Omega it goes from row 0 to row 2, and its tile must go with it
    // instead of being remade.
    shelf->Books.front()->FriendlyName = QStringLiteral("Omega");
    ModelSignals signals_(vm->Items());
    WaitLoaded(*vm, [&] { EndRefresh(true); });

    EXPECT_EQ(Titles(*vm), (QStringList{"Delta", "Gamma", "Omega"}));
    // A reset would make the view drop its delegates and its scroll position. One removal (Beta)
    // and one insertion (Gamma) are required; how the reordering is signalled is left open.
    EXPECT_EQ(signals_.reset.size(), 0);
    EXPECT_EQ(signals_.removed.size(), 1);
    EXPECT_EQ(signals_.inserted.size(), 1);
    EXPECT_EQ(vm->Tiles()[0], before[2]);
    EXPECT_TRUE(vm->Tiles()[0]->IsSelected());
    EXPECT_EQ(vm->Tiles()[2], before[0]);
}

TEST_F(BookList, RefreshEventsSetTheRefreshingFlag)
{
    auto vm = MakeViewModel();
    Names names(vm.get());
    library.BeginRefresh.Raise(&library);
    EXPECT_TRUE(vm->IsRefreshing());
    // The flag is cleared even when the refresh changed nothing.
    EndRefresh(false);
    EXPECT_FALSE(vm->IsRefreshing());
    library.BeginAddFolder.Raise(&library);
    EXPECT_TRUE(vm->IsRefreshing());
    // Three changes and exactly three notifications, each made while the event was being raised,
    // as nothing here waits.
    EXPECT_EQ(names.list, (QStringList{"IsRefreshing", "IsRefreshing", "IsRefreshing"}));
}

TEST_F(BookList, ATileOfABookWhoseThumbnailArrivesShowsIt)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto book = AddBook(shelf, QStringLiteral("Waiting"));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->Load(shelf, false); });
    auto* tile = vm->Tiles().constFirst();
    // The tile has to start without a thumbnail, or the check after the event would prove nothing.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !tile->HasThumbnail(); }));
    // The record is changed before the event is raised, and the tile must show it as soon as the
    // raise returns.
    book->HasThumbnail = true;
    library.ThumbnailGenerated.Raise(&library, Model::ThumbnailEventArgs(book));
    EXPECT_TRUE(tile->HasThumbnail());
    const QUrl first = tile->Image();
    // The picture is remade while HasThumbnail stays true. QML caches images by their URL, so an
    // unchanged address would keep the old picture on screen.
    library.ThumbnailGenerated.Raise(&library, Model::ThumbnailEventArgs(book));
    EXPECT_NE(tile->Image(), first) << "a remade thumbnail gets a new address";
}

TEST_F(BookList, DisposalEmptiesTheListAndDropsALateAnswer)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    AddBook(shelf, QStringLiteral("one"));
    auto vm = MakeViewModel();
    // Deliberately not awaited: the view model is disposed while the answer may still be on its
    // way.
    vm->Load(shelf, false);
    vm->Dispose();
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(vm->Items()->IsEmpty());
    // Disposal must also end the subscription, or the library would go on calling a disposed view
    // model.
    EXPECT_FALSE(library.EndRefresh.HasHandlers());
}

TEST_F(BookList, ShelfNameAndLoadingNothing)
{
    auto vm = MakeViewModel();
    auto& settings = Model::Settings::Instance();
    // Set to something other than Shelf, so that a load of nothing that wrote the setting would be
    // noticed.
    settings.Context = Model::AppContext::Read;
    vm->Load(nullptr, true);
    EXPECT_EQ(settings.Context, Model::AppContext::Read);
    EXPECT_TRUE(vm->Name().isEmpty());
    vm->Load(library.Shelf, false);
    EXPECT_EQ(vm->Name(), QStringLiteral("Library"));
    EXPECT_TRUE(vm->IsRootShelf());
}

TEST_F(BookList, TheShelfBackgroundComesFromAnEligibleBook)
{
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    auto hidden = AddBook(shelf, QStringLiteral("Hidden cover"));
    hidden->HasThumbnail = true;
    hidden->IsHidden = true;
    auto shown = AddBook(shelf, QStringLiteral("Shown cover"));
    shown->HasThumbnail = true;
    // The shelf names the hidden book as its source, and that book even has a thumbnail, so only
    // its being hidden rules it out.
    shelf->BackgroundSourceId = hidden->Id;
    auto vm = MakeViewModel();
    vm->Load(shelf, true);
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return !vm->BackgroundImage().isEmpty(); }));
    // One rendering in all: the hidden cover was not even tried before the shown one.
    ASSERT_EQ(context->rendered.size(), 1);
    EXPECT_EQ(context->rendered.first(), shown);
}

} // namespace

namespace {

// The objects the script engine's last collection marked, from its own statistics.
struct MarkedObjects
{
    // Switches the engine's statistics on and catches them from the log. A Qt message handler is a
    // plain function pointer, so the lambda can capture nothing and the number has to live in a
    // static.
    MarkedObjects()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.gc.allocatorStats.debug=true"));
        s_last = -1;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            // Takes the word before " objects marked": from "42 objects marked" the text to the
            // left is "42", and its last space-separated part gives 42. Other messages leave the
            // last number alone.
            if (const int at = text.indexOf(QLatin1String(" objects marked")); at > 0)
                s_last = text.left(at).trimmed().section(QLatin1Char(' '), -1).toLongLong();
        });
    }
    ~MarkedObjects()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.gc.allocatorStats.debug=false"));
    }
    static qint64 After(QQmlEngine& engine)
    {
        // Objects released with deleteLater are destroyed first; otherwise they would still keep
        // their wrappers reachable during the collection.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine.collectGarbage();
        return s_last;
    }
    // -1 means that no statistics have been seen, which the test tells apart from a real count.
    static inline qint64 s_last = -1;
    QtMessageHandler previous = nullptr;
};

} // namespace

// A long grid wraps every tile it scrolls past; once its delegates let go of them the
// engine must be free to drop those wrappers, or each collection marks every tile seen so
// far and grows with the shelf (long pauses while scrolling).
TEST_F(BookList, TileWrappersAreCollectedOnceTheGridLetsGoOfThem)
{
    constexpr int count = 1500;
    auto shelf = AddShelf(library.Shelf, QStringLiteral("Series"));
    for (int i = 0; i < count; ++i)
        AddBook(shelf, QStringLiteral("Volume %1").arg(i));
    auto vm = MakeViewModel();
    WaitLoaded(*vm, [&] { vm->Load(shelf, false); });
    ASSERT_EQ(vm->Items()->Count(), count);
    const auto shown = vm->Tiles();
    // A QPointer turns null when its object is destroyed, so these reveal a tile freed by the
    // collector without touching dead memory.
    const QList<QPointer<LibraryItemViewModel>> tiles(shown.begin(), shown.end());

    // Declared before the engine, so the logging rule is on when the engine is built and the
    // handler stays in place until the engine is gone.
    MarkedObjects marked;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The Repeater makes one delegate per row, and reading item.Title forces the engine to wrap
    // that tile. Each delegate adds one to seen, so seen proves that every tile was really
    // wrapped.
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "Item { property var rows: null; property int seen: 0\n"
                                        "  Repeater { model: parent.rows\n"
                                        "    delegate: Item { required property var item\n"
                                        "      Component.onCompleted: parent.seen += item.Title.length > 0 ? 1 : 0 } } }"),
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // The baseline, taken with the component alive but no rows, so that the later difference is
    // due to the tiles.
    const qint64 before = MarkedObjects::After(engine);
    ASSERT_GE(before, 0) << "the engine gave no statistics";

    root->setProperty("rows", QVariant::fromValue<QObject*>(vm->Items()));
    ASSERT_EQ(root->property("seen").toInt(), count);
    // Takes the model away, which destroys the delegates and with them the last users of the
    // wrappers.
    root->setProperty("rows", QVariant());
    const qint64 after = MarkedObjects::After(engine);
    // Wrappers kept alive would add at least 1500 marked objects; the limit of 375 leaves room for
    // the engine's own variation.
    EXPECT_LT(after - before, count / 4) << "the wrappers of tiles no delegate holds stay alive";

    // The tiles themselves are the view model's: the collection frees none of them and
    // they show again when asked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](const auto& t) { return t.isNull(); }), 0);
    // Without this the second pass would add to the first and end at 3000.
    root->setProperty("seen", 0);
    root->setProperty("rows", QVariant::fromValue<QObject*>(vm->Items()));
    EXPECT_EQ(root->property("seen").toInt(), count);
    root->setProperty("rows", QVariant());
    vm->Dispose();
}
