/*
 * Tests the library file from both ends: LibraryFile turns folders and shelves into text,
 * LegacyXmlReader turns text back into them, and StorageManager saves and loads that text on disk
 * under a lock. Sample and kGolden describe the same library as objects and as bytes, so together
 * they pin down both directions. The storage tests share one folder that is emptied before each of
 * them, and they also check that success and failure alike leave the lock free and no temporary
 * file behind.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/LegacyXmlReader.h"
#include "Model/Storage/LibraryFile.h"
#include "Model/Storage/StorageManager.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using namespace Quillbeck::Framework::Utils;

namespace {

// The number is padded with zeros to the twelve digits of the last group, so Id(21) ends in
// 000000000021 and is easy to find in the expected text.
QUuid Id(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The Id is enough, because the library text refers to a book by Id and holds nothing else about
// it.
BookPtr BookWithId(int n)
{
    auto book = std::make_shared<Book>();
    book->Id = Id(n);
    return book;
}

// Has to match kGolden value for value and in the same order; a change to one needs the same
// change in the other.
LibraryData Sample()
{
    LibraryData library;
    Folder local;
    local.Id = Id(1);
    // Holds all five characters that XML escapes, so the expected text shows each of them in its
    // escaped form.
    local.FullPath = QStringLiteral("/home/u/Comics & \"Manga\" <'x'>");
    local.FriendlyPath = QStringLiteral("");
    local.FolderType = FolderType::Local;
    Folder cloud;
    cloud.Id = Id(2);
    cloud.FullPath = QStringLiteral("/Comics");
    cloud.FriendlyPath = QStringLiteral("Dropbox/Comics");
    cloud.FolderType = FolderType::Dropbox;
    library.Folders = {local, cloud};

    auto root = std::make_shared<Shelf>();
    root->Id = Id(10);
    root->Name = QString(); // missing: written as an empty value
    root->Color = QStringLiteral("#DA3B01");
    auto child = std::make_shared<Shelf>();
    child->Id = Id(11);
    child->Name = QStringLiteral("Tintin");
    // Points at the first book of this same shelf. The other shelves leave it unset, which is
    // written as an id of zeros.
    child->BackgroundSourceId = Id(21);
    child->IsCurrentlyReadingShelf = true;
    child->Color = QStringLiteral("#0063B1");
    child->Books = {BookWithId(21), BookWithId(22)};
    auto empty = std::make_shared<Shelf>();
    empty->Id = Id(12);
    empty->Name = QStringLiteral("Empty");
    root->Shelves = {child, empty};
    root->Books = {BookWithId(20)};
    library.Shelf = root;
    return library;
}

// The layout is part of the format. CRLF follows each Folder, each Book and each opening Shelf tag
// but not the container tags, Book has two spaces before Id, and a shelf lists its Shelves before
// its Books. An empty child list inside a shelf is written as an opening and a closing tag.
const char* const kGolden =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Library xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\r\n"
    "<Folders>"
    "<Folder Id=\"00000000-0000-0000-0000-000000000001\" FullPath=\"/home/u/Comics &amp; &quot;Manga&quot; &lt;&apos;x&apos;&gt;\" FriendlyPath=\"\" FolderType=\"Local\" />\r\n"
    "<Folder Id=\"00000000-0000-0000-0000-000000000002\" FullPath=\"/Comics\" FriendlyPath=\"Dropbox/Comics\" FolderType=\"Dropbox\" />\r\n"
    "</Folders>"
    "<Shelf Id=\"00000000-0000-0000-0000-000000000010\" Name=\"\" BackgroundSourceId=\"00000000-0000-0000-0000-000000000000\" IsCurrentlyReadingShelf=\"false\" Color=\"#DA3B01\">\r\n"
    "<Shelves>"
    "<Shelf Id=\"00000000-0000-0000-0000-000000000011\" Name=\"Tintin\" BackgroundSourceId=\"00000000-0000-0000-0000-000000000021\" IsCurrentlyReadingShelf=\"true\" Color=\"#0063B1\">\r\n"
    "<Shelves></Shelves><Books>"
    "<Book  Id=\"00000000-0000-0000-0000-000000000021\" />\r\n"
    "<Book  Id=\"00000000-0000-0000-0000-000000000022\" />\r\n"
    "</Books></Shelf>"
    "<Shelf Id=\"00000000-0000-0000-0000-000000000012\" Name=\"Empty\" BackgroundSourceId=\"00000000-0000-0000-0000-000000000000\" IsCurrentlyReadingShelf=\"false\" Color=\"\">\r\n"
    "<Shelves></Shelves><Books></Books></Shelf>"
    "</Shelves><Books>"
    "<Book  Id=\"00000000-0000-0000-0000-000000000020\" />\r\n"
    "</Books></Shelf>"
    "</Library>";

// The declaration takes the first row and the Library tag the second; the test of error positions
// below counts on this.
QByteArray LibraryXml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Library xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           + body + "</Library>";
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion leaves only this helper, not the test that called it, so after a failed open the
// test goes on with the file unwritten.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Recognises temporary files by the shape of their name: an underscore and an id of 32 digits and
// 4 hyphens make 37 characters. _library.xml has only 12 and is not counted.
QStringList TemporaryFiles()
{
    QStringList names;
    for (const QString& name : QDir(StorageManager::LocalFolderPath()).entryList(QDir::Files))
        if (name.startsWith(u'_') && name.size() == 37)
            names.append(name);
    return names;
}

class LibraryFileStorageTest : public ::testing::Test
{
protected:
    // Clears the folder at the start and not at the end, so leftovers from an aborted run cannot
    // disturb a test.
    void SetUp() override
    {
        QDir dir(StorageManager::LocalFolderPath());
        dir.removeRecursively();
        QDir().mkpath(dir.path());
    }
    QString LibraryPath() const { return StorageManager::LocalFolderPath() + QStringLiteral("/_library.xml"); }
};

} // namespace

TEST(LibraryFileTest, TextIsWrittenByteForByte)
{
    // Compares bytes and not meaning, so a changed space or line break fails although the XML
    // would still read the same.
    EXPECT_EQ(LibraryFile::BuildText(Sample()).toUtf8(), QByteArray(kGolden));
}

TEST(LibraryFileTest, EmptyLibraryAndMissingRootShelf)
{
    LibraryData library;
    const QString text = LibraryFile::BuildText(library);
    // Without folders the short form <Folders /> is written, and without a root shelf there is no
    // Shelf element.
    EXPECT_TRUE(text.endsWith(QStringLiteral(">\r\n<Folders /></Library>")));
    const auto read = LegacyXmlReader::ReadLibrary(text.toUtf8());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Folders.empty());
    // The reader supplies an empty root shelf with a fresh Id, so callers can use the shelf of a
    // library that was read without a null check.
    ASSERT_TRUE(read->Shelf);
    EXPECT_FALSE(read->Shelf->Id.isNull());
    EXPECT_TRUE(read->Shelf->Shelves.empty() && read->Shelf->Books.empty());
}

TEST(LibraryFileTest, WrittenTextReadsBackAndWritesTheSameBytes)
{
    const auto read = LegacyXmlReader::ReadLibrary(QByteArray(kGolden));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Folders.size(), 2u);
    EXPECT_EQ(read->Folders[0].FullPath, QStringLiteral("/home/u/Comics & \"Manga\" <'x'>"));
    EXPECT_EQ(read->Folders[1].FolderType, FolderType::Dropbox);
    // The text has no such attribute; a folder that was read counts as available from the start.
    EXPECT_TRUE(read->Folders[1].Available);
    const ShelfPtr root = read->Shelf;
    // Sample had a null name here. It is written as an empty value and comes back as an empty
    // string, so the difference between the two is lost on the way.
    EXPECT_EQ(root->Name, QStringLiteral("")); // empty, not missing
    EXPECT_FALSE(root->Name.isNull());
    ASSERT_EQ(root->Shelves.size(), 2u);
    EXPECT_TRUE(root->Shelves[0]->IsCurrentlyReadingShelf);
    EXPECT_EQ(root->Shelves[0]->BackgroundSourceId, Id(21));
    ASSERT_EQ(root->Shelves[0]->Books.size(), 2u);
    EXPECT_EQ(root->Shelves[0]->Books[1]->Id, Id(22));
    // Compares equal for a null and an empty string alike, so this says only that an Id alone
    // brings no name with it.
    EXPECT_EQ(root->Shelves[0]->Books[1]->FriendlyName, QString());
    // Writing what was read gives the same bytes, so repeated loading and saving does not slowly
    // change the file.
    EXPECT_EQ(LibraryFile::BuildText(*read).toUtf8(), QByteArray(kGolden));
}

TEST(LibraryFileTest, ControlAndForbiddenCharactersInNamesStillReadBack)
{
    LibraryData library = Sample();
    // Tab, CR and LF are allowed in XML, but raw ones in an attribute would be read back as
    // spaces, so they only survive if written as character references. The three characters added
    // at the end are not allowed in XML 1.0 at all.
    library.Folders[0].FullPath = QStringLiteral("/home/u/a\tb\r\nc") + QChar(0x01) + QChar(0x1B) + QChar(0xFFFF);
    library.Shelf->Name = QStringLiteral("bell") + QChar(0x07) + QStringLiteral(" tab\t");
    const QString text = LibraryFile::BuildText(library);
    const auto read = LegacyXmlReader::ReadLibrary(text.toUtf8());
    ASSERT_TRUE(read);
    // Each forbidden character is replaced by one U+FFFD, so the length stays the same and the
    // rest of the name is kept.
    EXPECT_EQ(read->Folders[0].FullPath, QStringLiteral("/home/u/a\tb\r\nc") + QString(3, QChar(0xFFFD)));
    EXPECT_EQ(read->Shelf->Name, QStringLiteral("bell") + QChar(0xFFFD) + QStringLiteral(" tab\t"));
}

TEST(LibraryFileTest, ReaderRules)
{
    // Two Folders elements add up; the first Shelf is the root; extra attributes, elements and
    // comments are skipped; nil items are skipped; an Id-less shelf gets a new one.
    const auto read = LegacyXmlReader::ReadLibrary(LibraryXml(
        "<Folders><Folder Id=\"{00000000-0000-0000-0000-000000000001}\" FolderType=\"OneDrive\" Extra=\"x\"><Junk/></Folder>"
        "<Other/><Folder xsi:nil=\"true\"/></Folders><!-- c --><Unknown><Shelf/></Unknown>"
        "<Folders xsi:type=\"ArrayOfFolder\"><Folder Id=\"00000000000000000000000000000002\"/></Folders>"
        "<Shelf Name=\"first\" IsCurrentlyReadingShelf=\" 1 \"><Books><Book Id=\"00000000-0000-0000-0000-000000000020\">"
        "<FriendlyName>whole record</FriendlyName></Book><Book xsi:nil=\"1\"/></Books><Books/><Shelves xsi:nil=\"true\">"
        "<Shelf/></Shelves></Shelf><Shelf Name=\"second\"/>"));
    ASSERT_TRUE(read);
    // There are three Folder elements in two lists; the nil one drops out and two remain.
    ASSERT_EQ(read->Folders.size(), 2u);
    EXPECT_EQ(read->Folders[0].Id, Id(1));
    EXPECT_EQ(read->Folders[0].FolderType, FolderType::OneDrive);
    EXPECT_EQ(read->Folders[0].FullPath, QString());
    // An id of 32 digits without hyphens is accepted, as is the one in braces above.
    EXPECT_EQ(read->Folders[1].Id, Id(2));
    EXPECT_EQ(read->Shelf->Name, QStringLiteral("first"));
    EXPECT_FALSE(read->Shelf->Id.isNull());
    // Spaces around the value are ignored, so " 1 " is true.
    EXPECT_TRUE(read->Shelf->IsCurrentlyReadingShelf);
    // The nil book is skipped, and the empty second Books element does not clear what the first
    // one added.
    ASSERT_EQ(read->Shelf->Books.size(), 1u);
    // A book element that holds a whole record is read as one, even though the writer puts only
    // the Id there.
    EXPECT_EQ(read->Shelf->Books[0]->FriendlyName, QStringLiteral("whole record"));
    // Nil on the list discards its content too, so the shelf nested inside it is not added.
    EXPECT_TRUE(read->Shelf->Shelves.empty());

    // A nil root gives no library, which callers have to tell apart from an empty one.
    const auto nil = LegacyXmlReader::ReadLibrary(QByteArray(
        "<Library xsi:nil=\"true\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" />"));
    EXPECT_FALSE(nil);
}

TEST(LibraryFileTest, ValuesThatDoNotReadFailTheWholeFile)
{
    // The cases cover wrong letter case, numbers in place of enum names, a malformed id, a bad
    // value deep inside a nested book, a conflicting xsi:type, an unclosed element, a wrong root
    // name or namespace, empty input, content after the root and a raw control character.
    const QByteArray cases[] = {
        LibraryXml("<Shelf IsCurrentlyReadingShelf=\"True\"/>"),
        LibraryXml("<Folders><Folder FolderType=\"local\"/></Folders>"),
        LibraryXml("<Folders><Folder FolderType=\"0\"/></Folders>"),
        LibraryXml("<Folders><Folder Id=\"not-a-guid\"/></Folders>"),
        LibraryXml("<Shelf><Books><Book Id=\"00000000-0000-0000-0000-000000000020\"><Type>cbz</Type></Book></Books></Shelf>"),
        LibraryXml("<Shelf xsi:type=\"Folder\"/>"),
        LibraryXml("<Shelf>"),
        "<library/>",
        "<Library xmlns=\"urn:other\"/>",
        "",
        LibraryXml("") + "<trailing/>",
        LibraryXml("<Shelf Name=\"a\x01\"/>"),
    };
    for (const QByteArray& xml : cases)
        EXPECT_THROW(LegacyXmlReader::ReadLibrary(xml), FormatException) << xml.constData();
    // The message has to carry the position. LibraryXml has one line break before the fragment and
    // the fragment begins with another, so the bad shelf stands in row 3.
    try {
        LegacyXmlReader::ReadLibrary(LibraryXml("\r\n<Shelf IsCurrentlyReadingShelf=\"yes\"/>"));
        // Reached only if nothing was thrown; without it the test would pass in silence.
        ADD_FAILURE() << "no failure";
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("(3, "), std::string::npos) << e.what();
    }
}

TEST_F(LibraryFileStorageTest, SaveReplacesTheFileAtomicallyAndLoadReadsIt)
{
    VellixTest::Await(StorageManager::SaveLibrary(Sample()));
    EXPECT_EQ(ReadFile(LibraryPath()), QByteArray(kGolden));
    // The text first goes to a file with a temporary name, which must be gone once it has taken
    // the place of the real one.
    EXPECT_TRUE(TemporaryFiles().isEmpty());
    const auto read = VellixTest::Await(StorageManager::LoadLibrary());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Shelf->Shelves.size(), 2u);
    // Checked after both calls have finished; a lock still held here would block the next storage
    // operation.
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}

TEST_F(LibraryFileStorageTest, MissingFileIsNotFoundAndLeavesTheLockFree)
{
    // A missing file has an exception type of its own, so a first start can be told apart from a
    // damaged library.
    EXPECT_THROW(VellixTest::Await(StorageManager::LoadLibrary()), FileNotFoundException);
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}

TEST_F(LibraryFileStorageTest, FailedRenameLeavesNoTemporaryFile)
{
    // A folder in place of the file makes the rename fail.
    QDir().mkpath(LibraryPath() + QStringLiteral("/x"));
    // The folder stands under the library's name and is not empty, so it cannot be replaced. The
    // temporary file has been written by then, and the failing path has to remove it.
    EXPECT_THROW(VellixTest::Await(StorageManager::SaveLibrary(Sample())), IOException);
    EXPECT_TRUE(QFileInfo(LibraryPath()).isDir());
    EXPECT_EQ(TemporaryFiles().size(), 0);
    EXPECT_FALSE(StorageManager::StorageLock().IsLocked());
}

TEST_F(LibraryFileStorageTest, UnreadableFileIsKeptAsideNotOverwritten)
{
    // The capital T makes the value invalid, although the file is well-formed XML.
    WriteFile(LibraryPath(), "<Library><Shelf IsCurrentlyReadingShelf=\"True\"/></Library>");
    EXPECT_THROW(VellixTest::Await(StorageManager::LoadLibrary()), FormatException);
    // The failed load moves the file away, so a later save cannot replace the user's only copy.
    EXPECT_FALSE(QFile::exists(LibraryPath()));
    // The middle part of the name varies, so the copy is looked up by pattern and exactly one is
    // expected.
    const QStringList aside = QDir(StorageManager::LocalFolderPath()).entryList({QStringLiteral("_library.unreadable-*.xml")});
    ASSERT_EQ(aside.size(), 1);
    // The empty library saved afterwards leaves the kept copy alone.
    VellixTest::Await(StorageManager::SaveLibrary(LibraryData{}));
    // Byte for byte what was there before, so the content can still be recovered by hand.
    EXPECT_EQ(ReadFile(StorageManager::LocalFolderPath() + u'/' + aside[0]),
              QByteArray("<Library><Shelf IsCurrentlyReadingShelf=\"True\"/></Library>"));
}
