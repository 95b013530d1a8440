// Writes the seed corpus of the XML record fuzzer: a library file, a settings file and an
// old per-book file, each behind the byte that picks its reader.
// Usage: seeds_XmlRecord <folder>
#include "Model/Book.h"
#include "Model/Settings.h"
#include "Model/Shelf.h"
#include "Model/Storage/LegacyXmlWriter.h"
#include "Model/Storage/LibraryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;

namespace {

// The selector byte goes first because the fuzzer reads it modulo 3 and parses only what follows.
// WriteOnly truncates, so a rerun replaces the seed under the same name.
void Write(const QString& path, char reader, const QByteArray& document)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(1, reader) + document);
}

// Builds a root shelf holding one named shelf with one book, then turns it into text with the same
// BuildText the fuzzer uses for its write-and-read-again check. The ids are new on each run, so
// the bytes differ between runs.
QByteArray Library()
{
    LibraryData library;
    Folder folder;
    folder.Id = QUuid::createUuid();
    // The ampersand and quotes are characters XML gives a meaning to, so the writer has to escape
    // them.
    folder.FullPath = QStringLiteral("/home/u/Comics & \"Manga\"");
    folder.FolderType = FolderType::Local;
    library.Folders = {folder};
    auto root = std::make_shared<Shelf>();
    root->Id = QUuid::createUuid();
    root->Color = QStringLiteral("#DA3B01");
    auto series = std::make_shared<Shelf>();
    series->Id = QUuid::createUuid();
    // A tab and accented letters put whitespace and multi-byte UTF-8 into a name.
    series->Name = QStringLiteral("Tintin\tété");
    auto book = std::make_shared<Book>(folder.FullPath + QStringLiteral("/Tintin 01.cbz"), QStringLiteral("Tintin <1>"));
    // Ties the book to the folder above by id; its path also starts with that folder's path.
    book->FolderId = folder.Id;
    book->CurrentPage = 12;
    book->PageCount = 62;
    series->Books = {book};
    root->Shelves = {series};
    library.Shelf = root;
    return LibraryFile::BuildText(library).toUtf8();
}

QByteArray SettingsDocument()
{
    Settings settings;
    settings.AppVersion = QStringLiteral("1.0.0.0");
    settings.Context = AppContext::Read;
    settings.BookId = QUuid::createUuid();
    settings.PageMode = PageMode::TwoPagesWithCover;
    settings.CurrentSmartView = SmartViews::SmartView(SmartViews::SmartViewType::SearchQuery);
    // Valid only after the assignment above, since the argument is set through the view it holds.
    settings.CurrentSmartView->Argument = QStringLiteral("a & b");
    settings.LastSyncDate = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    settings.AutoRefreshLibrary = false;
    return LegacyXmlWriter::WriteSettings(settings);
}

// Written by hand, not by the writers, to bring in forms of its own: a byte order mark, CRLF line
// ends, a nil date, and a time with seven fractional digits and an offset. The first escape ends
// at the angle bracket, which is no hex digit.
const char* const kOldBook =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Book xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "Id=\"6f9619ff-8b86-d011-b42d-00c04fc964ff\">\r\n"
    "  <DateCreate>2015-06-01T10:20:30.1234567+02:00</DateCreate>\r\n"
    "  <DateLastRead xsi:nil=\"true\" />\r\n"
    "  <FileName>Tintin 01.cbz</FileName>\r\n"
    "  <FullPath>C:\\Comics\\Tintin 01.cbz</FullPath>\r\n"
    "  <CurrentPage>12</CurrentPage>\r\n"
    "  <PageCount>62</PageCount>\r\n"
    "  <Status>InProgress</Status>\r\n"
    "  <Type>Cbz</Type>\r\n"
    "</Book>";

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    Write(folder + QStringLiteral("/library"), 0, Library());
    Write(folder + QStringLiteral("/settings"), 1, SettingsDocument());
    // The conversion from a C string stops at the first zero byte; the literal has none inside, so
    // the whole document is kept.
    Write(folder + QStringLiteral("/book"), 2, QByteArray(kOldBook));
    std::printf("3 seeds in %s\n", argv[1]);
    return 0;
}
