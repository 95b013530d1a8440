// Writes the seed corpus of the archive fuzzer: small books of every kind the parser reads.
// Usage: seeds_ArchiveParser <folder>
#include "tests/Model/Parsers/ArchiveFixtures.h"

#include <QGuiApplication>

#include <cstdio>

using namespace VellixFixtures;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Must be set before the application object is created, which picks its platform then;
    // "offscreen" lets it run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Pages out of order, a text file, a folder entry and a "._" file that is no real image give
    // the parser names to sort and entries to skip.
    std::vector<Entry> entries = {
        {QStringLiteral("page2.jpg"), MakeImage(8, 8, "JPEG", 2)},
        {QStringLiteral("notes.txt"), "text"},
        {QStringLiteral("sub/"), {}, true},
        {QStringLiteral("sub/page1.png"), MakeImage(8, 8, "PNG", 1)},
        {QStringLiteral("page10.jpg"), MakeImage(8, 8, "JPEG", 10)},
        {QStringLiteral("._page3.jpg"), "x"},
    };
    int written = 0;
    // Each kind becomes one file named after it, all with the same entries.
    for (Kind kind : {Kind::ZipStore, Kind::ZipDeflate, Kind::SevenZip, Kind::Tar, Kind::TarGz, Kind::Rar5Store,
                      Kind::Rar5StoreSolidFlag}) {
        WriteFile(folder + QLatin1Char('/') + QString::fromLatin1(KindName(kind)), MakeArchive(kind, entries));
        ++written;
    }
    WriteFile(folder + QStringLiteral("/zip-encrypted"), MakeArchive(Kind::ZipDeflate, entries, "secret"));
    WriteFile(folder + QStringLiteral("/zip-empty"), MakeArchive(Kind::ZipStore, {}));
    // The two ZIP files written after the loop are not in the counter: 7 kinds plus 2 makes 9.
    std::printf("%d seeds in %s\n", written + 2, argv[1]);
    return 0;
}
