// Reaching the first page of a 20-page book of 1600x2400 JPEG pages, against the bare read
// of the same entry in the same run:
//   BM_FirstPage/<format>          factory parser: Open, GetPageCount, GetPage(0), then the
//                                  page decoded at 1080x1620 (goal <= 1.15x the baseline,
//                                  and under 40 ms for cbz-store)
//   BM_BaselineFirstPage/<format>  libarchive opens the file and reads that one entry (a plain
//                                  file read for the folder), then the same QImageReader decode
//   BM_PageN/cbz-store/<n>         GetPage(n) alone on an opened parser: page 19 of a
//                                  non-solid archive should cost about what page 0 costs
//   BM_ThumbnailRead/<format>      the thumbnail loop's read alone: the parser's blocking
//                                  thumbnail reader into a buffer kept from book to book
//   BM_BaselineRead/<format>       libarchive opens the file and reads the entry, no decode
// The solid books (cb7, tar-gz, rar5-solid) show that page 0 waits for itself only, not for
// the decompression of the whole book.
// Times are wall-clock; the CPU column is the whole process's CPU time (the parser works on
// the pool), which holds better than wall-clock on a loaded machine.
#include "Model/BookType.h"
#include "Model/Parsers/ArchiveReader.h"
#include "Model/Parsers/BookParserFactory.h"
#include "tests/Model/Parsers/ArchiveFixtures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include "tests/common/TestSupport.h"

#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>

#include <map>
#include <stdexcept>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Parsers;
using namespace VellixFixtures;

namespace {

constexpr int kPages = 20;
const QSize kTarget(1080, 1620);

struct Book
{
    QString path;
    BookType type;
    QString firstEntry; // entry name (or file path) of page 0
};

QTemporaryDir& Root()
{
    static QTemporaryDir dir;
    return dir;
}

std::map<std::string, Book>& Books()
{
    static std::map<std::string, Book> books = [] {
        std::map<std::string, Book> made;
        std::vector<Entry> pages;
        for (int i = 1; i <= kPages; ++i)
            pages.push_back({QStringLiteral("page%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
                             MakeImage(1600, 2400, "JPEG", i, 90)});
        const QString first = pages.front().name;
        const auto add = [&](const char* name, Kind kind, BookType type) {
            const QString path = Root().filePath(QString::fromLatin1(name));
            WriteArchive(path, kind, pages);
            made[name] = {path, type, first};
        };
        add("cbz-store", Kind::ZipStore, BookType::Cbz);
        add("cbz-deflate", Kind::ZipDeflate, BookType::Cbz);
        add("cb7", Kind::SevenZip, BookType::Cb7);
        add("rar5-store", Kind::Rar5Store, BookType::Cbr);
        add("tar-gz", Kind::TarGz, BookType::Cbt);
        add("rar5-solid", Kind::Rar5StoreSolidFlag, BookType::Cbr);
        const QString folder = Root().filePath(QStringLiteral("folder"));
        for (const Entry& page : pages)
            WriteFile(folder + QLatin1Char('/') + page.name, page.bytes);
        made["folder"] = {folder, BookType::Folder, folder + QLatin1Char('/') + first};
        return made;
    }();
    return books;
}

QImage Decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(kTarget);
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("page does not decode");
    return image;
}

QByteArray BareEntry(const QString& path, const QString& name)
{
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_filter_gzip(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        throw std::runtime_error("cannot open");
    struct archive_entry* entry = nullptr;
    QByteArray bytes;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        if (QString::fromUtf8(archive_entry_pathname_utf8(entry)) != name)
            continue;
        bytes.resize(archive_entry_size(entry));
        qint64 at = 0;
        la_ssize_t got = 0;
        while ((got = archive_read_data(a, bytes.data() + at, size_t(bytes.size() - at))) > 0)
            at += got;
        break;
    }
    archive_read_free(a);
    return bytes;
}

void BM_FirstPage(benchmark::State& state, const char* format)
{
    const Book& book = Books().at(format);
    for (auto _ : state) {
        auto parser = BookParserFactory::GetParser(book.type);
        VellixTest::Await(parser->Open(book.path));
        if (parser->GetPageCount() != kPages)
            state.SkipWithError("wrong page count");
        PageInfoPtr page = VellixTest::Await(parser->GetPage(PageRequest(0)));
        benchmark::DoNotOptimize(Decode(page->Bytes()));
        parser->Dispose();
    }
}

void BM_BaselineFirstPage(benchmark::State& state, const char* format)
{
    const Book& book = Books().at(format);
    for (auto _ : state) {
        QByteArray bytes;
        if (book.type == BookType::Folder) {
            QFile file(book.firstEntry);
            file.open(QIODevice::ReadOnly);
            bytes = file.readAll();
        } else {
            bytes = BareEntry(book.path, book.firstEntry);
        }
        benchmark::DoNotOptimize(Decode(bytes));
    }
}

void BM_ThumbnailRead(benchmark::State& state, const char* format)
{
    const Book& book = Books().at(format);
    QByteArray buffer;
    for (auto _ : state) {
        auto parser = BookParserFactory::GetParser(book.type);
        const IBookParser::ThumbnailReader read = parser->BlockingThumbnailReader(book.path);
        if (!read || !read(buffer))
            state.SkipWithError("no blocking thumbnail reader, or no image");
        benchmark::DoNotOptimize(buffer.constData());
        parser->Dispose();
    }
}

void BM_BaselineRead(benchmark::State& state, const char* format)
{
    const Book& book = Books().at(format);
    for (auto _ : state)
        benchmark::DoNotOptimize(BareEntry(book.path, book.firstEntry));
}

void BM_PageN(benchmark::State& state, const char* format)
{
    const Book& book = Books().at(format);
    auto parser = BookParserFactory::GetParser(book.type);
    VellixTest::Await(parser->Open(book.path));
    const int index = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(VellixTest::Await(parser->GetPage(PageRequest(index))));
}

} // namespace


int main(int argc, char** argv)
{
    InitializeUtf8Locale();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const char* format : {"cbz-store", "cbz-deflate", "cb7", "rar5-store", "tar-gz", "rar5-solid", "folder"}) {
        benchmark::RegisterBenchmark((std::string("BM_FirstPage/") + format).c_str(), BM_FirstPage, format)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_BaselineFirstPage/") + format).c_str(), BM_BaselineFirstPage,
                                     format)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* format : {"cbz-store", "cbz-deflate"}) {
        benchmark::RegisterBenchmark((std::string("BM_BaselineRead/") + format).c_str(), BM_BaselineRead, format)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_ThumbnailRead/") + format).c_str(), BM_ThumbnailRead, format)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_PageN/cbz-store", BM_PageN, "cbz-store")
        ->Arg(0)
        ->Arg(19)
        ->MeasureProcessCPUTime()
            ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    Books();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
