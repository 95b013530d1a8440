// First page of a PDF and of an EPUB comic through the parsers, against the bare libraries
// doing the same work in the same run:
//   BM_FirstPage/pdf          PdfParser: open, count pages, page 1 rendered at 1080x1620 (JPEG)
//   BM_BaselineFirstPage/pdf  QPdfDocument: load, count pages, render page 1 at 1080x1620
//   BM_FirstPage/epub         EPubParser: open, count pages, page 1, decoded with QImageReader
//                             (goal: within 1.15x of its baseline)
//   BM_BaselineFirstPage/epub libzip read of the page's entry, decoded with QImageReader
// The ratios of each pair are printed at the end (wall-clock time; the parsers work on the pool).
// On a busy machine pass --benchmark_repetitions=5: the ratios then use the medians.
#include "Model/Parsers/EPubParser.h"
#include "Model/Parsers/PdfParser.h"
#include "tests/common/TestSupport.h"
#include "tests/ePubReader/EPubTestBuilder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Quillbeck::Vellix::Model::Parsers;

namespace {

QString g_pdf;
QString g_epub;
const QString FirstImageEntry = QStringLiteral("OEBPS/Images/p001.jpg");

// A scanned-looking page: smooth gradients with some detail, so that JPEG work is realistic.
QImage ScanLikePage(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x / 3 + y / 5 + seed * 17) & 255, (y / 2 + seed * 31) & 255, ((x ^ y) / 4 + seed) & 255);
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 6));
    for (int i = 0; i < 12; ++i)
        painter.drawRect(40 + i * 30, 40 + i * 50, size.width() / 2, size.height() / 3);
    return image;
}

QByteArray EncodeJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

void WriteFixtures(const QString& folder)
{
    g_pdf = folder + QStringLiteral("/comic.pdf");
    {
        // Pages as a comic PDF holds them: one full-page scan each (stored as JPEG).
        QPdfWriter writer(g_pdf);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(662.67, 1018.67), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawImage(QRectF(0, 0, 662.67, 1018.67), ScanLikePage(QSize(1988, 3056), i));
        }
    }

    g_epub = folder + QStringLiteral("/comic.epub");
    QString manifest;
    QString spine;
    VellixTest::ZipBuilder zip = VellixTest::EPubSkeleton(QStringLiteral("OEBPS/content.opf"));
    for (int i = 1; i <= 24; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        manifest += QStringLiteral(R"(<item id="p%1" href="Text/p%1.xhtml" media-type="application/xhtml+xml"/>
                                      <item id="i%1" href="Images/p%1.jpg" media-type="image/jpeg"/>)")
                        .arg(n);
        spine += QStringLiteral(R"(<itemref idref="p%1"/>)").arg(n);
        zip.Add(QStringLiteral("OEBPS/Text/p%1.xhtml").arg(n),
                VellixTest::Xhtml(QStringLiteral(R"(<div><img src="../Images/p%1.jpg" alt=""/></div>)").arg(n)));
        zip.Add(QStringLiteral("OEBPS/Images/p%1.jpg").arg(n), EncodeJpeg(ScanLikePage(QSize(1080, 1620), i)));
    }
    zip.Add(QStringLiteral("OEBPS/content.opf"), VellixTest::Opf(QStringLiteral("2.0"), manifest, spine));
    zip.Save(g_epub);
}

QImage DecodeWithReader(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

void FirstPagePdf(benchmark::State& state)
{
    for (auto _ : state) {
        PdfParser parser;
        VellixTest::Await(parser.Open(g_pdf));
        benchmark::DoNotOptimize(parser.GetPageCount());
        PageInfoPtr page = VellixTest::Await(parser.GetPage(PageRequest(0, 1080, 1620)));
        benchmark::DoNotOptimize(page->Bytes().size());
        parser.Dispose();
    }
}

void BaselineFirstPagePdf(benchmark::State& state)
{
    for (auto _ : state) {
        QPdfDocument doc;
        doc.load(g_pdf);
        benchmark::DoNotOptimize(doc.pageCount());
        const QImage image = doc.render(0, QSize(1080, 1620));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void FirstPageEpub(benchmark::State& state)
{
    for (auto _ : state) {
        EPubParser parser;
        VellixTest::Await(parser.Open(g_epub));
        benchmark::DoNotOptimize(parser.GetPageCount());
        PageInfoPtr page = VellixTest::Await(parser.GetPage(PageRequest(0, 1080, 1620)));
        const QImage image = DecodeWithReader(page->Bytes());
        benchmark::DoNotOptimize(image.constBits());
        parser.Dispose();
    }
}

void BaselineFirstPageEpub(benchmark::State& state)
{
    const QByteArray name = FirstImageEntry.toUtf8();
    const QByteArray path = QFile::encodeName(g_epub);
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(path.constData(), ZIP_RDONLY, &error);
        zip_stat_t stat;
        zip_stat(archive, name.constData(), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen(archive, name.constData(), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        zip_discard(archive);
        const QImage image = DecodeWithReader(bytes);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Prints each run as usual and, at the end, our time over the baseline's for each format.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                _times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* format : {"pdf", "epub"}) {
            const std::string ours = std::string("BM_FirstPage/") + format;
            const std::string base = std::string("BM_BaselineFirstPage/") + format;
            if (_times.count(ours) && _times.count(base) && _times[base] > 0)
                std::printf("ratio %-5s %.3f  (%s %.2f ms, %s %.2f ms)\n", format, _times[ours] / _times[base],
                            ours.c_str(), _times[ours], base.c_str(), _times[base]);
        }
    }

private:
    std::map<std::string, double> _times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    WriteFixtures(folder.path());

    // Each pair runs back to back so that both see the same machine state.
    benchmark::RegisterBenchmark("BM_BaselineFirstPage/pdf", BaselineFirstPagePdf)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_FirstPage/pdf", FirstPagePdf)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_BaselineFirstPage/epub", BaselineFirstPageEpub)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_FirstPage/epub", FirstPageEpub)->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
