/*
 * Tests the classification of files by extension and the text handling of paths: extension, file
 * name, folder, network location and equality. Paths with slashes and with backslashes are both
 * tried, because both count as separators whatever the platform. Nearly all cases are pure string
 * work; only the local-folder check touches the disk.
 */
#include "Framework/Utils/Exceptions.h"
#include "Model/Helpers/CustomPath.h"
#include "Model/Helpers/ExtensionsHelper.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Helpers;
using Quillbeck::Framework::Utils::ArgumentException;

namespace {
// Kept as a QChar because a NUL inside a plain string literal would end the text when a QString is
// made from it.
const QChar kNul(u'\0');
}

TEST(ExtensionsHelper, IsImage)
{
    struct Case
    {
        const char* path;
        bool expected;
    };
    // Only the last component counts, so folder.jpg/readme is no image. A name that starts with a
    // dot is rejected whatever its extension, which also drops the "._" companions that macOS puts
    // into archives. The extension has to match as a whole, ignoring case: neither jp nor webp2
    // will do.
    const Case cases[] = {
        {"Comics/Saga/Page 01.JPG", true},
        {"C:\\Comics\\page.webp", true},
        {"page.jpeg", true},
        {".hidden.jpg", false},
        {"__MACOSX/._page.jpg", false},
        {"dir\\._page.png", false},
        {".jpg", false},
        {"page.jp", false},
        {"page.webp2", false},
        {"page", false},
        {"page.", false},
        {"", false},
        {"folder.jpg/readme", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionsHelper::IsImage(QString::fromUtf8(c.path)), c.expected) << c.path;
}

TEST(ExtensionsHelper, IsComicBookAndLists)
{
    EXPECT_TRUE(ExtensionsHelper::IsComicBook(QStringLiteral("Book.CB7")));
    EXPECT_TRUE(ExtensionsHelper::IsComicBook(QStringLiteral("/a/b.epub")));
    // A mere beginning of a known extension doesn't match.
    EXPECT_FALSE(ExtensionsHelper::IsComicBook(QStringLiteral("Book.cb")));
    EXPECT_FALSE(ExtensionsHelper::IsComicBook(QStringLiteral("Book")));
    EXPECT_FALSE(ExtensionsHelper::IsComicBook(QString()));
    // The lists are compared element by element, so their order is fixed here too.
    EXPECT_EQ(ExtensionsHelper::GetImageExtensions(),
              (QStringList{".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp"}));
    EXPECT_EQ(ExtensionsHelper::GetComicBookExtensions(),
              (QStringList{".cbr", ".cbz", ".rar", ".zip", ".pdf", ".epub", ".7z", ".cb7", ".tar", ".cbt"}));
}

TEST(ExtensionsHelper, GetBookType)
{
    // Two extensions can share a type, as .rar and .cbr both give Cbr, and case is ignored.
    const std::pair<const char*, BookType> cases[] = {
        {".RAR", BookType::Cbr}, {".cbr", BookType::Cbr}, {".cbz", BookType::Cbz}, {".Zip", BookType::Cbz},
        {".7z", BookType::Cb7},  {".CB7", BookType::Cb7}, {".tar", BookType::Cbt}, {".cbt", BookType::Cbt},
        {".pdf", BookType::Pdf}, {".EPUB", BookType::Epub},
    };
    for (const auto& [ext, type] : cases)
        EXPECT_EQ(ExtensionsHelper::GetBookType(QString::fromLatin1(ext)), type) << ext;

    // Returns the exception's message and parameter name, or two empty strings if nothing was
    // thrown, so that a missing exception shows up as a failed comparison.
    auto messageOf = [](const QString& ext) -> std::pair<std::string, std::string> {
        try {
            ExtensionsHelper::GetBookType(ext);
        } catch (const ArgumentException& e) {
            return {e.what(), e.ParamName()};
        }
        return {};
    };
    EXPECT_EQ(messageOf(QStringLiteral(".mobi")), std::make_pair(std::string("extension is not a known type."),
                                                                 std::string("extension")));
    // The leading dot is required: "cbz" without it is unknown.
    EXPECT_EQ(messageOf(QStringLiteral("cbz")).first, "extension is not a known type.");
    EXPECT_EQ(messageOf(QString()), std::make_pair(std::string("extension can't be null or empty."),
                                                   std::string("extension")));
}

TEST(CustomPath, GetExtension)
{
    // A dot in a folder name doesn't count, and a trailing dot gives no extension. ".hidden" is an
    // extension as a whole, unlike with std::filesystem, but under the fallback rules a leading
    // dot gives none, as ".x" followed by a NUL shows.
    const std::pair<QString, QString> cases[] = {
        {"a.b/c", ""},
        {"a.b\\c", ""},
        {"folder/file.tar.gz", ".gz"},
        {"C:\\Comics\\Saga.CBZ", ".CBZ"},
        {"file.", ""},
        {".hidden", ".hidden"},
        {"", ""},
        {"noext", ""},
        // A name no POSIX path can hold falls back to the plain text rules.
        {QString("bad") + kNul + "name.cbz", ".cbz"},
        {QString(".x") + kNul, ""},
        {QString("a.b/c") + kNul, ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(CustomPath::GetExtension(path), expected) << path.toStdString();
}

TEST(CustomPath, ExtractFileAndFolder)
{
    EXPECT_EQ(CustomPath::ExtractFile("Comics/Saga/Saga 01.cbz", false), "Saga 01");
    EXPECT_EQ(CustomPath::ExtractFile("Comics/Saga/Saga 01.cbz", true), "Saga 01.cbz");
    // Only the last extension is taken off.
    EXPECT_EQ(CustomPath::ExtractFile("C:\\Comics\\Saga.tar.gz", false), "Saga.tar");
    EXPECT_EQ(CustomPath::ExtractFile("Saga", false), "Saga");
    // A path that ends in a separator has an empty file name.
    EXPECT_EQ(CustomPath::ExtractFile("dir/", true), "");
    EXPECT_EQ(CustomPath::ExtractFile("", true), "");
    EXPECT_EQ(CustomPath::ExtractFile(QString("a/b") + kNul + ".x", false), QString("b") + kNul);

    EXPECT_EQ(CustomPath::ExtractFolder("/Apps/Comics/Saga 01.cbz"), "/Apps/Comics");
    EXPECT_EQ(CustomPath::ExtractFolder("Saga.cbz"), "");
    EXPECT_EQ(CustomPath::ExtractFolder("C:\\Comics\\Saga.cbz"), "C:\\Comics");
    // The separators inside the result stay as they were written, even when mixed.
    EXPECT_EQ(CustomPath::ExtractFolder("/Apps\\Comics/x"), "/Apps\\Comics");
    // A file directly under the root gives an empty folder, the same as a bare file name, and not
    // "/".
    EXPECT_EQ(CustomPath::ExtractFolder("/Saga.cbz"), "");
    try {
        // Unlike ExtractFile, which answers an empty path with an empty name, this one throws.
        CustomPath::ExtractFolder(QString());
        FAIL() << "no exception";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "path can't be null or empty");
        EXPECT_EQ(e.ParamName(), "path");
    }
}

TEST(CustomPath, IsNetworkPath)
{
    // The UNC form and the smb scheme both count as network paths, while a drive letter doesn't.
    EXPECT_TRUE(CustomPath::IsNetworkPath("\\\\server\\share\\book.cbz"));
    EXPECT_TRUE(CustomPath::IsNetworkPath("smb://server/book.cbz"));
    EXPECT_FALSE(CustomPath::IsNetworkPath("C:\\book.cbz"));
    EXPECT_FALSE(CustomPath::IsNetworkPath(""));
    // A local folder (the test's own temporary one) is not on the network, nor a path below it
    // that does not exist yet.
    QTemporaryDir dir;
    EXPECT_FALSE(CustomPath::IsNetworkPath(dir.path()));
    EXPECT_FALSE(CustomPath::IsNetworkPath(dir.path() + "/missing/book.cbz"));
}

// Dropping the separators would turn both C:\ab\c and C:\a\bc into C:abc, so components have to be
// compared one by one.
TEST(CustomPath, PathsAreEqualComparesWholeComponents)
{
    struct Case
    {
        QString a, b;
        bool equal;
    };
    // Null and empty are the same path, but neither equals a real one. Outer blanks, a trailing
    // slash, doubled slashes, "." and ".." are tidied away before comparing, and backslashes count
    // as slashes. Case matters even for the drive letter.
    const Case cases[] = {
        {"", "", true},
        {QString(), QString(), true},
        {QString(), "", true},
        {"", "/a", false},
        {"/a", QString(), false},
        {"/home/u/Comics/", "/home/u/Comics", true},
        {"  /home/u/Comics ", "/home/u/Comics", true},
        {"/home/u//Comics/./Saga", "/home/u/Comics/Saga", true},
        {"/home/u/Comics/../Books", "/home/u/Books", true},
        {"C:\\Comics\\", "C:/Comics", true},
        // Removing the separators used to make these equal.
        {"C:\\ab\\c", "C:\\a\\bc", false},
        {"/ab/c", "/a/bc", false},
        // POSIX names are case-sensitive.
        {"C:\\Comics\\", "c:\\comics", false},
        {"/home/u/Comics", "/home/u/comics", false},
        {"/a/b", "a/b", false},
        {"/a/b", "/a/b/c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomPath::PathsAreEqual(c.a, c.b), c.equal) << c.a.toStdString() << " | " << c.b.toStdString();
}
