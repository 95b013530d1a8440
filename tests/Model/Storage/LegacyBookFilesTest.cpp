/*
 * Checks how single-book XML files are turned into books. LegacyBookFiles finds and reads the
 * files in a folder, and LegacyXmlReader::ReadBook converts the text. kOldBook is a full record
 * used both in memory and on disk, while BookXml wraps short fragments for the edge cases. Three
 * results are kept apart: a book, a null pointer for a root marked nil, and a FormatException for
 * text that breaks the rules.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/LegacyBookFiles.h"
#include "Model/Storage/LegacyXmlReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;
using Quillbeck::Framework::Utils::FormatException;

namespace {

// A file as earlier installations wrote it.
const char* const kOldBook =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Book xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "Id=\"6f9619ff-8b86-d011-b42d-00c04fc964ff\">\r\n"
    "  <DateCreate>2015-06-01T10:20:30.1234567+02:00</DateCreate>\r\n"
    "  <DateLastRead xsi:nil=\"true\" />\r\n"
    "  <FileName>Tintin 01.cbz</FileName>\r\n"
    "  <FriendlyName>Tintin &amp; Milou</FriendlyName>\r\n"
    "  <FullPath>C:\\Comics\\Tintin 01.cbz</FullPath>\r\n"
    "  <CurrentPage>12</CurrentPage>\r\n"
    "  <PageCount>62</PageCount>\r\n"
    "  <IsMangaSet>true</IsMangaSet>\r\n"
    "  <IsManga>false</IsManga>\r\n"
    "  <ScrollOffsetX>0.33333333333333331</ScrollOffsetX>\r\n"
    "  <ScrollOffsetY>1.5E3</ScrollOffsetY>\r\n"
    "  <Color>#DA3B01</Color>\r\n"
    "  <FolderId>{6F9619FF-8B86-D011-B42D-00C04FC964FE}</FolderId>\r\n"
    "  <Status>InProgress</Status>\r\n"
    "  <Type>Cbz</Type>\r\n"
    "  <HasThumbnail>true</HasThumbnail>\r\n"
    "  <HasLargeThumbnail>false</HasLargeThumbnail>\r\n"
    "  <HasWideThumbnail>1</HasWideThumbnail>\r\n"
    "  <FailedThumbnailCount>2</FailedThumbnailCount>\r\n"
    "  <IsPortrait>true</IsPortrait>\r\n"
    "  <IsRemote>true</IsRemote>\r\n"
    "  <IsDownloading>false</IsDownloading>\r\n"
    "  <IsDownloaded>true</IsDownloaded>\r\n"
    "  <FolderType>OneDrive</FolderType>\r\n"
    "  <IsCopiedLocally>false</IsCopiedLocally>\r\n"
    "  <TotalBytes>123456</TotalBytes>\r\n"
    "  <IsIsolatedFile>true</IsIsolatedFile>\r\n"
    "  <IsFavorite>true</IsFavorite>\r\n"
    "  <IsHidden>false</IsHidden>\r\n"
    "  <IsAvailableInKidsCorner>true</IsAvailableInKidsCorner>\r\n"
    "  <LocalSaveDate>2016-01-01T00:00:00Z</LocalSaveDate>\r\n"
    "  <SyncSize>0</SyncSize>\r\n"
    "  <CurrentPage>99</CurrentPage>\r\n"
    "</Book>";

// Declares the xsi prefix so that fragments can use xsi:nil. The attributes are joined on
// directly, so they have to begin with a space of their own.
QByteArray BookXml(const QByteArray& body, const QByteArray& attributes = QByteArray())
{
    return "<Book xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + attributes + ">" + body + "</Book>";
}

} // namespace

TEST(LegacyBookFilesTest, FileOfAnEarlierInstallationReadsEveryMember)
{
    const BookPtr book = LegacyXmlReader::ReadBook(QByteArray(kOldBook));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->Id, QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")));
    // 10:20:30 at +02:00 is 08:20:30 in UTC, and the seven decimals .1234567 are cut to 123
    // milliseconds.
    EXPECT_EQ(book->DateCreate.toUTC(), QDateTime(QDate(2015, 6, 1), QTime(8, 20, 30, 123), Qt::UTC));
    // An element marked nil leaves the date unset, as if the element were absent.
    EXPECT_FALSE(book->DateLastRead);
    EXPECT_EQ(book->FriendlyName, QStringLiteral("Tintin & Milou"));
    EXPECT_EQ(book->FullPath, QStringLiteral("C:\\Comics\\Tintin 01.cbz"));
    EXPECT_EQ(book->CurrentPage, 12); // the first of two
    EXPECT_EQ(book->PageCount, 62);
    EXPECT_TRUE(book->IsMangaSet);
    EXPECT_DOUBLE_EQ(book->ScrollOffsetX, 1.0 / 3.0);
    // Exponents are accepted: 1.5E3 reads as 1500.
    EXPECT_EQ(book->ScrollOffsetY, 1500.0);
    // Braces and capital letters in the file make no difference to the id that is read.
    EXPECT_EQ(book->FolderId, QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964fe")));
    EXPECT_EQ(book->Status(), BookStatus::InProgress);
    EXPECT_EQ(book->Type, BookType::Cbz);
    // The file has 1 here, which counts as true just like the word.
    EXPECT_TRUE(book->HasWideThumbnail);
    EXPECT_EQ(book->FailedThumbnailCount, 2);
    EXPECT_EQ(book->FolderType, FolderType::OneDrive);
    // The file says 123456 bytes and an isolated file, yet both members keep their plain values:
    // these two elements are not taken over.
    EXPECT_EQ(book->TotalBytes, 0);
    EXPECT_FALSE(book->IsIsolatedFile());
    EXPECT_TRUE(book->IsAvailableInKidsCorner);
    ASSERT_TRUE(book->LocalSaveDate);
    // The trailing Z has to survive as UTC and not turn into local time.
    EXPECT_EQ(book->LocalSaveDate->timeSpec(), Qt::UTC);
    // An explicit 0 is a present value; an unset size would not compare equal to it.
    EXPECT_EQ(book->SyncSize, 0);
}

TEST(LegacyBookFilesTest, AbsentMembersKeepTheEmptyBooksValues)
{
    const BookPtr book = LegacyXmlReader::ReadBook(BookXml("", " Id=\"6f9619ff-8b86-d011-b42d-00c04fc964ff\""));
    ASSERT_TRUE(book);
    EXPECT_FALSE(book->Id.isNull());
    EXPECT_TRUE(book->FileName.isNull());
    // Cbr and Local are what a book has when the file says nothing, so changing those defaults
    // changes how short files read.
    EXPECT_EQ(book->Type, BookType::Cbr);
    EXPECT_EQ(book->FolderType, FolderType::Local);
    EXPECT_FALSE(book->DateCreate.isValid());
    EXPECT_FALSE(book->SyncSize);
    EXPECT_EQ(book->ScrollOffsetX, 0.0);

    // INF is the XML Schema spelling of infinity and is a valid number here.
    EXPECT_TRUE(std::isinf(LegacyXmlReader::ReadBook(BookXml("<ScrollOffsetX>INF</ScrollOffsetX>"))->ScrollOffsetX));
    EXPECT_FALSE(LegacyXmlReader::ReadBook(BookXml("<SyncSize xsi:nil=\"true\"/>"))->SyncSize);
    // Nil on the root means that there is no book at all, which gives a null pointer and not an
    // exception.
    EXPECT_FALSE(LegacyXmlReader::ReadBook(BookXml("", " xsi:nil=\"true\"")));
}

// One bad value rejects the whole book, so no half-filled record gets through. Names and words are
// case-sensitive (cbz, True and book all fail), an enum is not read from its number, and 7.0 is no
// integer. An empty SyncSize without nil is an error, while a missing one is allowed.
TEST(LegacyBookFilesTest, ValuesThatDoNotReadFailTheWholeFile)
{
    for (const QByteArray& xml :
         {BookXml("<Type>cbz</Type>"), BookXml("<Status>2</Status>"), BookXml("<CurrentPage>7.0</CurrentPage>"),
          BookXml("<IsManga>True</IsManga>"), BookXml("<DateCreate>01/02/2015</DateCreate>"),
          BookXml("<ScrollOffsetX>1,5</ScrollOffsetX>"), BookXml("", " Id=\"x\""), BookXml("<SyncSize/>"),
          QByteArray("<book/>"), QByteArray("<Book><FileName>unclosed</Book>")})
        EXPECT_THROW(LegacyXmlReader::ReadBook(xml), FormatException) << xml.constData();
}

TEST(LegacyBookFilesTest, ListSkipsUnderscoreFilesAndReadsFromDisk)
{
    QTemporaryDir dir;
    // The names cover both grounds for skipping: a leading underscore, with or without an
    // extension, and an extension other than .xml. Writing b before a shows that the order comes
    // from List and not from creation.
    for (const char* name : {"_library.xml", "_settings.xml", "_0f8fad5b-d9cb-469f-a165-70867728950e", "b.xml", "a.xml", "c.db"}) {
        // The file object goes out of scope at the end of each turn, which closes it and puts its
        // bytes on disk before List and Read run.
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOldBook);
    }
    const QStringList files = LegacyBookFiles::List(dir.path());
    // The result holds full paths in name order, so an entry can be handed straight to Read.
    ASSERT_EQ(files, QStringList({dir.filePath(QStringLiteral("a.xml")), dir.filePath(QStringLiteral("b.xml"))}));
    EXPECT_EQ(LegacyBookFiles::Read(files[0])->PageCount, 62);
}
