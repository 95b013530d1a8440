// Writes the seed corpus of the EPUB package fuzzer: small image books of both versions,
// with a cover, a table of contents and relative, percent-encoded references.
// Usage: seeds_EpubPackage <folder>
#include "tests/ePubReader/EPubTestBuilder.h"

#include <QGuiApplication>

#include <cstdio>

using namespace VellixTest;

namespace {

void Write(const QString& path, const ZipBuilder& zip)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(zip.Bytes());
}

// Both versions carry an NCX and a nav document as well as the cover-image property; the version
// changes only the package's version value and the cover meta.
ZipBuilder ImageBook(const QString& version)
{
    ZipBuilder zip = EPubSkeleton(QStringLiteral("OEBPS/content.opf"));
    const bool three = version.startsWith(QLatin1Char('3'));
    // The cover's href escapes the space that its archive entry has, so the fuzzer starts from
    // input that reaches the decoding step.
    const QString manifest = QStringLiteral(
        R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="cover" href="Images/cover%20page.jpg" media-type="image/jpeg" properties="cover-image"/>
<item id="p1" href="Text/page1.xhtml" media-type="application/xhtml+xml"/>
<item id="p2" href="Text/page2.xhtml" media-type="application/xhtml+xml"/>
<item id="i1" href="Images/1.jpg" media-type="image/jpeg"/>
<item id="i2" href="Images/11.png" media-type="image/png"/>)");
    const QString spine = QStringLiteral(R"(<itemref idref="p1"/><itemref idref="p2"/>)");
    // The content value is the manifest id of the cover item, which is how an EPUB 2 package names
    // its cover.
    const QString metadata = three ? QString() : QStringLiteral(R"(<meta name="cover" content="cover"/>)");
    zip.Add(QStringLiteral("OEBPS/content.opf"), Opf(version, manifest, spine, metadata));
    // The NCX leads to page1 and the nav document to page2, so the two tables of contents can be
    // told apart.
    zip.Add(QStringLiteral("OEBPS/toc.ncx"), QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1"><navMap>
<navPoint id="n1" playOrder="1"><navLabel><text>One</text></navLabel><content src="Text/page1.xhtml#top"/></navPoint>
</navMap></ncx>)"));
    zip.Add(QStringLiteral("OEBPS/nav.xhtml"),
            Xhtml(QStringLiteral(R"(<nav epub:type="toc"><ol><li><a href="Text/page2.xhtml">Two</a></li></ol></nav>)")));
    // The reference is relative to the page's own folder: from OEBPS/Text, "../Images/1.jpg" leads
    // to OEBPS/Images/1.jpg.
    zip.Add(QStringLiteral("OEBPS/Text/page1.xhtml"), Xhtml(QStringLiteral(R"(<img src="../Images/1.jpg" alt=""/>)")));
    // The second page shows its picture through an SVG image with xlink:href, the other common way
    // besides img.
    zip.Add(QStringLiteral("OEBPS/Text/page2.xhtml"),
            Xhtml(QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><image xlink:href="../Images/11.png"/></svg>)")));
    // The JPEG files are stored and the PNG is left to the default, so the corpus has both
    // uncompressed and compressed image entries.
    zip.Add(QStringLiteral("OEBPS/Images/cover page.jpg"), EncodeImage(Qt::red, "jpg", QSize(4, 6)), true);
    zip.Add(QStringLiteral("OEBPS/Images/1.jpg"), EncodeImage(Qt::green, "jpg", QSize(4, 6)), true);
    zip.Add(QStringLiteral("OEBPS/Images/11.png"), EncodeImage(Qt::blue, "png", QSize(4, 6)));
    return zip;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Has to come before the application object, which reads it at construction; no display is
    // then needed to encode the images.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    Write(folder + QStringLiteral("/epub2"), ImageBook(QStringLiteral("2.0")));
    Write(folder + QStringLiteral("/epub3"), ImageBook(QStringLiteral("3.0")));
    // A third shape of book: the package lies at the archive root, and its spine names an image
    // directly instead of a page that contains one.
    ZipBuilder rootPackage = EPubSkeleton(QStringLiteral("content.opf"));
    rootPackage.Add(QStringLiteral("content.opf"),
                    Opf(QStringLiteral("2.0"), QStringLiteral(R"(<item id="i" href="a.jpg" media-type="image/jpeg"/>)"),
                        QStringLiteral(R"(<itemref idref="i"/>)")));
    rootPackage.Add(QStringLiteral("a.jpg"), EncodeImage(Qt::gray, "jpg", QSize(4, 6)));
    Write(folder + QStringLiteral("/epub-root"), rootPackage);
    // The count is fixed text and must follow the number of Write calls above.
    std::printf("3 seeds in %s\n", argv[1]);
    return 0;
}
