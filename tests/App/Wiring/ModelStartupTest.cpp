// The shell started on the real model: a data folder prepared through the storage and the
// library, then the application objects with ModelAppServices, as main() builds them.
#include "App.h"
#include "AppCode.h"
#include "Common/DialogService.h"
#include "Common/FolderPickerNavigationData.h"
#include "Common/ModelAppServices.h"
#include "Common/NavigationParameters.h"
#include "Common/Strings.h"
#include "Common/WindowManager.h"
#include "Framework/Utils/AsyncMutex.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "Model/Parsers/ArchiveFixtures.h"
#include "Model/Settings.h"
#include "Model/Storage/StorageManager.h"
#include "Model/Storage/Sync/BookSyncManager.h"
#include "Platform/FutureAccessListManager.h"
#include "common/TestSupport.h"
#include "Common/QmlEngineSetup.h"
#include "Mvvm/LibraryViewModel.h"

#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

// A statically linked QML module has to be imported explicitly, or the linker may drop it. The
// macro declares a global function and so stands outside the namespaces.
Q_IMPORT_QML_PLUGIN(VellixPlugin)

namespace {

using namespace Quillbeck::Vellix;
namespace Framework = Quillbeck::Framework;
using namespace Quillbeck::Vellix::App;
using Common::PageNames::Read;
using Common::PageNames::Shelf;
using Model::Library;
using Model::Storage::StorageManager;
using Platform::FutureAccessListManager;
using VellixFixtures::Kind;

QString ComicsFolder()
{
    return VellixTest::DataRoot() + QStringLiteral("/Comics");
}

// Nothing of an earlier test: no database, library or settings file, no grants, a new
// library object and a fresh settings record.
void EmptyDataFolder()
{
    // The objects go before the files, so nothing loaded earlier is carried into the next start.
    Mvvm::LibraryViewModel::ResetInstance();
    Library::ResetInstance();
    QDir(StorageManager::LocalFolderPath()).removeRecursively();
    QDir().mkpath(StorageManager::LocalFolderPath());
    QDir(ComicsFolder()).removeRecursively();
    FutureAccessListManager::Clear();
    Model::Settings::Instance().SetFields(Model::Settings{});
}

// Called after PrepareLibrary, this adds a file that the saved library does not know yet.
void WriteBook(const QString& name, int pages)
{
    VellixFixtures::WriteArchive(ComicsFolder() + QLatin1Char('/') + name, Kind::ZipDeflate,
                                 VellixFixtures::ComicPages(pages));
}

// These objects belong to the library that PrepareLibrary drops before it returns. Use their Ids
// to find the matching objects in the library that the application loads; the pointers themselves
// will differ.
struct PreparedLibrary
{
    Model::BookPtr alpha;
    Model::BookPtr beta;
    Model::ShelfPtr shelf; // the shelf that holds them
};

// One local folder with two CBZ books, refreshed and saved by the model as a previous run
// would have left it; then the settings of that run are saved with `prepare` applied.
PreparedLibrary PrepareLibrary(const std::function<void(Model::Settings&, const PreparedLibrary&)>& prepare = {})
{
    EmptyDataFolder();
    QDir().mkpath(ComicsFolder());
    WriteBook(QStringLiteral("Alpha.cbz"), 3);
    WriteBook(QStringLiteral("Beta.cbz"), 2);
    VellixTest::Await(StorageManager::InitializeStorage());
    VellixTest::Await(StorageManager::InitializeBooksAndShelvesColors());
    FutureAccessListManager::AddFolder(ComicsFolder());
    Library& library = Library::Instance();
    library.Folders.push_back(std::make_shared<Model::Folder>(ComicsFolder(), Model::FolderType::Local));
    VellixTest::Await(library.Refresh());
    // Refresh can finish while its save is still running, so the save is awaited too before the
    // library is reset below.
    VellixTest::Await(library.WaitForPendingSaves());

    // Whatever is not Alpha.cbz is taken as beta, which is enough for a folder of exactly two
    // books.
    PreparedLibrary prepared;
    for (const auto& book : library.GetAllBooks())
        (book->FileName == QLatin1String("Alpha.cbz") ? prepared.alpha : prepared.beta) = book;
    // A function that returns a value cannot use ASSERT, so a failed refresh still reaches the
    // callback. That is why the callbacks test the pointers before they read an Id.
    EXPECT_TRUE(prepared.alpha && prepared.beta) << "the refresh did not find both books";
    if (prepared.alpha)
        prepared.shelf = library.FindShelf(prepared.alpha);
    EXPECT_TRUE(prepared.shelf);

    // The callback runs after the refresh because it needs the Ids of the books and the shelf.
    Model::Settings& settings = Model::Settings::Instance();
    if (prepare)
        prepare(settings, prepared);
    // Saving comes before the reset below; the other way round, the default values would be
    // written and the changes of `prepare` lost.
    VellixTest::Await(settings.Save());

    // The application loads all of it again, as a new process would.
    Mvvm::LibraryViewModel::ResetInstance();
    Library::ResetInstance();
    Model::Settings::Instance().SetFields(Model::Settings{});
    return prepared;
}

// Owns one running application and its window for a test. A launch is bracketed by ExpectRefresh
// before it and Started after it, and the destructor waits for the refresh they announce.
// Construct it after the data folder is prepared, and keep one alive at a time, since the refresh
// flag and the singletons it resets are shared.
class ModelShell
{
public:
    ModelShell()
    {
        Common::Strings::LoadTranslations();
        services = std::make_shared<Common::ModelAppServices>();
        app = std::make_unique<App::App>(services);
        engine = std::make_unique<QQmlApplicationEngine>();
        Common::QmlEngineSetup::Prepare(*engine);
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Main.qml")));
        // A qrc file is loaded before load() returns, so the root objects can be read at once. If
        // the QML fails to load, the list is empty and `window` stays null, which some tests
        // assert first.
        if (!engine->rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        app->AttachWindow(window);
    }
    // Takes the application down in dependency order: background work, dialogs, the QML engine
    // with its window, the application, its services, and last the library.
    ~ModelShell()
    {
        // The background refresh of the launch and its save must end before the library goes.
        VellixTest::SpinUntil([] { return !refreshRunning; }, std::chrono::seconds(10));
        VellixTest::Await(Library::Instance().WaitForPendingSaves());
        // The dialog service is shared between shells, so a dialog left open would be seen by the
        // next one. The loop also clears those waiting behind the first.
        auto* dialogs = Common::DialogService::Instance();
        while (dialogs->IsOpen())
            dialogs->Dismiss();
        // The engine owns the window, so `window` must not be used after this, and the window
        // manager's pointer is cleared below.
        engine.reset();
        app.reset();
        services.reset();
        Common::WindowManager::SetWindow(nullptr);
        // The subscription is on an event of the library and is therefore dropped before the
        // library is reset.
        watch.Reset();
        Mvvm::LibraryViewModel::ResetInstance();
        Library::ResetInstance();
    }

    // The start-up starts a background refresh unless it is switched off.
    void ExpectRefresh()
    {
        // Subscribes to the current library object, so this has to follow any reset of the library
        // and come before the launch, during which the refresh may already end.
        watch = Framework::Utils::EventSubscription(Library::Instance().EndBackgroundRefresh,
                                                    [](Library*, const Model::LibraryRefreshEndEventArgs&) {
                                                        refreshRunning = false;
                                                    });
        // Raised before the launch. Raised afterwards, it could overwrite the false of a refresh
        // that had already ended, and every wait on it would run into its time limit.
        refreshRunning = true;
    }
    // Without a refresh no end event arrives, so the flag is lowered here to spare the destructor
    // its ten seconds. Call it after the launch, when the saved settings have been loaded. An
    // unset value counts as on: value_or(true) gives true and the flag stays raised.
    void Started()
    {
        if (Model::Settings::Instance().AutoRefreshLibrary.value_or(true) == false)
            refreshRunning = false;
    }

    void Launch(const QString& arguments = {})
    {
        ExpectRefresh();
        VellixTest::Await(app->OnLaunched({arguments, Common::ApplicationExecutionState::NotRunning}));
        Started();
    }

    AppCode* Code() const { return app->Code(); }
    // Null until the main page exists, so tests assert the frame before they use it.
    Controls::Frame* Frame() const { return Code()->GetMainPage() ? Code()->GetMainPage()->ContentFrame() : nullptr; }

    // Searches the window's item tree, and gives null when there is no window or no visible match.
    QQuickItem* Find(const QString& name) const { return window ? FindIn(window->contentItem(), name) : nullptr; }
    static QQuickItem* FindIn(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        // isVisible() also takes the parents into account, so an item of that name on a hidden
        // page is passed over and the depth-first search goes on.
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = FindIn(child, name))
                return found;
        return nullptr;
    }

    // Static so that handlers and wait conditions can use it without capturing a shell.
    static inline bool refreshRunning = false;
    Framework::Utils::EventSubscription watch;
    std::shared_ptr<Common::ModelAppServices> services;
    std::unique_ptr<App::App> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Owned by the engine, not by this class.
    QQuickWindow* window = nullptr;
};

// Gives the Id of the book or shelf that a page was opened with. A parameter that is neither, such
// as the transition passed for an empty library, gives a null id, which matches no prepared book
// or shelf.
QUuid ParameterId(const QVariant& parameter)
{
    if (auto book = Common::BookParameter(parameter))
        return book->Id;
    if (auto shelf = Common::ShelfParameter(parameter))
        return shelf->Id;
    return {};
}

// Each row prepares its own data folder and starts the application on it. The third row saves the
// shelf context but passes Beta's id, so it shows that the argument wins over the saved state.
TEST(ModelStartup, TheFirstPageComesFromTheLoadedLibrary)
{
    enum class Expect { TheShelf, AlphaBook, BetaBook };
    struct Case
    {
        const char* name;
        Model::AppContext context;
        bool argumentNamesBeta;
        const QString& page;
        Expect parameter;
        bool menuCollapsed;
    };
    const Case cases[] = {
        {"saved shelf", Model::AppContext::Shelf, false, Shelf, Expect::TheShelf, false},
        {"saved book", Model::AppContext::Read, false, Read, Expect::AlphaBook, true},
        {"book- argument over the saved shelf", Model::AppContext::Shelf, true, Read, Expect::BetaBook, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both Ids are saved in each case, so the context alone decides between them. The saved
        // book is Alpha, so when the third row opens Beta, it can only come from the argument.
        const PreparedLibrary prepared = PrepareLibrary([&](Model::Settings& s, const PreparedLibrary& p) {
            s.Context = c.context;
            s.ShelfId = p.shelf ? p.shelf->Id : QUuid();
            s.BookId = p.alpha ? p.alpha->Id : QUuid();
        });
        ASSERT_TRUE(prepared.alpha && prepared.beta && prepared.shelf);
        // Declared inside the loop so that it is gone before the next case empties the data
        // folder.
        ModelShell shell;
        ASSERT_NE(shell.window, nullptr);
        shell.Launch(c.argumentNamesBeta ? QStringLiteral("book-") + prepared.beta->Id.toString(QUuid::WithoutBraces)
                                         : QString());

        ASSERT_TRUE(shell.Code()->IsInitialized());
        EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u);
        EXPECT_FALSE(shell.Code()->IsLibraryEmpty());
        ASSERT_EQ(shell.Code()->WindowContent(), AppCode::WindowContentKind::MainContent);
        ASSERT_NE(shell.Frame(), nullptr);
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), c.page);
        // The Ids survive the reload while the objects do not, so the comparison is by Id.
        const QUuid expected = c.parameter == Expect::TheShelf ? prepared.shelf->Id
            : c.parameter == Expect::AlphaBook              ? prepared.alpha->Id
                                                            : prepared.beta->Id;
        EXPECT_EQ(ParameterId(shell.Frame()->CurrentParameter()), expected);
        // The page shows the library's own object, not a copy from the file.
        if (c.parameter != Expect::TheShelf) {
            EXPECT_EQ(Common::BookParameter(shell.Frame()->CurrentParameter()), Library::Instance().FindBook(expected));
        }
        // A saved book collapses the menu once the page has loaded; a book argument at once.
        if (c.menuCollapsed)
            EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.Code()->GetMainPage()->IsMenuCollapsed(); }));
        else
            EXPECT_FALSE(shell.Code()->GetMainPage()->IsMenuCollapsed());
        // The start-up's own steps ran on the real model.
        EXPECT_TRUE(Model::Settings::Instance().SQLiteInitialized);
        // The run was prepared with a fresh record, so this launch is the first one counted;
        // counting it twice would give 2.
        EXPECT_EQ(Model::Settings::Instance().LaunchCountSinceLastReviewReminder, 1);
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return !ModelShell::refreshRunning; }, std::chrono::seconds(10)))
            << "the background refresh of the launch never ended";
        // The refresh has to recognise the two files as the loaded books. Adding them again would
        // give 4.
        EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u);
    }
}

TEST(ModelStartup, AFileOpenedFromOutsideIsReadAsAnIsolatedBook)
{
    PrepareLibrary();
    // Downloads lies beside the Comics folder, so the library's refresh does not pick this file
    // up.
    const QString outside = VellixTest::DataRoot() + QStringLiteral("/Downloads/Loose.cbz");
    QDir().mkpath(QFileInfo(outside).path());
    VellixFixtures::WriteArchive(outside, Kind::ZipDeflate, VellixFixtures::ComicPages(2));
    ModelShell shell;
    // This start does not go through Launch, so the two halves of the refresh bracket are called
    // by hand.
    shell.ExpectRefresh();
    VellixTest::Await(shell.app->OnFileActivated({{outside}}));
    shell.Started();

    ASSERT_TRUE(shell.Code()->IsInitialized());
    EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u);
    ASSERT_NE(shell.Frame(), nullptr);
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Read);
    const Model::BookPtr book = Common::BookParameter(shell.Frame()->CurrentParameter());
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->IsIsolatedFile());
    EXPECT_EQ(book->FullPath, outside);
    // The book is known to the page only: the library was loaded, yet has no book with this Id.
    EXPECT_FALSE(Library::Instance().FindBook(book->Id));
}

// Takes a snapshot of a folder tree, path to content, with hidden files included. A file that
// cannot be opened is left out.
QMap<QString, QByteArray> FilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(file.fileName(), file.readAll());
    }
    return files;
}

// The first start must set the damaged file aside, tell the user and fill a new database from the
// comics folder. The second start must then find a sound database and stay quiet.
TEST(ModelStartup, ADamagedBooksDatabaseIsRebuiltAndTheUserToldOnce)
{
    PrepareLibrary();
    {
        // The text is 24 bytes, repeated to 2400, and lacks SQLite's header. Merely emptying the
        // file would not do, since SQLite accepts an empty file as a new database. The block
        // closes the file before the application opens it.
        QFile database(StorageManager::DatabasePath());
        ASSERT_TRUE(database.open(QIODevice::WriteOnly | QIODevice::Truncate));
        database.write(QByteArray("not a database any more ").repeated(100));
    }
    {
        // The block ends this shell before the second one is built; its destructor waits for the
        // saves that the second start will read.
        ModelShell shell;
        shell.Launch();
        ASSERT_TRUE(shell.Code()->IsInitialized()) << "the start no longer fails for ever";
        ASSERT_NE(shell.Frame(), nullptr);
        EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
        auto* dialogs = Common::DialogService::Instance();
        ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
        EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Startup_BooksDatabaseResetTitle"));
        // One dialog open and none waiting means exactly one notice.
        EXPECT_EQ(dialogs->PendingCount(), 0) << "one notice, not the generic error";
        dialogs->Dismiss();
        // The refresh finds the books again and stores them in the new database.
        ASSERT_TRUE(VellixTest::SpinUntil([] { return !ModelShell::refreshRunning; }, std::chrono::seconds(10)));
        EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u);
        // The damaged file is kept under a new name rather than deleted, and one match means that
        // a single reset took place.
        const QStringList kept = QDir(StorageManager::LocalFolderPath())
                                     .entryList({QStringLiteral("_books.unreadable-*.db")}, QDir::Files);
        EXPECT_EQ(kept.size(), 1);
    }
    ModelShell again;
    again.Launch();
    ASSERT_TRUE(again.Code()->IsInitialized());
    // Here the time limit is the expected result: SpinUntil returns false if no dialog opens
    // within 300 milliseconds.
    EXPECT_FALSE(VellixTest::SpinUntil([] { return Common::DialogService::Instance()->IsOpen(); },
                                       std::chrono::milliseconds(300)))
        << "told once";
    EXPECT_TRUE(VellixTest::SpinUntil([] { return !ModelShell::refreshRunning; }, std::chrono::seconds(10)));
    EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u);
}

// Starts with saving made impossible, and checks that the library is still read and shown, that
// one notice appears, and that the files from before keep their content.
TEST(ModelStartup, AFullDiskStillShowsTheLibraryAndKeepsEveryFile)
{
    const PreparedLibrary prepared = PrepareLibrary([](Model::Settings& s, const PreparedLibrary& p) {
        s.Context = Model::AppContext::Shelf;
        s.ShelfId = p.shelf ? p.shelf->Id : QUuid();
    });
    ASSERT_TRUE(prepared.shelf);
    // Taken before the shell exists, so that it holds the files exactly as the previous run left
    // them.
    const auto before = FilesOf(StorageManager::LocalFolderPath());
    ModelShell shell;
    {
        // Files grow no further, as on a full disk (this holds for root too).
        rlimit saved{};
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
        // that the application can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved;
        full.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &full);
        shell.Launch();
        // This test does not wait for the refresh to end, so the flag is lowered and the
        // destructor goes straight on to the pending saves.
        ModelShell::refreshRunning = false;
        // The limit and the signal handler belong to the whole process, so they are put back
        // before the first ASSERT, which could leave the test early.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    ASSERT_TRUE(shell.Code()->IsInitialized());
    EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u) << "what reads is loaded";
    ASSERT_NE(shell.Frame(), nullptr);
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    EXPECT_EQ(ParameterId(shell.Frame()->CurrentParameter()), prepared.shelf->Id);
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Startup_CannotSaveTitle"));
    // The failed writes together lead to a single notice, with no second dialog waiting.
    EXPECT_EQ(dialogs->PendingCount(), 0);
    const auto after = FilesOf(StorageManager::LocalFolderPath());
    // Goes through the earlier files only, so a file created during the start does not matter. A
    // file with content that had vanished would read as empty here and fail.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " changed";
}

TEST(ModelStartup, AnEmptyDataFolderShowsTheEmptyLibrary)
{
    EmptyDataFolder();
    ModelShell shell;
    ASSERT_NE(shell.window, nullptr);
    shell.Launch();

    ASSERT_TRUE(shell.Code()->IsInitialized());
    EXPECT_TRUE(Library::Instance().GetAllBooks().empty());
    EXPECT_TRUE(shell.Code()->IsLibraryEmpty());
    ASSERT_NE(shell.Frame(), nullptr);
    EXPECT_EQ(shell.Frame()->CurrentSourcePageType(), Shelf);
    // With no books the page is opened with a transition value instead of a shelf.
    EXPECT_EQ(shell.Frame()->CurrentParameter().value<Common::VellixUITransition>(),
              Common::VellixUITransition::InitialLaunch);
    // The page's items are created while events are processed, so the search is repeated until the
    // item shows up.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return shell.Find(QStringLiteral("EmptyLibrary")) != nullptr; }));
    // The storage was made ready for the next start.
    EXPECT_TRUE(QFile::exists(StorageManager::DatabasePath()));
    EXPECT_TRUE(Model::Settings::Instance().SQLiteInitialized);
}

TEST(ModelStartup, AutomaticRefreshSwitchedOffStartsNoRefresh)
{
    PrepareLibrary([](Model::Settings& s, const PreparedLibrary&) { s.AutoRefreshLibrary = false; });
    // A book added since the last run stays unknown until the user refreshes.
    WriteBook(QStringLiteral("Gamma.cbz"), 2);
    ModelShell shell;
    int refreshes = 0;
    // Declared after the shell, so it unsubscribes before the shell's destructor resets the
    // library that holds the event.
    Framework::Utils::EventSubscription counted(Library::Instance().EndBackgroundRefresh,
                                                [&](Library*, const Model::LibraryRefreshEndEventArgs&) { ++refreshes; });
    shell.Launch();
    ASSERT_TRUE(shell.Code()->IsInitialized());
    // The condition is never true, so this simply processes events for 300 milliseconds, time in
    // which an unwanted refresh could end and be counted.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(refreshes, 0);
    // Three files lie in the folder, but only the two saved books are known.
    EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u);
}

TEST(ModelStartup, TheBackgroundRefreshFindsNewBooksAndTheMainPageHearsOfIt)
{
    PrepareLibrary();
    // Written after the library was saved, so only the refresh can raise the count from 2 to 3.
    WriteBook(QStringLiteral("Gamma.cbz"), 2);
    ModelShell shell;
    bool changed = false;
    // A second handler beside the shell's own, connected before the launch so that an early end is
    // not missed.
    Framework::Utils::EventSubscription seen(Library::Instance().EndBackgroundRefresh,
                                             [&](Library*, const Model::LibraryRefreshEndEventArgs& e) {
                                                 changed = e.HasChanges;
                                             });
    shell.Launch();
    ASSERT_TRUE(VellixTest::SpinUntil([] { return !ModelShell::refreshRunning; }, std::chrono::seconds(10)));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Library::Instance().GetAllBooks().size(), 3u);
    // The library label is back once the refresh ended.
    EXPECT_EQ(shell.Code()->GetMainPage()->HomeButtonLabel(), Common::Strings::Get("Hamburger_Home"));
}

TEST(ModelStartup, AnOlderLibraryShowsTheMigrationOnTheSplash)
{
    // Clearing this flag makes the start treat the library as one that still has to be migrated.
    PrepareLibrary([](Model::Settings& s, const PreparedLibrary&) { s.SQLiteInitialized = false; });
    // Per-book files of an earlier installation; these do not read, and are only counted.
    for (int i = 0; i < 4; ++i)
        VellixFixtures::WriteFile(StorageManager::LocalFolderPath() + QStringLiteral("/%1.xml")
                                      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                  "<Book>");
    ModelShell shell;
    QStringList texts;
    QSet<Controls::ExtendedSplash*> watched;
    // Connected before the launch because the splash comes and goes during it. The signal can
    // arrive several times for one splash, and `watched` keeps it from being connected twice.
    QObject::connect(shell.Code(), &AppCode::WindowContentChanged, [&] {
        auto* splash = shell.Code()->Splash();
        if (!splash || watched.contains(splash))
            return;
        watched.insert(splash);
        // The splash is also the context object, so the connection ends when the splash is
        // destroyed.
        QObject::connect(splash, &Controls::ExtendedSplash::SplashChanged, splash, [&, splash] {
            // A change that leaves the subtitle as it was is skipped, so the list holds the
            // sequence of different texts.
            if (splash->SubtitleVisible() && (texts.isEmpty() || texts.last() != splash->Subtitle()))
                texts << splash->Subtitle();
        });
    });
    shell.Launch();

    const QString loading = Common::Strings::Get("Library_OptimizingLibrary");
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), loading);
    // Four files make each one worth 25 percent, so this text belongs to the first of them. The
    // plain text without a number comes before it.
    EXPECT_TRUE(texts.contains(loading + QStringLiteral(" [25%]"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Model::Settings::Instance().SQLiteInitialized);
    // The handler went with the 100 % event.
    EXPECT_FALSE(StorageManager::DataMigrationProcessing().HasHandlers());
    // The four unreadable files add no books.
    EXPECT_EQ(Library::Instance().GetAllBooks().size(), 2u);
}

// Holds the storage lock so that a library save is stuck, hides the window, and checks that the
// reading statuses go out regardless while the suspension waits for that save. Then it lets the
// save finish and shows the window again.
TEST(ModelStartup, HidingTheWindowPushesTheStatusesAndAwaitsTheLibrarySave)
{
    PrepareLibrary([](Model::Settings& s, const PreparedLibrary&) { s.SyncEnabled = true; });
    ModelShell shell;
    shell.Launch();
    // The launch's own refresh has to be over, so that the one started below is the only one
    // running.
    ASSERT_TRUE(VellixTest::SpinUntil([] { return !ModelShell::refreshRunning; }, std::chrono::seconds(10)));
    // Hiding means something only for a window that has been shown.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return shell.window->isVisible(); }));

    Model::BookPtr book = Library::Instance().GetAllBooks().front();
    VellixTest::Await(book->SetCurrentPage(1));
    auto& sync = Model::Storage::Sync::BookSyncManager::Instance();
    // Changing the page must have queued a status; otherwise the empty queue checked later would
    // prove nothing.
    ASSERT_FALSE(sync.QueuedItems().isEmpty());
    // A refresh that finds a new book leaves its save running when it ends; here the save
    // waits for the storage, which something else holds.
    WriteBook(QStringLiteral("Gamma.cbz"), 2);
    // Kept in an optional so that the lock can be released in the middle of the test with reset().
    std::optional<Framework::Utils::AsyncMutex::Lock> storage(VellixTest::Await(StorageManager::TakeOwnership()));
    bool refreshed = false;
    // The flag is passed as a parameter and not captured: the lambda is a temporary that is gone
    // after this statement, while its coroutine may still be suspended. Parameters live in the
    // coroutine itself.
    Framework::Utils::ThreadHelper::FireAndForget(
        [](bool& done) -> QCoro::Task<void> {
            co_await Library::Instance().Refresh();
            done = true;
        }(refreshed),
        "refresh");
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return refreshed; }));

    bool suspended = false;
    QObject::connect(shell.app.get(), &App::App::Suspended, [&] { suspended = true; });
    shell.window->hide();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return suspended; }));
    // The Suspended signal arrives while the storage is still locked, so it cannot tell when the
    // save is done. Awaiting App_Suspending directly gives a flag for that.
    bool suspensionDone = false;
    Framework::Utils::ThreadHelper::FireAndForget(
        [](AppCode* code, bool& done) -> QCoro::Task<void> {
            co_await code->App_Suspending();
            done = true;
        }(shell.Code(), suspensionDone),
        "suspension");
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return sync.QueuedItems().isEmpty(); }));
    EXPECT_TRUE(QFile::exists(sync.RoamingFilePath()));
    // Gives a suspension that does not wait for the save 200 milliseconds to show itself.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(suspensionDone) << "the suspension ended before the library was saved";
    // Releasing the lock lets the save run, and only then may the suspension end.
    storage.reset();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return suspensionDone; }));
    auto stored = VellixTest::Await(StorageManager::LoadLibrary());
    ASSERT_TRUE(stored && stored->Shelf);
    // Read back from the storage, not from memory: Alpha, Beta and the new Gamma make 3.
    EXPECT_EQ(stored->Shelf->GetAllBooks().size(), 3u);

    // Showing the window again resumes: a background refresh and a pull.
    ModelShell::refreshRunning = true;
    // The refresh flag is raised by hand before the window shows. The subscription made by Launch
    // is still in place and lowers it when the new refresh ends.
    bool resumed = false;
    QObject::connect(shell.app.get(), &App::App::Resumed, [&] { resumed = true; });
    shell.window->show();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return resumed; }));
    EXPECT_TRUE(VellixTest::SpinUntil([] { return !ModelShell::refreshRunning; }, std::chrono::seconds(10)));
}

} // namespace
