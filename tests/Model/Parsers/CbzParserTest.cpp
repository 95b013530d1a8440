#include "ArchiveFixtures.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/ArchiveReader.h"
#include "Model/Parsers/CbzParser.h"
#include "Model/Helpers/PageNumberSorter.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::Model::Parsers;
using namespace Quillbeck::Framework::Utils;
using namespace VellixFixtures;
using VellixTest::Await;
using Quillbeck::Vellix::Model::Helpers::PageNumberSorter;

namespace {

QByteArray Bytes(const PageInfoPtr& page)
{
    return page ? page->Bytes() : QByteArray();
}

// The thumbnail loop's road to the same image: one blocking call into a buffer that still
// holds a larger earlier page; nothing of it may show.
std::optional<QByteArray> Blocking(const QString& path)
{
    CbzParser parser;
    const IBookParser::ThumbnailReader read = parser.BlockingThumbnailReader(path);
    if (!read)
        throw std::logic_error("the archive parser has a blocking thumbnail reader");
    QByteArray buffer(256 * 1024, 's');
    if (!read(buffer))
        return std::nullopt;
    return buffer;
}

class CbzParserTest : public ::testing::Test
{
protected:
    void TearDown() override { ArchiveLimits::Set(ArchiveLimits()); }

    QString Write(Kind kind, const std::vector<Entry>& entries, const QString& name = QStringLiteral("book"))
    {
        return WriteArchive(_dir.filePath(name + QLatin1Char('.') + QString::fromLatin1(KindName(kind))), kind,
                            entries);
    }
    QString WriteRaw(const QString& name, const QByteArray& bytes)
    {
        WriteFile(_dir.filePath(name), bytes);
        return _dir.filePath(name);
    }
    static std::unique_ptr<CbzParser> Opened(const QString& path)
    {
        auto parser = std::make_unique<CbzParser>();
        Await(parser->Open(path));
        return parser;
    }
    static QByteArray Page(CbzParser& parser, int index) { return Bytes(Await(parser.GetPage(PageRequest(index)))); }

    QTemporaryDir _dir;
};

struct FormatCase
{
    Kind kind;
    bool solid;
};

class CbzFormatTest : public CbzParserTest, public ::testing::WithParamInterface<FormatCase>
{
};

// Every format: the pages come back byte for byte in page-number order, whatever the
// archive order, and only image files count as pages.
TEST_P(CbzFormatTest, ReadsImagePagesInPageNumberOrder)
{
    const QByteArray p1 = MakeImage(40, 60, "JPEG", 1), p2 = MakeImage(40, 60, "PNG", 2),
                     p10 = MakeImage(40, 60, "JPEG", 10), sub = MakeImage(30, 30, "PNG", 4);
    const std::vector<Entry> entries = {
        {QStringLiteral("page10.jpg"), p10},
        {QStringLiteral("notes.txt"), "not a page"},
        {QStringLiteral("a/"), {}, true},
        {QStringLiteral("page2.PNG"), p2},
        {QStringLiteral("._page3.jpg"), "resource fork"},
        {QStringLiteral("a/b/page3.png"), sub},
        {QStringLiteral("page1.JPG"), p1},
    };
    auto parser = Opened(Write(GetParam().kind, entries));
    EXPECT_EQ(parser->IsSolidArchive(), GetParam().solid);
    EXPECT_FALSE(parser->UsesFallbackLibrary());
    QStringList expected{QStringLiteral("page10.jpg"), QStringLiteral("page2.PNG"), QStringLiteral("a/b/page3.png"),
                         QStringLiteral("page1.JPG")};
    PageNumberSorter::Sort(expected);
    ASSERT_EQ(parser->GetPageCount(), 4);
    EXPECT_EQ(parser->PageNames(), expected);
    EXPECT_LT(expected.indexOf(QStringLiteral("page2.PNG")), expected.indexOf(QStringLiteral("page10.jpg")));
    const QHash<QString, QByteArray> content{{QStringLiteral("page1.JPG"), p1}, {QStringLiteral("page2.PNG"), p2},
                                             {QStringLiteral("a/b/page3.png"), sub}, {QStringLiteral("page10.jpg"), p10}};
    for (int i : {3, 0, 2, 1, 3})
        EXPECT_EQ(Page(*parser, i), content.value(expected.at(i))) << i;
}

TEST_P(CbzFormatTest, TargetSizeIsIgnoredAndIndexIsChecked)
{
    const QByteArray p1 = MakeImage(80, 120, "JPEG", 1);
    auto parser = Opened(Write(GetParam().kind, {{QStringLiteral("1.jpg"), p1}}));
    EXPECT_EQ(Bytes(Await(parser->GetPage(PageRequest(0, 10, 10)))), p1);
    EXPECT_THROW(Await(parser->GetPage(PageRequest(1))), ArgumentOutOfRangeException);
    EXPECT_THROW(Await(parser->GetPage(PageRequest(-1))), ArgumentOutOfRangeException);
}

// Thumbnail order differs by kind: stream order for solid archives, plain name order
// otherwise ("10.jpg" before "9.jpg").
TEST_P(CbzFormatTest, ThumbnailIsTheCheapestFirstImage)
{
    const QByteArray nine = MakeImage(20, 20, "JPEG", 9), ten = MakeImage(20, 20, "JPEG", 10);
    const QString path = Write(GetParam().kind, {{QStringLiteral("9.jpg"), nine}, {QStringLiteral("10.jpg"), ten}});
    CbzParser parser;
    const QByteArray thumbnail = Bytes(Await(parser.GetThumbnail(path)));
    EXPECT_EQ(thumbnail, GetParam().solid ? nine : ten);
    EXPECT_EQ(Blocking(path), thumbnail);
    EXPECT_EQ(parser.GetPageCount(), 0) << "the thumbnail does not open the book";

    auto opened = Opened(path);
    EXPECT_EQ(opened->PageNames(), (QStringList{QStringLiteral("9.jpg"), QStringLiteral("10.jpg")}));
}

// The first image in archive order is read on the way through the headers; what it holds
// matters only when it is the thumbnail. An oversized first entry that is not the first by
// name does not fail the thumbnail; when it is the first by name, its limit error comes.
TEST_P(CbzFormatTest, ThumbnailIgnoresTroubleOfEntriesItDoesNotUse)
{
    if (GetParam().solid)
        GTEST_SKIP() << "solid archives give the first image in stream order";
    const QByteArray small = MakeImage(20, 20, "JPEG", 1);
    const QByteArray large = QByteArray(64 * 1024, 'x');
    ArchiveLimits limits;
    limits.MaxEntryBytes = 32 * 1024;
    ArchiveLimits::Set(limits);
    const QString later = Write(GetParam().kind, {{QStringLiteral("z.jpg"), large}, {QStringLiteral("a.jpg"), small}},
                                QStringLiteral("later"));
    CbzParser parser;
    EXPECT_EQ(Bytes(Await(parser.GetThumbnail(later))), small);
    EXPECT_EQ(Blocking(later), small);
    const QString first = Write(GetParam().kind, {{QStringLiteral("a.jpg"), large}, {QStringLiteral("z.jpg"), small}},
                                QStringLiteral("first"));
    CbzParser failing;
    EXPECT_THROW(Await(failing.GetThumbnail(first)), ArchiveLimitException);
    EXPECT_THROW(Blocking(first), ArchiveLimitException);
    const QString plain = Write(GetParam().kind, {{QStringLiteral("a.jpg"), small}, {QStringLiteral("b.jpg"), large}},
                                QStringLiteral("plain"));
    CbzParser ordinary;
    EXPECT_EQ(Bytes(Await(ordinary.GetThumbnail(plain))), small);
    EXPECT_EQ(Blocking(plain), small);
}

TEST_P(CbzFormatTest, ArchiveWithoutImagesHasNoPagesAndNoThumbnail)
{
    const QString path = Write(GetParam().kind, {{QStringLiteral("readme.txt"), "hello"}, {QStringLiteral("d/"), {}, true}});
    auto parser = Opened(path);
    EXPECT_EQ(parser->GetPageCount(), 0);
    EXPECT_THROW(Await(parser->GetPage(PageRequest(0))), ArgumentOutOfRangeException);
    CbzParser thumbnails;
    EXPECT_EQ(Await(thumbnails.GetThumbnail(path)), nullptr);
    EXPECT_EQ(Blocking(path), std::nullopt);
}

// Two entries of one name are two pages, each with its own content.
TEST_P(CbzFormatTest, DuplicateNamesKeepTheirOwnContent)
{
    const QByteArray first = MakeImage(20, 20, "JPEG", 1), second = MakeImage(20, 20, "JPEG", 2);
    auto parser = Opened(Write(GetParam().kind, {{QStringLiteral("p.jpg"), first}, {QStringLiteral("p.jpg"), second}}));
    ASSERT_EQ(parser->GetPageCount(), 2);
    EXPECT_EQ(Page(*parser, 0), first);
    EXPECT_EQ(Page(*parser, 1), second);
}

INSTANTIATE_TEST_SUITE_P(Formats, CbzFormatTest,
                         ::testing::Values(FormatCase{Kind::ZipStore, false}, FormatCase{Kind::ZipDeflate, false},
                                           FormatCase{Kind::SevenZip, true}, FormatCase{Kind::Tar, false},
                                           FormatCase{Kind::TarGz, true}, FormatCase{Kind::Rar5Store, false},
                                           FormatCase{Kind::Rar5StoreSolidFlag, true}),
                         [](const auto& p) {
                             QString name = QString::fromLatin1(KindName(p.param.kind));
                             return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

// The solid flag comes from the main header of RAR 4 and RAR 5.
TEST(RarHeaderTest, SolidFlagIsReadFromTheMainHeader)
{
    const QByteArray rar4Solid("Rar!\x1a\x07\x00\xcf\x90\x73\x08\x00\x0d\x00", 14);
    const QByteArray rar4Plain("Rar!\x1a\x07\x00\xcf\x90\x73\x00\x00\x0d\x00", 14);
    EXPECT_TRUE(ArchiveReader::RarHeaderSaysSolid(rar4Solid));
    EXPECT_FALSE(ArchiveReader::RarHeaderSaysSolid(rar4Plain));
    EXPECT_TRUE(ArchiveReader::RarHeaderSaysSolid(QByteArray("MZ self-extractor") + rar4Solid));
    EXPECT_TRUE(ArchiveReader::RarHeaderSaysSolid(MakeRar5Stored({}, true)));
    EXPECT_FALSE(ArchiveReader::RarHeaderSaysSolid(MakeRar5Stored({}, false)));
    EXPECT_FALSE(ArchiveReader::RarHeaderSaysSolid(QByteArray("Rar!\x1a\x07\x01\x00\xff", 9)));
    EXPECT_FALSE(ArchiveReader::RarHeaderSaysSolid(QByteArray("PK\x03\x04")));
}

// The real RAR files: RAR 3 and RAR 5, stored, compressed and solid, Unicode names.
struct RarCase
{
    const char* file;
    bool solid;
    const char* someEntry;
};

class RarFixtureTest : public ::testing::TestWithParam<RarCase>
{
};

TEST_P(RarFixtureTest, ListsAndReadsEveryEntry)
{
    const QString path = VellixTest::SharedFixture(QStringLiteral("rar/") + QString::fromLatin1(GetParam().file));
    if (path.isEmpty())
        GTEST_SKIP() << "RAR sample files not found beside the project (../shared/fixtures/rar)";
    ArchiveReader reader(path);
    bool more = reader.NextEntry();
    EXPECT_EQ(reader.IsSolid(), GetParam().solid);
    QStringList names;
    qint64 bytes = 0;
    for (; more; more = reader.NextEntry()) {
        names.append(reader.EntryName());
        if (reader.EntryIsFile())
            bytes += reader.ReadEntry(1 << 20).size();
    }
    EXPECT_TRUE(names.contains(QString::fromUtf8(GetParam().someEntry))) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(bytes, 0);

    // No image inside: the parser opens them with no pages.
    auto parser = std::make_unique<CbzParser>();
    Await(parser->Open(path));
    EXPECT_EQ(parser->GetPageCount(), 0);
    EXPECT_EQ(parser->IsSolidArchive(), GetParam().solid);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RarFixtureTest,
    ::testing::Values(RarCase{"test_read_format_rar.rar", false, "testdir/test.txt"},
                      RarCase{"test_read_format_rar_compress_normal.rar", false, "LibarchiveAddingTest.html"},
                      RarCase{"test_read_format_rar_unicode.rar", false, "abcdefghijklmnopqrsテスト.txt"},
                      RarCase{"test_read_format_rar5_stored.rar", false, "helloworld.txt"},
                      RarCase{"test_read_format_rar5_compressed.rar", false, "test.bin"},
                      RarCase{"test_read_format_rar5_multiple_files.rar", false, "test4.bin"},
                      RarCase{"test_read_format_rar5_multiple_files_solid.rar", true, "test4.bin"},
                      RarCase{"test_read_format_rar5_solid.rar", true, "test6.bin"},
                      RarCase{"test_read_format_rar5_unicode.rar", false, "👋🌎.txt"}));

// The reader switches its own thread to UTF-8: the RAR 3 Unicode names come out under the
// C locale too.
TEST(RarFixtureLocaleTest, UnicodeNamesDoNotDependOnTheCallersLocale)
{
    const QString path = VellixTest::SharedFixture(QStringLiteral("rar/test_read_format_rar_unicode.rar"));
    if (path.isEmpty())
        GTEST_SKIP() << "RAR sample files not found beside the project (../shared/fixtures/rar)";
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    locale_t previous = uselocale(c);
    int count = 0;
    {
        ArchiveReader reader(path);
        while (reader.NextEntry())
            ++count;
    }
    uselocale(previous);
    freelocale(c);
    EXPECT_EQ(count, 6);
}

// ZIP names without the UTF-8 flag were written in code page 437 by old tools.
TEST(EntryNameTest, NonUtf8NamesAreReadAsCodePage437)
{
    EXPECT_EQ(DecodeEntryName(QByteArray("caf\x82.jpg")), QString::fromUtf8("café.jpg"));
    EXPECT_EQ(DecodeEntryName(QByteArray("\x8e\x99\x9a.png")), QString::fromUtf8("ÄÖÜ.png"));
    EXPECT_EQ(DecodeEntryName(QByteArray("caf\xc3\xa9.jpg")), QString::fromUtf8("café.jpg"));
}

TEST_F(CbzParserTest, SolidArchivePagesFollowPageNumberOrder)
{
    auto parser = Opened(Write(Kind::SevenZip, ComicPages(12)));
    ASSERT_TRUE(parser->IsSolidArchive());
    ASSERT_EQ(parser->GetPageCount(), 12);
    EXPECT_EQ(parser->PageNames().at(1), QStringLiteral("page2.jpg"));
    EXPECT_EQ(parser->PageNames().at(9), QStringLiteral("page10.jpg"));
    EXPECT_EQ(Page(*parser, 9), ComicPages(12).at(9).bytes);
}

// Requests may overlap, also for one page of a solid archive, also before the pass after
// Open has reached it: each gets its own copy.
TEST_F(CbzParserTest, OverlappingRequestsForOneSolidPage)
{
    const auto pages = ComicPages(8, 300, 400);
    auto parser = Opened(Write(Kind::SevenZip, pages));
    std::vector<QCoro::Task<PageInfoPtr>> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(parser->GetPage(PageRequest(7)));
        tasks.push_back(parser->GetPage(PageRequest(0)));
    }
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(Bytes(Await(std::move(tasks[i]))), pages.at(i % 2 ? 0 : 7).bytes) << i;
}

// Past the memory budget the pages of a solid archive go to a folder of the parser's own in
// the application's cache folder (the system's temporary folder is often memory), which
// goes with Dispose.
TEST_F(CbzParserTest, LargeSolidArchiveSpillsPagesIntoTheCacheFolder)
{
    const auto pages = ComicPages(6, 200, 300);
    ArchiveLimits limits;
    limits.SolidMemoryBudget = pages.at(0).bytes.size() * 2;
    ArchiveLimits::Set(limits);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/solid-pages");
    const auto spillFolders = [&cache] { return QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const auto tempFolders = [] {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("vellix-pages-*")}, QDir::Dirs).size();
    };
    const auto tempBefore = tempFolders();
    for (Kind kind : {Kind::SevenZip, Kind::TarGz, Kind::Rar5StoreSolidFlag}) {
        auto parser = Opened(Write(kind, pages));
        ASSERT_TRUE(parser->IsSolidArchive());
        for (int i : {5, 0, 3, 1, 4, 2})
            EXPECT_EQ(Page(*parser, i), pages.at(size_t(i)).bytes) << KindName(kind) << " page " << i;
        EXPECT_EQ(spillFolders(), 1) << KindName(kind);
        EXPECT_EQ(tempFolders(), tempBefore) << KindName(kind);
        parser->Dispose();
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return spillFolders() == 0; })) << KindName(kind);
    }
}

// Open of a solid archive lists the pages without decompressing them; the pages come from
// a pass after Open, and a request waits only until its own page is out. A book that
// passes the decompression limit part-way still opens: the pages before that point are
// read, the later ones end in the limit's error.
TEST_F(CbzParserTest, SolidPagesAreServedBeforeThePassReachesTheEnd)
{
    std::vector<Entry> entries;
    for (int i = 1; i <= 6; ++i)
        entries.push_back({QStringLiteral("page%1.jpg").arg(i), QByteArray(1 << 20, char('a' + i))});
    ArchiveLimits limits;
    limits.MaxEntryBytes = 2 << 20;
    limits.MaxTotalBytes = (7 << 20) / 2;
    for (Kind kind : {Kind::SevenZip, Kind::TarGz, Kind::Rar5StoreSolidFlag}) {
        const QString path = Write(kind, entries, QString::fromLatin1(KindName(kind)));
        ArchiveLimits::Set(limits);
        auto parser = Opened(path);
        ASSERT_TRUE(parser->IsSolidArchive()) << KindName(kind);
        ASSERT_EQ(parser->GetPageCount(), 6) << KindName(kind);
        EXPECT_EQ(Page(*parser, 0), entries.at(0).bytes) << KindName(kind);
        EXPECT_EQ(Page(*parser, 2), entries.at(2).bytes) << KindName(kind);
        EXPECT_THROW(Page(*parser, 5), ArchiveLimitException) << KindName(kind);
        EXPECT_EQ(Page(*parser, 1), entries.at(1).bytes) << KindName(kind);
    }
}

// A page of a non-solid archive is reached by walking the headers: the entries before it
// are never decompressed, so damage inside them does not matter.
TEST_F(CbzParserTest, NonSolidPagesAreReachedWithoutDecompressingWhatLiesBefore)
{
    QByteArray filler;
    for (int i = 0; i < 20000; ++i)
        filler += QByteArray::number(i * 7919 % 10007) + ' ';
    const auto pages = ComicPages(2);
    for (Kind kind : {Kind::ZipDeflate, Kind::Rar5Store, Kind::Tar}) {
        std::vector<Entry> entries = {{QStringLiteral("a.bin"), filler}};
        entries.insert(entries.end(), pages.begin(), pages.end());
        QByteArray bytes = MakeArchive(kind, entries);
        const qsizetype at = bytes.indexOf(kind == Kind::ZipDeflate ? QByteArray("a.bin") : filler.left(64));
        ASSERT_GT(at, 0);
        for (qsizetype i = at + 600; i < at + 700; ++i)
            bytes[i] = char(bytes[i] ^ 0x55); // inside a.bin's data: bad CRC, bad deflate stream
        const QString path = WriteRaw(QStringLiteral("walk-%1").arg(QString::fromLatin1(KindName(kind))), bytes);
        if (kind == Kind::ZipDeflate) { // libarchive checks no data checksum of TAR or stored RAR 5
            ArchiveReader reader(path);
            ASSERT_TRUE(reader.NextEntry());
            EXPECT_ANY_THROW(reader.ReadEntry(1 << 20)) << KindName(kind) << ": the damage shows when a.bin is read";
        }
        auto parser = Opened(path);
        ASSERT_FALSE(parser->IsSolidArchive());
        ASSERT_EQ(parser->GetPageCount(), 2) << KindName(kind);
        EXPECT_EQ(Page(*parser, 1), pages.at(1).bytes) << KindName(kind);
    }
}

struct LimitCase
{
    const char* what;
    Kind kind;
    int entries;
    int entryBytes;
    ArchiveLimits limits;
};

class ArchiveLimitTest : public CbzParserTest, public ::testing::WithParamInterface<LimitCase>
{
};

// Bombs and oversized books end in a clear FormatException at Open or GetPage, and the
// limits count what comes out of the decompressor, not what the headers say.
TEST_P(ArchiveLimitTest, EndsInAClearError)
{
    const LimitCase& c = GetParam();
    std::vector<Entry> entries;
    for (int i = 0; i < c.entries; ++i)
        entries.push_back({QStringLiteral("p%1.jpg").arg(i), QByteArray(c.entryBytes, '\0')});
    const QString path = Write(c.kind, entries);
    ArchiveLimits::Set(c.limits);
    try {
        auto parser = Opened(path);
        for (int i = 0; i < parser->GetPageCount(); ++i)
            Await(parser->GetPage(PageRequest(i)));
        FAIL() << "no limit hit";
    } catch (const FormatException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("limit"))
                    || QString::fromUtf8(e.what()).contains(QStringLiteral("more than")))
            << e.what();
    }
}

ArchiveLimits With(int maxEntries, qint64 maxEntry, qint64 maxTotal)
{
    ArchiveLimits l;
    l.MaxEntries = maxEntries;
    l.MaxEntryBytes = maxEntry;
    l.MaxTotalBytes = maxTotal;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ArchiveLimitTest,
    ::testing::Values(LimitCase{"deflate bomb entry", Kind::ZipDeflate, 1, 8 << 20, With(100, 1 << 20, 1 << 30)},
                      LimitCase{"solid entry", Kind::SevenZip, 1, 4 << 20, With(100, 1 << 20, 1 << 30)},
                      LimitCase{"solid total", Kind::SevenZip, 8, 1 << 20, With(100, 2 << 20, 4 << 20)},
                      LimitCase{"gzip total", Kind::TarGz, 8, 1 << 20, With(100, 2 << 20, 4 << 20)},
                      LimitCase{"entry count", Kind::ZipStore, 50, 1, With(20, 1 << 20, 1 << 30)},
                      LimitCase{"rar entry", Kind::Rar5Store, 1, 2 << 20, With(100, 1 << 20, 1 << 30)}),
    [](const auto& p) {
        QString name = QString::fromLatin1(p.param.what);
        return name.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    });

// 100,000 tiny entries: the default entry limit refuses the book quickly and clearly.
TEST_F(CbzParserTest, HundredThousandTinyEntriesAreRefused)
{
    std::vector<Entry> entries;
    entries.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        entries.push_back({QStringLiteral("%1.jpg").arg(i), QByteArray(1, 'x')});
    const QString path = Write(Kind::ZipStore, entries);
    CbzParser parser;
    EXPECT_THROW(Await(parser.Open(path)), FormatException);
}

struct BadInputCase
{
    const char* what;
    std::function<QByteArray()> bytes;
};

class BadInputTest : public CbzParserTest, public ::testing::WithParamInterface<BadInputCase>
{
};

TEST_P(BadInputTest, FailsWithAClearError)
{
    const QString path = WriteRaw(QStringLiteral("bad.cbz"), GetParam().bytes());
    CbzParser parser;
    try {
        Await(parser.Open(path));
        // A damaged archive may still list; its pages then fail one by one, never crash.
        for (int i = 0; i < parser.GetPageCount(); ++i) {
            try {
                Await(parser.GetPage(PageRequest(i)));
            } catch (const std::runtime_error&) {
            }
        }
        SUCCEED();
    } catch (const FormatException& e) {
        EXPECT_GT(std::strlen(e.what()), 10u);
    } catch (const NotSupportedException& e) {
        EXPECT_GT(std::strlen(e.what()), 10u);
    }
    CbzParser thumbnails;
    try {
        Await(thumbnails.GetThumbnail(path));
    } catch (const FormatException&) {
    } catch (const NotSupportedException&) {
    }
}

QByteArray Truncated(Kind kind)
{
    QByteArray bytes = MakeArchive(kind, ComicPages(3, 100, 100));
    return bytes.left(bytes.size() * 2 / 3);
}

QByteArray Corrupted(Kind kind)
{
    QByteArray bytes = MakeArchive(kind, ComicPages(3, 100, 100));
    for (qsizetype i = bytes.size() / 3; i < bytes.size(); i += 97)
        bytes[i] = char(bytes[i] ^ 0x5A);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, BadInputTest,
    ::testing::Values(BadInputCase{"zero_bytes", [] { return QByteArray(); }},
                      BadInputCase{"text", [] { return QByteArray("this is not an archive at all\n"); }},
                      BadInputCase{"truncated_zip", [] { return Truncated(Kind::ZipDeflate); }},
                      BadInputCase{"truncated_7z", [] { return Truncated(Kind::SevenZip); }},
                      BadInputCase{"truncated_rar5", [] { return Truncated(Kind::Rar5Store); }},
                      BadInputCase{"truncated_targz", [] { return Truncated(Kind::TarGz); }},
                      BadInputCase{"corrupt_zip", [] { return Corrupted(Kind::ZipDeflate); }},
                      BadInputCase{"corrupt_7z", [] { return Corrupted(Kind::SevenZip); }},
                      BadInputCase{"corrupt_rar5", [] { return Corrupted(Kind::Rar5Store); }}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(CbzParserTest, UnreadableFilesFailWithTheirKind)
{
    EXPECT_THROW(Await(CbzParser().Open(_dir.filePath(QStringLiteral("missing.cbz")))), FileNotFoundException);
    EXPECT_THROW(Await(CbzParser().Open(_dir.path())), ArgumentException);
    const QString empty = WriteRaw(QStringLiteral("empty.cbz"), {});
    EXPECT_THROW(Await(CbzParser().Open(empty)), FormatException);
}

TEST_F(CbzParserTest, EncryptedArchiveIsNotSupported)
{
    const QString path = WriteRaw(QStringLiteral("locked.cbz"),
                                  MakeArchive(Kind::ZipDeflate, ComicPages(2), "secret"));
    CbzParser parser;
    EXPECT_THROW(Await(parser.Open(path)), NotSupportedException);
}

// Entry names never name a file: "../x.jpg" is a page like any other and nothing is
// written beside or above the book.
TEST_F(CbzParserTest, EntryNamesNeverLeaveTheArchive)
{
    const QByteArray image = MakeImage(20, 20, "JPEG", 3);
    QTemporaryDir outer;
    const QString inner = outer.filePath(QStringLiteral("in"));
    QDir().mkpath(inner);
    const QString path = inner + QStringLiteral("/book.cb7");
    WriteFile(path, MakeArchive(Kind::SevenZip, {{QStringLiteral("../x.jpg"), image}, {QStringLiteral("/abs.jpg"), image}}));
    ArchiveLimits limits;
    limits.SolidMemoryBudget = 0; // every page goes through the temporary folder
    ArchiveLimits::Set(limits);
    auto parser = Opened(path);
    EXPECT_EQ(parser->GetPageCount(), 2);
    EXPECT_EQ(Page(*parser, 0), image);
    EXPECT_EQ(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("in")});
    EXPECT_EQ(QDir(inner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("book.cb7")});
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QStringLiteral("/x.jpg")));
}

// A ZIP whose first local header is damaged: the archive reader stops there, the second
// ZIP reader lists the central directory and serves the pages by name.
TEST_F(CbzParserTest, ZipThatTheArchiveReaderRefusesOpensWithTheSecondReader)
{
    const auto pages = ComicPages(3);
    std::vector<Entry> entries = {{QStringLiteral("readme.txt"), "read me"}};
    entries.insert(entries.end(), pages.begin(), pages.end());
    QByteArray bytes = MakeArchive(Kind::ZipStore, entries);
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    bytes[2] = 'X'; // first local header signature
    const QString path = WriteRaw(QStringLiteral("odd.cbz"), bytes);
    auto parser = Opened(path);
    EXPECT_TRUE(parser->UsesFallbackLibrary());
    ASSERT_EQ(parser->GetPageCount(), 3);
    EXPECT_EQ(Page(*parser, 2), pages.at(2).bytes);
    CbzParser thumbnails;
    EXPECT_EQ(Bytes(Await(thumbnails.GetThumbnail(path))), pages.at(0).bytes);
    EXPECT_EQ(Blocking(path), pages.at(0).bytes);
}

TEST_F(CbzParserTest, PageThatWentAwayFailsAndTheParserStaysUsable)
{
    const auto pages = ComicPages(3);
    const QString path = Write(Kind::ZipStore, pages);
    auto parser = Opened(path);
    Write(Kind::ZipStore, {pages.at(0), pages.at(2)});
    EXPECT_EQ(Page(*parser, 2), pages.at(2).bytes) << "found again by name";
    EXPECT_THROW(Await(parser->GetPage(PageRequest(1))), FileNotFoundException);
    EXPECT_EQ(Page(*parser, 0), pages.at(0).bytes);
    QFile::remove(path);
    EXPECT_THROW(Await(parser->GetPage(PageRequest(0))), FileNotFoundException);
}

// Cancelling a request, or disposing or destroying the parser while it runs, ends the task
// with OperationCanceledException and touches nothing freed.
TEST_F(CbzParserTest, CancelledRequestsEndWithOperationCanceled)
{
    const QString path = Write(Kind::ZipDeflate, ComicPages(3));
    auto parser = Opened(path);
    PageRequest request(1);
    request.Cancel();
    EXPECT_THROW(Await(parser->GetPage(request)), OperationCanceledException);

    // A task that finished before the cancellation keeps its page (the pool can be that quick).
    auto running = parser->GetPage(PageRequest(2));
    const bool finished = running.isReady();
    parser.reset();
    if (finished) {
        EXPECT_NE(Await(std::move(running)), nullptr);
    } else {
        EXPECT_THROW(Await(std::move(running)), OperationCanceledException);
    }

    CbzParser disposed;
    auto opening = disposed.Open(path);
    const bool opened = opening.isReady();
    disposed.Dispose();
    if (!opened) {
        EXPECT_THROW(Await(std::move(opening)), OperationCanceledException);
    }
    EXPECT_THROW(Await(disposed.GetPage(PageRequest(0))), InvalidOperationException);
}

TEST_F(CbzParserTest, PagesOutliveTheParser)
{
    const auto pages = ComicPages(2);
    auto parser = Opened(Write(Kind::SevenZip, pages));
    PageInfoPtr page = Await(parser->GetPage(PageRequest(1)));
    parser->Dispose();
    parser.reset();
    EXPECT_EQ(page->Bytes(), pages.at(1).bytes);
}

} // namespace
