// Saving and loading "_library.xml" for a library of 10,000 books in 500 shelves: the text
// building, the atomic replace (with fsync) and the reading back. Goal: under 50 ms each.
#include "Model/Storage/LibraryFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Quillbeck::Vellix::Model;
using namespace Quillbeck::Vellix::Model::Storage;

namespace {

// Builds a two-level library in memory and times LibraryFile on it in each direction. MakeLibrary
// gives the same number of books to each of the 500 named shelves, which hang under one unnamed
// root. BM_SaveLibrary times the text building, the UTF-8 conversion and the write together, while
// BM_LoadLibrary writes the file once up front and times only the read. Both make their library
// before the timed loop, so creating books and ids costs nothing in the results.
LibraryData MakeLibrary(int books)
{
    constexpr int topShelves = 25, childrenPerTop = 19; // 25 + 475 = 500 shelves
    // Integer division drops the remainder: 10,000 / (25 * 20) gives 20 books a shelf, 10,250
    // still gives 20, and a count below 500 leaves the shelves empty.
    const int booksPerShelf = books / (topShelves * (1 + childrenPerTop));
    LibraryData library;
    for (int i = 0; i < 3; ++i) {
        Folder folder(QStringLiteral("/home/reader/Comics %1 & more").arg(i), FolderType::Local);
        folder.Id = QUuid::createUuid();
        library.Folders.push_back(folder);
    }
    auto fill = [&](const ShelfPtr& shelf, const QString& name) {
        shelf->Name = name;
        shelf->Color = QStringLiteral("#DA3B01");
        for (int b = 0; b < booksPerShelf; ++b) {
            auto book = std::make_shared<Book>();
            book->Id = QUuid::createUuid();
            shelf->Books.push_back(book);
        }
    };
    library.Shelf = std::make_shared<Shelf>();
    for (int t = 0; t < topShelves; ++t) {
        auto top = std::make_shared<Shelf>();
        fill(top, QStringLiteral("Series %1").arg(t));
        for (int c = 0; c < childrenPerTop; ++c) {
            auto child = std::make_shared<Shelf>();
            // The angle brackets and quotes here, like the ampersand in the folder paths, need
            // escaping in XML, so that work is part of the measured time.
            fill(child, QStringLiteral("Volume <%1> \"%2\"").arg(t).arg(c));
            top->Shelves.push_back(child);
        }
        library.Shelf->Shelves.push_back(top);
    }
    return library;
}

void BM_SaveLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    const LibraryData library = MakeLibrary(int(state.range(0)));
    for (auto _ : state)
        LibraryFile::Write(dir.path(), LibraryFile::BuildText(library).toUtf8());
}
BENCHMARK(BM_SaveLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    LibraryFile::Write(dir.path(), LibraryFile::BuildText(MakeLibrary(int(state.range(0)))).toUtf8());
    for (auto _ : state) {
        auto library = LibraryFile::Read(dir.path());
        benchmark::DoNotOptimize(library);
    }
}
BENCHMARK(BM_LoadLibrary)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
