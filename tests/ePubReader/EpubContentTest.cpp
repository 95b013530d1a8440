/*
 * Checks what Epub gives back for a single text document: title, path, styles, body and the images
 * it refers to. Each test builds an archive in memory, opens it, fetches a document by its
 * manifest href and compares the result. ReferenceBook supplies the shared book for the first two
 * tests, while the others build smaller ones around one odd condition.
 */
#include "ePubReader/Epub.h"
#include "EPubTestBuilder.h"

#include <gtest/gtest.h>

using namespace ePubReader;
using namespace VellixTest;

namespace {

// Text documents in OEBPS/Text, images in OEBPS/Images; the documents refer to the images
// in the ways real books do.
QByteArray ReferenceBook()
{
    // The package file sits in OEBPS, so manifest hrefs are relative to that folder, while the
    // document's own links start from OEBPS/Text and need "../".
    ZipBuilder zip = EPubSkeleton(QStringLiteral("OEBPS/content.opf"));
    zip.Add(QStringLiteral("OEBPS/content.opf"),
            Opf(QStringLiteral("2.0"),
                QStringLiteral(R"x(<item id="d1" href="Text/d1.xhtml" media-type="application/xhtml+xml"/>
                   <item id="i1" href="Images/1.jpg" media-type="image/jpeg"/>
                   <item id="i11" href="Images/11.jpg" media-type="image/jpeg"/>
                   <item id="sp" href="Images/with%20space.jpg" media-type="image/jpeg"/>
                   <item id="amp" href="Images/a&amp;b.jpg" media-type="image/jpeg"/>
                   <item id="svg" href="Images/svg.jpg" media-type="image/jpeg"/>
                   <item id="bg" href="Images/bg.jpg" media-type="image/jpeg"/>
                   <item id="css" href="Styles/s.css" media-type="text/css"/>)x"),
                QStringLiteral(R"x(<itemref idref="d1"/>)x")));
    // The links vary in quoting, fragment, percent-encoding, XML entity, SVG xlink and CSS url()
    // with and without quotes. Images/1.jpg appears just as the tail of a remote link.
    zip.Add(QStringLiteral("OEBPS/Text/d1.xhtml"),
            Xhtml(QStringLiteral(R"x(<img src="../Images/11.jpg#frag" alt="x"/>
                  <img src='../Images/with%20space.jpg'/>
                  <img src="../Images/a&amp;b.jpg"/>
                  <svg><image width="10" height="10" xlink:href="../Images/svg.jpg"/></svg>
                  <div style="background-image: url(&quot;../Images/bg.jpg&quot;)"></div>
                  <div style="background: url(../Images/bg.jpg)"></div>
                  <a href="http://example.com/Images/1.jpg">remote</a>)x"),
                  QStringLiteral(R"x(<link href="../Styles/s.css" rel="stylesheet" type="text/css"/><style>p{}</style>)x")));
    zip.Add(QStringLiteral("OEBPS/Styles/s.css"), "body { margin: 0 }");
    // Entry names are the decoded forms: the manifest's "with%20space.jpg" and "a&amp;b.jpg" have
    // to lead to "with space.jpg" and "a&b.jpg".
    for (const char* name : {"1.jpg", "11.jpg", "with space.jpg", "a&b.jpg", "svg.jpg", "bg.jpg"})
        zip.Add(QStringLiteral("OEBPS/Images/") + QString::fromUtf8(name), EncodeImage(Qt::green));
    return zip.Bytes();
}

TEST(EpubContent, ReadsTitleStylesAndBody)
{
    Epub epub(ReferenceBook());
    const auto content = epub.GetContent(QStringLiteral("Text/d1.xhtml"));
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->Title, QStringLiteral("Page"));
    // The document is asked for by its href but reports its full container path, the base its
    // relative links need.
    EXPECT_EQ(content->Path, QStringLiteral("OEBPS/Text/d1.xhtml"));
    ASSERT_EQ(content->Styles.size(), 2);
    // The linked sheet is read from the archive and wrapped in a style element, while the inline
    // one keeps its own tag. The order is that of the head.
    EXPECT_EQ(content->Styles[0], QStringLiteral("<style type='text/css'>body { margin: 0 }</style>"));
    EXPECT_EQ(content->Styles[1], QStringLiteral("<style>p{}</style>"));
    EXPECT_TRUE(content->Body.contains(u"<svg>"));
}

struct ImageCase
{
    const char* href;
    bool contained;
};

TEST(EpubContent, ImagesAreMatchedByWholeResolvedPath)
{
    Epub epub(ReferenceBook());
    const auto content = epub.GetContent(QStringLiteral("Text/d1.xhtml"));
    ASSERT_TRUE(content.has_value());
    // The hrefs are resolved from the package folder, so "11.jpg" means OEBPS/11.jpg, which the
    // page does not name. "images/11.jpg" fails because this comparison respects case.
    const ImageCase cases[] = {
        {"Images/11.jpg", true},
        // "1.jpg" is a suffix of "11.jpg" and a substring of the remote link: not referred to.
        {"Images/1.jpg", false},
        {"Images/with%20space.jpg", true},
        {"Images/a&b.jpg", true},
        {"Images/svg.jpg", true},
        {"Images/bg.jpg", true},
        {"images/11.jpg", false},
        {"11.jpg", false},
    };
    for (const ImageCase& c : cases)
        EXPECT_EQ(epub.PageContainsImage(*content, QString::fromUtf8(c.href)), c.contained) << c.href;
}

TEST(EpubContent, EntryLookupsFallBackToIgnoringCase)
{
    ZipBuilder zip = EPubSkeleton(QStringLiteral("content.opf"));
    zip.Add(QStringLiteral("content.opf"),
            Opf(QStringLiteral("2.0"),
                QStringLiteral(R"x(<item id="d" href="page.xhtml" media-type="application/xhtml+xml"/>
                   <item id="i" href="img/P1.jpg" media-type="image/jpeg"/>)x"),
                QStringLiteral(R"x(<itemref idref="d"/>)x")));
    // The entries differ in case from the manifest: "page.xhtml" has to find "PAGE.XHTML", and
    // "img/P1.jpg" has to find "IMG/p1.jpg". The page and the manifest spell the image alike, so
    // the fallback concerns the archive lookup and not the matching of references.
    zip.Add(QStringLiteral("PAGE.XHTML"), Xhtml(QStringLiteral("<img src='img/P1.jpg'/>")));
    zip.Add(QStringLiteral("IMG/p1.jpg"), EncodeImage(Qt::yellow));
    Epub epub(zip.Bytes());
    const auto content = epub.GetContent(QStringLiteral("page.xhtml"));
    ASSERT_TRUE(content.has_value());
    EXPECT_TRUE(epub.PageContainsImage(*content, QStringLiteral("img/P1.jpg")));
    // Encoding the same color again gives the same bytes, so equality shows that the right entry
    // was read unchanged.
    EXPECT_EQ(epub.GetImageContent(QStringLiteral("img/P1.jpg")).value(), EncodeImage(Qt::yellow));
}

TEST(EpubContent, DocumentWithoutBodyHasAnEmptyBody)
{
    ZipBuilder zip = EPubSkeleton(QStringLiteral("content.opf"));
    zip.Add(QStringLiteral("content.opf"),
            Opf(QStringLiteral("2.0"), QStringLiteral(R"x(<item id="d" href="d.xhtml" media-type="application/xhtml+xml"/>)x"),
                QStringLiteral(R"x(<itemref idref="d"/>)x")));
    // Neither a head nor a body element, and the html element is left open. The document still has
    // to load, with empty fields instead of no result.
    zip.Add(QStringLiteral("d.xhtml"), "<html>no body here");
    Epub epub(zip.Bytes());
    const auto content = epub.GetContent(QStringLiteral("d.xhtml"));
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->Body, QStringLiteral(""));
    EXPECT_EQ(content->Title, QStringLiteral(""));
    EXPECT_TRUE(content->ImageReferences.isEmpty());
}

} // namespace
