/*
 * Pins down the XML form of Settings and the way StorageManager keeps it on disk. Sample and
 * kGolden are a pair, the same settings once as an object and once as bytes, so writing, reading
 * and saving are all measured against one fixed text. The SettingsFileTest cases call
 * LegacyXmlWriter and LegacyXmlReader directly, with small fragments wrapped by SettingsXml. The
 * SettingsFileStorageTest cases go through StorageManager, start from an empty local folder, and
 * also check what is left on disk after a failure and that the storage lock is released.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/LegacyXmlReader.h"
#include "Model/Storage/LegacyXmlWriter.h"
#include "Model/Storage/SettingsFile.h"
#include "Model/Storage/StorageManager.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using namespace Quillbeck::Framework::Utils;
using SmartViews::SmartView;
using SmartViews::SmartViewType;

namespace {

// Fields not set here keep their defaults and still appear in kGolden, so a change to this
// function or to a default needs the matching change there.
Settings Sample()
{
    Settings s;
    s.AppVersion = QStringLiteral("4.2.1.0");
    s.Context = AppContext::Shelf;
    s.ShelfId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    s.PageMode = PageMode::TwoPagesWithCover;
    s.FitMode = FitMode::FitBoth;
    s.BackAction = BackAction::GoToShelf;
    s.PageBackgroundColor = QStringLiteral("");
    s.MangaModeByDefault = true;
    SmartView view(SmartViewType::SearchQuery);
    // The ampersand forces escaping: the golden text has it as &amp; and the reader must turn it
    // back.
    view.Argument = QStringLiteral("a & b");
    s.CurrentSmartView = view;
    s.LaunchCountSinceLastReviewReminder = -3;
    // The 670 milliseconds are written as .67, without the trailing zero, and UTC shows as the
    // final Z.
    s.LastCrash = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 670), Qt::UTC);
    s.SmartMode = true;
    s.AutoRefreshLibrary = false;
    s.SetRedTileBackground(true);
    s.SQLiteInitialized = true;
    s.HideCircularProgressBar = true;
    return s;
}

// The exact bytes expected for Sample: a UTF-8 byte order mark, CRLF line ends and no line break
// after the closing tag. Optional values that are unset, such as LastSyncDate, appear as xsi:nil
// elements. The hex escape before the first angle bracket ends there only because that character
// is not a hex digit; a letter from a to f would be swallowed by it.
const char* const kGolden =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Settings xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n"
    "  <AppVersion>4.2.1.0</AppVersion>\r\n"
    "  <Context>Shelf</Context>\r\n"
    "  <ShelfId>0f8fad5b-d9cb-469f-a165-70867728950e</ShelfId>\r\n"
    "  <BookId>00000000-0000-0000-0000-000000000000</BookId>\r\n"
    "  <PageMode>TwoPagesWithCover</PageMode>\r\n"
    "  <FitMode>FitBoth</FitMode>\r\n"
    "  <BackAction>GoToShelf</BackAction>\r\n"
    "  <PageBackgroundColor />\r\n"
    "  <MangaModeByDefault>true</MangaModeByDefault>\r\n"
    "  <SortFoldersFirst>false</SortFoldersFirst>\r\n"
    "  <KeepScreenActiveWhileReading>false</KeepScreenActiveWhileReading>\r\n"
    "  <ShowHiddenElements>false</ShowHiddenElements>\r\n"
    "  <CurrentSmartView>\r\n"
    "    <Argument xsi:type=\"xsd:string\">a &amp; b</Argument>\r\n"
    "    <ViewType>SearchQuery</ViewType>\r\n"
    "  </CurrentSmartView>\r\n"
    "  <LaunchCountSinceLastReviewReminder>-3</LaunchCountSinceLastReviewReminder>\r\n"
    "  <AppIsReviewed>false</AppIsReviewed>\r\n"
    "  <AskMeLaterForAppReview>false</AskMeLaterForAppReview>\r\n"
    "  <NeverAskForAppReview>false</NeverAskForAppReview>\r\n"
    "  <LastCrash>2024-01-02T03:04:05.67Z</LastCrash>\r\n"
    "  <LastReviewDate xsi:nil=\"true\" />\r\n"
    "  <LastReviewReminder xsi:nil=\"true\" />\r\n"
    "  <SmartMode>true</SmartMode>\r\n"
    "  <AutoRefreshLibrary>false</AutoRefreshLibrary>\r\n"
    "  <AutoCropPages xsi:nil=\"true\" />\r\n"
    "  <IsVerticalPaging>false</IsVerticalPaging>\r\n"
    "  <HasOpenedAPdf>false</HasOpenedAPdf>\r\n"
    "  <DisableLiveTile>false</DisableLiveTile>\r\n"
    "  <RedTileBackground>true</RedTileBackground>\r\n"
    "  <HasSeenPlatformsNotification>false</HasSeenPlatformsNotification>\r\n"
    "  <HasSentStoreStat1>false</HasSentStoreStat1>\r\n"
    "  <HasSentStoreStat2>false</HasSentStoreStat2>\r\n"
    "  <SyncEnabled>false</SyncEnabled>\r\n"
    "  <LastSyncDate xsi:nil=\"true\" />\r\n"
    "  <SQLiteInitialized>true</SQLiteInitialized>\r\n"
    "  <BooksAndShelvesColorsInitialized>false</BooksAndShelvesColorsInitialized>\r\n"
    "  <GraphApiInitialized>false</GraphApiInitialized>\r\n"
    "  <SmartRenameBooks xsi:nil=\"true\" />\r\n"
    "  <HideCircularProgressBar>true</HideCircularProgressBar>\r\n"
    "</Settings>";

// Puts a fragment inside a root element that declares both namespaces, so the fragment can use
// xsi:nil and xsi:type without declaring them.
QByteArray SettingsXml(const QByteArray& body)
{
    return "<?xml version=\"1.0\"?><Settings xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           + body + "</Settings>";
}

// A document whose root is nil gives an empty result. Throwing here makes such a test fail
// cleanly, where dereferencing the empty result would be undefined behaviour.
Settings Read(const QByteArray& xml)
{
    auto s = LegacyXmlReader::ReadSettings(xml);
    if (!s)
        throw std::runtime_error("nil");
    return *s;
}

// A file that cannot be opened reads as empty bytes, so a comparison with expected content fails
// without a separate check.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Empties the local folder before each test, so a settings file or a moved-aside copy from an
// earlier test cannot change the outcome. It deletes whatever LocalFolderPath names, which must
// therefore be a folder the tests own.
class SettingsFileStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir dir(StorageManager::LocalFolderPath());
        dir.removeRecursively();
        // The recursive removal takes the folder itself as well, and one test writes its settings
        // file there directly, so it has to exist again.
        QDir().mkpath(dir.path());
    }
    QString SettingsPath() const { return StorageManager::LocalFolderPath() + QStringLiteral("/_settings.xml"); }
};

} // namespace

TEST(SettingsFileTest, DocumentIsWrittenByteForByte)
{
    // The comparison covers the byte order mark, line ends, indentation and element order, not
    // just the values.
    EXPECT_EQ(LegacyXmlWriter::WriteSettings(Sample()), QByteArray(kGolden));
}

TEST(SettingsFileTest, DocumentReadsBackEveryValueAndWritesTheSameBytes)
{
    const Settings s = Read(QByteArray(kGolden));
    EXPECT_EQ(s.AppVersion, QStringLiteral("4.2.1.0"));
    EXPECT_EQ(s.Context, AppContext::Shelf);
    EXPECT_EQ(s.PageMode, PageMode::TwoPagesWithCover);
    // Null and empty are different states: an empty element must read back as an empty string,
    // since a null one would be written as no element at all.
    EXPECT_FALSE(s.PageBackgroundColor.isNull());
    EXPECT_TRUE(s.PageBackgroundColor.isEmpty());
    ASSERT_TRUE(s.CurrentSmartView);
    EXPECT_EQ(s.CurrentSmartView->ViewType, SmartViewType::SearchQuery);
    EXPECT_EQ(s.CurrentSmartView->Argument.toString(), QStringLiteral("a & b"));
    ASSERT_TRUE(s.LastCrash);
    // QDateTime equality compares instants, so a local time for the same moment would pass the
    // next check; the time specification is tested separately.
    EXPECT_EQ(s.LastCrash->timeSpec(), Qt::UTC);
    EXPECT_EQ(*s.LastCrash, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 670), Qt::UTC));
    EXPECT_FALSE(s.LastReviewDate);
    EXPECT_EQ(s.SmartMode, true);
    EXPECT_EQ(s.AutoRefreshLibrary, false);
    EXPECT_FALSE(s.AutoCropPages);
    EXPECT_TRUE(s.RedTileBackground());
    EXPECT_EQ(s.LaunchCountSinceLastReviewReminder, -3);
    // Writing back what was read also covers the fields that are not checked one by one above.
    EXPECT_EQ(LegacyXmlWriter::WriteSettings(s), QByteArray(kGolden));
}

// Absence has more than one form. A null string and an unset smart view leave out their element,
// while an unset date is written as xsi:nil.
TEST(SettingsFileTest, DefaultsAndOptionalParts)
{
    Settings s;
    s.AppVersion = QString(); // missing: no element
    const QByteArray xml = LegacyXmlWriter::WriteSettings(s);
    EXPECT_FALSE(xml.contains("<AppVersion"));
    EXPECT_FALSE(xml.contains("CurrentSmartView"));
    EXPECT_FALSE(xml.endsWith("\n"));
    const Settings back = Read(xml);
    EXPECT_TRUE(back.AppVersion.isNull());
    EXPECT_FALSE(back.CurrentSmartView);

    // A view without an argument writes its ViewType alone, with no nil element in place of the
    // argument.
    s.CurrentSmartView = SmartView(SmartViewType::Favorite);
    const QByteArray withView = LegacyXmlWriter::WriteSettings(s);
    EXPECT_TRUE(withView.contains("  <CurrentSmartView>\r\n    <ViewType>Favorite</ViewType>\r\n  </CurrentSmartView>\r\n"));
}

TEST(SettingsFileTest, ReaderRules)
{
    // Reverse order, repeated members (first wins), unknown elements, nil nested record,
    // an Argument without xsd:string, a file from before HideCircularProgressBar.
    const Settings s = Read(SettingsXml(
        "<Future><AppVersion>9</AppVersion></Future><SmartMode xsi:nil=\"true\"/><AppVersion>1</AppVersion>"
        "<AppVersion>2</AppVersion><PageMode>TwoPages</PageMode><Context>Read</Context>"));
    // The value 9 sits inside the unknown Future element, which is skipped with everything in it.
    // Of the two direct members, 1 comes first and wins over 2.
    EXPECT_EQ(s.AppVersion, QStringLiteral("1"));
    EXPECT_EQ(s.PageMode, PageMode::TwoPages);
    EXPECT_EQ(s.Context, AppContext::Read);
    EXPECT_FALSE(s.SmartMode);
    EXPECT_FALSE(s.HideCircularProgressBar);

    const Settings nilView = Read(SettingsXml("<CurrentSmartView xsi:nil=\"true\"/>"));
    // A nil view is not the same as a missing one: it produces a view with default values, whereas
    // leaving the element out keeps the optional unset.
    ASSERT_TRUE(nilView.CurrentSmartView);
    EXPECT_EQ(nilView.CurrentSmartView->ViewType, SmartViewType::Library);
    EXPECT_FALSE(nilView.CurrentSmartView->Argument.isValid());

    const Settings untyped =
        Read(SettingsXml("<CurrentSmartView><Argument>x</Argument><ViewType>SearchQuery</ViewType></CurrentSmartView>"));
    // The view itself is read, but without a type attribute its argument stays invalid although
    // text is present.
    EXPECT_FALSE(untyped.CurrentSmartView->Argument.isValid());
    // Prefixes are free to differ: s and i are bound to the same namespaces as xsd and xsi, and
    // the reader must go by the namespace.
    const Settings otherPrefix = Read(
        "<Settings xmlns:s=\"http://www.w3.org/2001/XMLSchema\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<CurrentSmartView><Argument i:type=\"s:string\">x</Argument></CurrentSmartView></Settings>");
    EXPECT_EQ(otherPrefix.CurrentSmartView->Argument.toString(), QStringLiteral("x"));

    // Calls the reader directly because Read would turn this empty result into an exception.
    EXPECT_FALSE(LegacyXmlReader::ReadSettings(QByteArray(
        "<Settings xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>")));
}

// One bad value rejects the whole document, so no half-filled settings are returned. Enumeration
// names must match in case, may not be numbers and are not trimmed. The other inputs are a
// malformed id, month 13, a boolean other than true or false, an element inside text, a foreign
// xsi:type, a root in the wrong case and an unclosed root.
TEST(SettingsFileTest, ValuesThatDoNotReadFailTheWholeDocument)
{
    for (const QByteArray& xml :
         {SettingsXml("<PageMode>onepage</PageMode>"), SettingsXml("<PageMode>0</PageMode>"), SettingsXml("<Context> Read </Context>"),
          SettingsXml("<ShelfId>x</ShelfId>"), SettingsXml("<LastCrash>2024-13-01T00:00:00</LastCrash>"),
          SettingsXml("<SyncEnabled>yes</SyncEnabled>"), SettingsXml("<AppVersion><b/></AppVersion>"),
          SettingsXml("<CurrentSmartView xsi:type=\"Shelf\"/>"), QByteArray("<settings/>"), QByteArray("<Settings>")})
        EXPECT_THROW(LegacyXmlReader::ReadSettings(xml), FormatException) << xml.constData();
}

TEST(SettingsFileTest, ForbiddenCharactersNeverMakeAnUnreadableFile)
{
    Settings s;
    SmartView view(SmartViewType::SearchQuery);
    // XML 1.0 does not allow U+0002 even as a character reference, so it comes back as U+FFFD.
    // Parsing also turns a literal CR LF into a lone LF, so the pair survives only if the writer
    // escapes the carriage return.
    view.Argument = QStringLiteral("a") + QChar(0x02) + QStringLiteral("\r\nb");
    s.CurrentSmartView = view;
    const Settings back = Read(LegacyXmlWriter::WriteSettings(s));
    EXPECT_EQ(back.CurrentSmartView->Argument.toString(), QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("\r\nb"));
}

TEST(SettingsFileTest, EnumerationOutsideItsMembersCannotBeWritten)
{
    Settings s;
    // The value 9 has no member name to write, and the reader refuses numbers, so the writer has
    // to throw instead of falling back to digits.
    s.PageMode = PageMode(9);
    EXPECT_THROW(LegacyXmlWriter::WriteSettings(s), ArgumentException);
}

TEST_F(SettingsFileStorageTest, SaveThenLoad)
{
    // A missing file has its own exception type, which lets a caller tell a first start from a
    // damaged file, reported as FormatException.
    EXPECT_THROW(VellixTest::Await(StorageManager::LoadSettings()), FileNotFoundException);
    VellixTest::Await(StorageManager::SaveSettings(Sample()));
    EXPECT_EQ(ReadFile(SettingsPath()), QByteArray(kGolden));
    const auto s = VellixTest::Await(StorageManager::LoadSettings());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->AppVersion, QStringLiteral("4.2.1.0"));
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}

// The save fails because 42 has no member name. The earlier file must keep its bytes, and the lock
// must be free again or the next save would wait forever.
TEST_F(SettingsFileStorageTest, FailedWriteKeepsTheOldFile)
{
    VellixTest::Await(StorageManager::SaveSettings(Sample()));
    Settings bad = Sample();
    bad.FitMode = FitMode(42);
    EXPECT_THROW(VellixTest::Await(StorageManager::SaveSettings(bad)), ArgumentException);
    EXPECT_EQ(ReadFile(SettingsPath()), QByteArray(kGolden));
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}

TEST_F(SettingsFileStorageTest, UnreadableFileIsMovedAsideBeforeDefaultsAreSaved)
{
    // Only PageMode is wrong here. The valid flag beside it shows why the file is worth keeping:
    // its other values can still be recovered from the copy.
    const QByteArray broken = SettingsXml("<PageMode>onepage</PageMode><SQLiteInitialized>true</SQLiteInitialized>");
    {
        // The inner scope closes the file, which flushes its content to disk before the load below
        // reads it.
        QFile f(SettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(broken);
    }
    EXPECT_THROW(VellixTest::Await(StorageManager::LoadSettings()), FormatException);
    VellixTest::Await(StorageManager::SaveSettings(Settings()));
    // The middle of the name varies, hence the wildcard. Exactly one copy is expected after one
    // failed load and one save.
    const QStringList aside = QDir(StorageManager::LocalFolderPath()).entryList({QStringLiteral("_settings.unreadable-*.xml")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFile(StorageManager::LocalFolderPath() + u'/' + aside[0]), broken);
}

TEST_F(SettingsFileStorageTest, SavesAndLoadsQueueOnTheStorageLock)
{
    auto lock = VellixTest::Await(StorageManager::TakeOwnership());
    bool saved = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // named variable that outlives the task.
    auto save = [&]() -> QCoro::Task<void> {
        co_await StorageManager::SaveSettings(Sample());
        saved = true;
    };
    auto task = save();
    // Waiting for 100 ms gives the save time to run if it ignored the lock. A correct save stays
    // suspended and has not yet created the file.
    EXPECT_FALSE(VellixTest::SpinUntil([&] { return saved; }, std::chrono::milliseconds(100)));
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    // Assigning an empty value drops the ownership taken above, and only then can the queued save
    // go on.
    lock = {};
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return saved; }));
}
