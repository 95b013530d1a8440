// Opening an EPUB with a long spine, EPubParser::Open:
//   BM_OpenLongSpine/images/50000     a spine of 50,000 images (pages themselves); goal: under 1 s
//   BM_OpenLongSpine/documents/50000  a spine of 50,000 XHTML documents, each showing its own
//                                     image: 100,000 manifest items, 50,000 documents read
//   .../5000                          the same books at a tenth of the size
// The end lines print, for each kind, the time per spine item of the long book over that of
// the short one: about 1 when opening grows linearly with the spine (far above 1 when every
// spine item and every document scanned the whole manifest).
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/EPubParser.h"
#include "tests/common/TestSupport.h"
#include "tests/ePubReader/EPubTestBuilder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Quillbeck::Vellix::Model::Parsers;

namespace {

QTemporaryDir* g_folder = nullptr;
std::map<std::pair<bool, int>, QString> g_books;

QString Book(bool documents, int items)
{
    auto& path = g_books[{documents, items}];
    if (!path.isEmpty())
        return path;
    path = g_folder->filePath(QStringLiteral("spine-%1-%2.epub").arg(documents ? "documents" : "images").arg(items));
    QString manifest;
    QString spine;
    manifest.reserve(items * 160);
    spine.reserve(items * 32);
    VellixTest::ZipBuilder zip = VellixTest::EPubSkeleton(QStringLiteral("OEBPS/content.opf"));
    const QByteArray image("\xff\xd8\xff\xe0 not decoded at Open \xff\xd9");
    for (int i = 0; i < items; ++i) {
        const QString n = QString::number(i);
        manifest += QStringLiteral(R"(<item id="i%1" href="Images/p%1.jpg" media-type="image/jpeg"/>)").arg(n);
        zip.Add(QStringLiteral("OEBPS/Images/p%1.jpg").arg(n), image, true);
        if (!documents) {
            spine += QStringLiteral(R"(<itemref idref="i%1"/>)").arg(n);
            continue;
        }
        manifest += QStringLiteral(R"(<item id="d%1" href="Text/d%1.xhtml" media-type="application/xhtml+xml"/>)")
                        .arg(n);
        spine += QStringLiteral(R"(<itemref idref="d%1"/>)").arg(n);
        zip.Add(QStringLiteral("OEBPS/Text/d%1.xhtml").arg(n),
                VellixTest::Xhtml(QStringLiteral(R"(<div><img src="../Images/p%1.jpg" alt=""/></div>)").arg(n)));
    }
    zip.Add(QStringLiteral("OEBPS/content.opf"), VellixTest::Opf(QStringLiteral("2.0"), manifest, spine));
    zip.Save(path);
    return path;
}

void OpenLongSpine(benchmark::State& state, bool documents)
{
    const int items = int(state.range(0));
    const QString path = Book(documents, items);
    for (auto _ : state) {
        EPubParser parser;
        VellixTest::Await(parser.Open(path));
        if (parser.GetPageCount() != items)
            state.SkipWithError("wrong page count");
        parser.Dispose();
    }
    state.counters["items"] = items;
}

class ScalingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                _times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* kind : {"images", "documents"}) {
            const std::string name = std::string("BM_OpenLongSpine/") + kind;
            const double longBook = Find(name + "/50000");
            const double shortBook = Find(name + "/5000");
            if (longBook > 0 && shortBook > 0)
                std::printf("%-9s per-item ratio 50000/5000 %.2f  (%.0f ms and %.0f ms)\n", kind,
                            (longBook / 50000) / (shortBook / 5000), longBook, shortBook);
        }
        std::printf("goal: images/50000 under 1000 ms\n");
    }

private:
    double Find(const std::string& prefix) const
    {
        for (const auto& [name, time] : _times)
            if (name.rfind(prefix, 0) == 0)
                return time;
        return 0;
    }
    std::map<std::string, double> _times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    g_folder = &folder;
    // Up to two entries per spine item: more than a comic would need, so lift the entry limit.
    ArchiveLimits limits;
    limits.MaxEntries = 200000;
    ArchiveLimits::Set(limits);

    for (const bool documents : {false, true})
        benchmark::RegisterBenchmark(documents ? "BM_OpenLongSpine/documents" : "BM_OpenLongSpine/images",
                                     OpenLongSpine, documents)
            ->Arg(5000)
            ->Arg(50000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    ScalingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
