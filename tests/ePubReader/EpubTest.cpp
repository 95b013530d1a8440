/*
 * Builds small EPUB archives in memory and checks what the Epub reader makes of them: package
 * fields, spine order, table of contents, cover, lookups by href and the text of errors. Epub2Book
 * and Epub3Book supply the well-formed books and BadBooks the broken ones; a test hands such bytes
 * to the Epub constructor and queries the object. The expected values repeat names, ids and
 * positions from those builders, so a change there has to be matched in the assertions. The
 * default locale is the one piece of process-wide state touched, and its test puts it back.
 */
#include "ePubReader/Epub.h"
#include "EPubTestBuilder.h"

#include "Framework/Utils/Exceptions.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace ePubReader;
using namespace VellixTest;
using Quillbeck::Framework::Utils::FormatException;

namespace {

// Covers the awkward cases of an NCX: a nested point, a fragment with an escaped space (part%20a),
// an escaped file name (p%202.xhtml is the entry "p 2.xhtml") and a playOrder that is not a
// number.
const QString Ncx = QStringLiteral(R"x(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE ncx PUBLIC "-//NISO//DTD ncx 2005-1//EN" "http://www.daisy.org/z3986/2005/ncx-2005-1.dtd">
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <navMap>
    <navPoint id="n1" playOrder="1"><navLabel><text>One</text></navLabel><content src="Text/p1.xhtml"/>
      <navPoint id="n1a" playOrder="2"><navLabel><text>One A</text></navLabel><content src="Text/p1.xhtml#part%20a"/></navPoint>
    </navPoint>
    <navPoint id="n2" playOrder="x"><navLabel><text>Two</text></navLabel><content src="Text/p%202.xhtml"/></navPoint>
  </navMap>
</ncx>)x");

// The package sits in a subfolder, so the hrefs in it must be resolved against OEBPS before they
// match an archive entry.
QByteArray Epub2Book()
{
    ZipBuilder zip = EPubSkeleton(QStringLiteral("OEBPS/content.opf"));
    // Tests index the manifest by position: 0 is the NCX, 1 and 2 the pages, 3 the cover. The
    // double space in properties and the second itemref to p1 are deliberate inputs.
    zip.Add(QStringLiteral("OEBPS/content.opf"),
            Opf(QStringLiteral("2.0"),
                QStringLiteral(R"x(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
                   <item id="p1" href="Text/p1.xhtml" media-type="application/xhtml+xml"/>
                   <item id="p2" href="Text/p%202.xhtml" media-type="application/xhtml+xml" properties="a  b"/>
                   <item id="cov" href="Images/cover.jpg" media-type="image/jpeg"/>)x"),
                QStringLiteral(R"x(<itemref idref="p1"/><itemref idref="p2" linear="no"/><itemref idref="p1" id="again"/>)x"),
                QStringLiteral(R"x(<meta name="cover" content="cov"/>)x")));
    zip.Add(QStringLiteral("OEBPS/toc.ncx"), Ncx.toUtf8());
    zip.Add(QStringLiteral("OEBPS/Text/p1.xhtml"), Xhtml(QStringLiteral("<p>one</p>")));
    // The entry name holds a real space, while the manifest and NCX write it as %20; the page is
    // found only if the href is decoded.
    zip.Add(QStringLiteral("OEBPS/Text/p 2.xhtml"), Xhtml(QStringLiteral("<p>two</p>")));
    zip.Add(QStringLiteral("OEBPS/Images/cover.jpg"), EncodeImage(Qt::red));
    return zip.Bytes();
}

// The version is a parameter so that the same book can be read with an unusable version. It
// carries no NCX and no cover meta, so only the EPUB 3 rules find its contents and cover.
QByteArray Epub3Book(const QString& version = QStringLiteral("3.0"))
{
    ZipBuilder zip;
    // The last argument stores the entry uncompressed, as the EPUB container format requires for
    // mimetype.
    zip.Add(QStringLiteral("mimetype"), "application/epub+zip", true);
    // Upper-case container name, and a container without a namespace.
    zip.Add(QStringLiteral("META-INF/CONTAINER.XML"),
            "<container><rootfiles><rootfile full-path=\"content.opf\" "
            "media-type=\"Application/OEBPS-Package+XML\"/></rootfiles></container>");
    zip.Add(QStringLiteral("content.opf"),
            Opf(version,
                QStringLiteral(R"x(<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
                   <item id="c" href="images/c.png" media-type="image/png" properties="cover-image"/>
                   <item id="p1" href="p1.xhtml" media-type="application/xhtml+xml"/>)x"),
                QStringLiteral(R"x(<itemref idref="p1"/>)x")));
    // The landmarks list comes before the toc list, so a reader that took the first nav element
    // would return "L" instead of "First".
    zip.Add(QStringLiteral("nav.xhtml"), Xhtml(QStringLiteral(R"x(<nav epub:type="landmarks"><ol><li><a href="x.xhtml">L</a></li></ol></nav>
        <nav epub:type="toc"><ol>
          <li id="l1"><a href="p1.xhtml#top">First</a><ol><li id="l2"><a href="p1.xhtml">Nested</a></li></ol></li>
        </ol></nav>)x")));
    zip.Add(QStringLiteral("p1.xhtml"), Xhtml(QStringLiteral(R"x(<img src="images/c.png"/>)x")));
    zip.Add(QStringLiteral("images/c.png"), EncodeImage(Qt::blue, "png"));
    return zip.Bytes();
}

TEST(Epub, ReadsAnEpub2PackageWithNcxAndMetaCover)
{
    Epub epub(Epub2Book());
    EXPECT_EQ(epub.ContentFolder(), QStringLiteral("OEBPS"));
    EXPECT_EQ(epub.PackagePath(), QStringLiteral("OEBPS/content.opf"));
    const Package& package = epub.Package();
    EXPECT_DOUBLE_EQ(package.Version, 2.0);

    // ASSERT stops the test here on a wrong count, since the indexing below would otherwise run
    // out of range.
    ASSERT_EQ(package.Manifest.size(), 4);
    EXPECT_EQ(package.Manifest[1].Href, QStringLiteral("Text/p1.xhtml"));
    // Path is the archive name: the package folder is prepended and the escape decoded, so
    // Text/p%202.xhtml becomes OEBPS/Text/p 2.xhtml.
    EXPECT_EQ(package.Manifest[2].Path, QStringLiteral("OEBPS/Text/p 2.xhtml"));
    // The two spaces in "a  b" must not produce an empty property between the names.
    EXPECT_EQ(package.Manifest[2].Properties, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(package.Manifest[0].Properties.isEmpty());
    EXPECT_TRUE(package.Manifest[0].Fallback.isNull());

    // The repeated idref is dropped; the first one stays.
    ASSERT_EQ(package.Spine.size(), 2);
    EXPECT_EQ(package.Spine[0].Idref, QStringLiteral("p1"));
    // The dropped duplicate has the id "again", so an empty id here also proves that the first p1
    // was kept.
    EXPECT_EQ(package.Spine[0].Id, QStringLiteral(""));
    // An itemref without a linear attribute counts as linear; only the second one says "no".
    EXPECT_TRUE(package.Spine[0].Linear);
    EXPECT_FALSE(package.Spine[1].Linear);

    // Epub2Book passes none of the title, language, identifier, creators or date; they come from
    // the Opf helper, so these checks depend on its fixed metadata.
    EXPECT_EQ(epub.Title(), QStringLiteral("Test Book"));
    EXPECT_EQ(epub.Language(), QStringLiteral("fr"));
    EXPECT_EQ(epub.Identifier(), QStringLiteral("urn:uuid:1234"));
    EXPECT_EQ(package.Metadata.UniqueIdentifier, QStringLiteral("urn:uuid:1234"));
    // Author joins the creators in list order with a comma and a space.
    EXPECT_EQ(epub.Author(), QStringLiteral("Jane Doe, John Roe"));
    EXPECT_EQ(package.Metadata.Creators[0].FileAs, QStringLiteral("Doe, Jane"));
    EXPECT_EQ(package.Metadata.Creators[1].Role, QStringLiteral("aut"));
    EXPECT_EQ(epub.Published(), QStringLiteral("2020-01-02"));
    // This is the manifest id named by the meta element, not a path; the cover is reached through
    // the item with that id.
    EXPECT_EQ(package.Metadata.CoverContent, QStringLiteral("cov"));

    ASSERT_EQ(epub.TOC().size(), 2);
    const Nav& first = epub.TOC()[0];
    EXPECT_EQ(first.Id, QStringLiteral("n1"));
    EXPECT_EQ(first.Title, QStringLiteral("One"));
    EXPECT_EQ(first.Order, 1);
    EXPECT_EQ(first.source, QStringLiteral("OEBPS/Text/p1.xhtml"));
    ASSERT_EQ(first.Children.size(), 1);
    EXPECT_EQ(first.Children[0].source, QStringLiteral("OEBPS/Text/p1.xhtml"));
    // The href is split at the '#': the path part is resolved and decoded, but the fragment keeps
    // its escape.
    EXPECT_EQ(first.Children[0].hash, QStringLiteral("part%20a"));
    // The playOrder "x" cannot be read as a number and gives 0 instead of an error.
    EXPECT_EQ(epub.TOC()[1].Order, 0);
    EXPECT_EQ(epub.TOC()[1].source, QStringLiteral("OEBPS/Text/p 2.xhtml"));

    // Compares whole encoded files, so it relies on EncodeImage giving the same bytes for the same
    // arguments.
    EXPECT_EQ(epub.Cover(), EncodeImage(Qt::red));
}

TEST(Epub, ReadsAnEpub3PackageAtTheRootWithNavAndCoverProperty)
{
    Epub epub(Epub3Book());
    // A package at the root reports "/" as its folder, yet resolved paths such as p1.xhtml below
    // get no leading slash.
    EXPECT_EQ(epub.ContentFolder(), QStringLiteral("/"));
    EXPECT_DOUBLE_EQ(epub.Package().Version, 3.0);
    ASSERT_EQ(epub.TOC().size(), 1);
    EXPECT_EQ(epub.TOC()[0].Id, QStringLiteral("l1"));
    EXPECT_EQ(epub.TOC()[0].Title, QStringLiteral("First"));
    EXPECT_EQ(epub.TOC()[0].source, QStringLiteral("p1.xhtml"));
    EXPECT_EQ(epub.TOC()[0].hash, QStringLiteral("top"));
    ASSERT_EQ(epub.TOC()[0].Children.size(), 1);
    EXPECT_EQ(epub.TOC()[0].Children[0].Title, QStringLiteral("Nested"));
    EXPECT_EQ(epub.Cover(), EncodeImage(Qt::blue, "png"));
    // Leading slashes of a container path are ignored.
    EXPECT_EQ(epub.GetBinaryResources(QStringLiteral("//images/c.png")), EncodeImage(Qt::blue, "png"));
}

// German uses the comma as decimal mark and the dot for grouping, so "3.0" would not read as three
// under that locale's rules.
TEST(Epub, ReadsTheVersionWithADotWhateverTheLocale)
{
    // A default-constructed QLocale takes the current default, which makes this the value to
    // restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Epub epub(Epub3Book(QStringLiteral("3.0")));
    // Restored ahead of the check because the default locale is shared by the other tests in the
    // process.
    QLocale::setDefault(previous);
    EXPECT_EQ(epub.Package().MajorVersion(), 3);
}

TEST(Epub, MissingOrUnreadableVersionCountsAsEpub2)
{
    // One case each for an empty version, a word, and a number beyond the range of a double, whose
    // limit is about 1.8e308.
    for (const QString& version : {QStringLiteral(""), QStringLiteral("three"), QStringLiteral("1e999")}) {
        Epub epub(Epub3Book(version));
        EXPECT_DOUBLE_EQ(epub.Package().Version, 2.0) << version.toStdString();
        // EPUB 2 rules: no NCX -> empty table of contents; cover by id "cover-image" -> none.
        EXPECT_TRUE(epub.TOC().isEmpty());
        EXPECT_TRUE(epub.Cover().isEmpty());
    }
}

// One broken input with the label printed when its check fails. The message is matched as a
// substring, so the rest of the error text may change freely.
struct BadBook
{
    const char* name;
    QByteArray bytes;
    const char* message; // expected part of the error text
};

// The cases go inwards, from the raw bytes through the ZIP and the container to the package and
// its NCX. Each one keeps the outer layers valid, so the expected text can only come from the
// layer under test.
QList<BadBook> BadBooks()
{
    const QByteArray good = Epub2Book();
    QList<BadBook> books;
    books.append({"zero bytes", QByteArray(), "Invalid epub file."});
    books.append({"not a zip", QByteArray("this is not a zip file at all"), "ZIP"});
    // A ZIP keeps its central directory at the end, so the first half of the file has lost it.
    books.append({"truncated", good.left(good.size() / 2), "ZIP"});
    // The package entry exists but no container points to it; the reader must not go looking for
    // it.
    books.append({"no container",
                  ZipBuilder().Add(QStringLiteral("OEBPS/content.opf"), "<package/>").Bytes(), "Invalid epub file."});
    books.append({"container names a missing package", EPubSkeleton(QStringLiteral("OEBPS/missing.opf")).Bytes(),
                  "Invalid epub file."});
    // Well-formed XML without a rootfile is reported like a missing container, whereas the
    // unclosed XML of the next case is a parse error.
    books.append({"container names no package",
                  ZipBuilder().Add(QStringLiteral("META-INF/container.xml"), "<container><rootfiles/></container>").Bytes(),
                  "Invalid epub file."});
    books.append({"damaged container",
                  ZipBuilder().Add(QStringLiteral("META-INF/container.xml"), "<container><rootfiles>").Bytes(),
                  "Malformed XML"});
    books.append({"damaged package",
                  EPubSkeleton(QStringLiteral("a.opf")).Add(QStringLiteral("a.opf"), "<package><manifest>").Bytes(),
                  "Malformed XML"});
    // Metadata and spine are present, so the manifest is the one part the error can name.
    books.append({"no manifest",
                  EPubSkeleton(QStringLiteral("a.opf"))
                      .Add(QStringLiteral("a.opf"), "<package><metadata/><spine/></package>")
                      .Bytes(),
                  "'manifest'"});
    books.append({"no spine",
                  EPubSkeleton(QStringLiteral("a.opf"))
                      .Add(QStringLiteral("a.opf"), "<package><metadata/><manifest/></package>")
                      .Bytes(),
                  "'spine'"});
    books.append({"spine item without idref",
                  EPubSkeleton(QStringLiteral("a.opf"))
                      .Add(QStringLiteral("a.opf"), "<package><metadata/><manifest/><spine><itemref/></spine></package>")
                      .Bytes(),
                  "idref"});
    // Without a version attribute the book counts as EPUB 2, so its NCX is read. The empty spine
    // raises no error of its own, as the text expected is about navMap.
    books.append({"ncx without navMap",
                  EPubSkeleton(QStringLiteral("a.opf"))
                      .Add(QStringLiteral("a.opf"),
                           "<package><metadata/><manifest><item id='t' href='t.ncx' "
                           "media-type='application/x-dtbncx+xml'/></manifest><spine/></package>")
                      .Add(QStringLiteral("t.ncx"), "<ncx/>")
                      .Bytes(),
                  "navMap"});
    // None of the 5000 elements is closed, so the text is malformed as well. Expecting "nested"
    // shows that the depth check fires before the parser meets the early end.
    QByteArray deep = "<package>";
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    books.append({"deeply nested package",
                  EPubSkeleton(QStringLiteral("a.opf")).Add(QStringLiteral("a.opf"), deep).Bytes(), "nested"});
    // Each entity repeats the one before 16 times, so d holds 16 * 16 * 16 = 4096 copies of a, and
    // the six in the title would expand to 24576. The parser has to refuse this rather than build
    // the text.
    books.append({"entity expansion bomb",
                  EPubSkeleton(QStringLiteral("a.opf"))
                      .Add(QStringLiteral("a.opf"),
                           "<?xml version='1.0'?><!DOCTYPE p [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
                           "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                           "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
                           "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
                           "<package><metadata><title>&d;&d;&d;&d;&d;&d;</title></metadata></package>")
                      .Bytes(),
                  "Malformed XML"});
    return books;
}

TEST(Epub, BadBooksFailWithAClearError)
{
    for (const BadBook& book : BadBooks()) {
        // The failure below is recorded without leaving the loop, so one book that opens wrongly
        // does not hide the results of the others.
        try {
            Epub epub(book.bytes);
            ADD_FAILURE() << book.name << ": no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(book.message), std::string::npos)
                << book.name << ": " << e.what();
        }
    }
}

TEST(Epub, MissingFileFailsWithFileNotFound)
{
    // A path that does not exist has its own exception type, apart from the errors for unreadable
    // content.
    EXPECT_THROW(Epub(QStringLiteral("/nonexistent/book.epub")), Quillbeck::Framework::Utils::FileNotFoundException);
}

// An href that matches nothing gives an empty result, not an exception. GetContent and
// GetImageContent take hrefs relative to the package folder, while GetBinaryResources takes the
// full archive path.
TEST(Epub, ContentAndImageRequestsForUnknownHrefsGiveNothing)
{
    Epub epub(Epub2Book());
    EXPECT_FALSE(epub.GetContent(QStringLiteral("Text/p3.xhtml")).has_value());
    // "over.jpg" is the tail of "cover.jpg", and the next href lacks its folder; both would be
    // found by a lookup that compared only the ends of names.
    EXPECT_FALSE(epub.GetImageContent(QStringLiteral("Images/over.jpg")).has_value());
    EXPECT_FALSE(epub.GetImageContent(QStringLiteral("cover.jpg")).has_value());
    EXPECT_FALSE(epub.GetImageContent(QStringLiteral("")).has_value());
    // Climbing out of the package folder names no entry, so it ends like any other unknown href.
    EXPECT_FALSE(epub.GetImageContent(QStringLiteral("../../../etc/passwd")).has_value());
    EXPECT_TRUE(epub.GetBinaryResources(QStringLiteral("OEBPS/none.jpg")).isEmpty());
    // The fragment is cut off before the lookup, so "#x" does not prevent the match.
    EXPECT_EQ(epub.GetImageContent(QStringLiteral("Images/cover.jpg#x")).value(), EncodeImage(Qt::red));
}

TEST(Epub, DisposeClosesTheArchive)
{
    Epub epub(Epub2Book());
    epub.Dispose();
    EXPECT_FALSE(epub.Zip().IsOpen());
    // This image is in the book, so the empty result comes from the closed archive; a late request
    // must not throw.
    EXPECT_FALSE(epub.GetImageContent(QStringLiteral("Images/cover.jpg")).has_value());
}

} // namespace
