// Page-image costs against a bare QImageReader decode of the same bytes, in the same run.
//   BM_FullDecode          the baseline: full decode of a 1600x2400 JPEG page (colour, grey)
//   BM_SmallThumbnail      that page to the small thumbnail, JPEG-encoded (goal <= 0.6x baseline)
//   BM_SmallThumbnailOnScratch  the same as the thumbnail loop makes it: decoded into pixel
//                          memory kept from page to page, each stage timed (the same bytes)
//   BM_FullEncode          the second baseline: JPEG encoding of the decoded page
//   BM_AutoCrop/1600x2400  automatic cropping of that page: decode, scan, encode (goal < 15 ms)
//   BM_AutoCropScan/...    the margin scan alone, on the decoded page
//   BM_NightMode, BM_Resize the other page operations, for reference
#include "Framework/Graphics/AutoCropper.h"
#include "Framework/Graphics/ImageCodec.h"
#include "Framework/Graphics/ImageOperations.h"
#include "Model/Helpers/ImageHelper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Quillbeck::Framework::Graphics;
using Quillbeck::Vellix::Model::Helpers::ImageHelper;

namespace {

// A comic page: white margins, six panels with gradients, halftone, ink strokes and
// balloons with lettering; at quality 90 it weighs what scanned pages of this size do.
QImage DrawPage(QSize size)
{
    // A new QImage holds undefined pixels, so the fill is needed: it also makes the white margins
    // that cropping looks for.
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    // The fixed seed gives the same page in every run of one build. An extra draw anywhere shifts
    // all random values after it, and so changes the JPEG that all benchmarks work on.
    QRandomGenerator random(42);
    // For 1600x2400 the margin is 100 and the gap 20, so a cell is (1600 - 200 - 20) / 2 = 690
    // wide and (2400 - 200 - 40) / 3 = 720 high, with no remainder.
    const int margin = size.width() / 16;
    const int columns = 2, rows = 3, gap = size.width() / 80;
    const int cellW = (size.width() - 2 * margin - (columns - 1) * gap) / columns;
    const int cellH = (size.height() - 2 * margin - (rows - 1) * gap) / rows;
    for (int r = 0; r < rows; ++r) for (int c = 0; c < columns; ++c) {
        const QRect panel(margin + c * (cellW + gap), margin + r * (cellH + gap), cellW, cellH);
        QLinearGradient gradient(panel.topLeft(), panel.bottomRight());
        gradient.setColorAt(0, QColor::fromHsv(random.bounded(360), 60, 230));
        gradient.setColorAt(1, QColor::fromHsv(random.bounded(360), 120, 120));
        p.fillRect(panel, gradient);
        // halftone dots in the lower half of the panel
        p.setPen(Qt::NoPen); p.setBrush(QColor(40, 40, 40));
        // Rows are 8 pixels apart, so y / 8 grows by one per row and every other row moves 4
        // pixels to the right. In the top panels the first row is y = 459: 57 is odd, so it is
        // shifted; 467 gives 58 and is not.
        for (int y = panel.center().y(); y < panel.bottom(); y += 8)
            for (int x = panel.left() + (y / 8 % 2) * 4; x < panel.right(); x += 8)
                p.drawEllipse(QPointF(x, y), 1.6, 1.6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 2));
        for (int s = 0; s < 80; ++s) {
            const QPointF a(panel.x() + random.bounded(panel.width()), panel.y() + random.bounded(panel.height()));
            const QPointF b(panel.x() + random.bounded(panel.width()), panel.y() + random.bounded(panel.height()));
            p.drawLine(a, b);
        }
        // a balloon with lettering strokes
        const QRect balloon(panel.x() + 30, panel.y() + 30, panel.width() / 2, panel.height() / 5);
        // The brush is reset after the balloon because the panel's frame is drawn with the same
        // painter: a white brush left in place would make that drawRect cover the whole panel.
        p.setBrush(Qt::white); p.setPen(QPen(Qt::black, 3)); p.drawEllipse(balloon); p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 2));
        for (int line = 0; line < 4; ++line)
            for (int ch = 0; ch < 22; ++ch) {
                // Lettering starts 15% into the balloon and spreads 22 characters over 70% of its
                // width. A balloon 345 wide puts them about 11 pixels apart, on lines at 25, 40,
                // 55 and 70% of its height.
                const QPointF o(balloon.x() + balloon.width() * 0.15 + ch * balloon.width() * 0.7 / 22,
                                balloon.y() + balloon.height() * (0.25 + line * 0.15));
                p.drawLine(o, o + QPointF(random.bounded(8), 10));
                p.drawLine(o + QPointF(random.bounded(8), 0), o + QPointF(4, 10));
            }
        // Drawn last, so the frame lies over the ends of the ink strokes. Its 6 pixel pen is
        // centred on the edge and reaches about 3 pixels into the margin.
        p.setPen(QPen(Qt::black, 6)); p.drawRect(panel);
    }
    // The painter has to let go of the image before it is returned.
    p.end();
    return page;
}

// Encodes with Qt's own writer rather than ImageCodec, so a change to the measured codec does not
// change the input of the benchmarks.
QByteArray Jpeg(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return out;
}

// Colour and grey (manga) versions of the page.
const QByteArray& PageJpeg(bool grey = false)
{
    // The first call draws the page and encodes both versions; later calls only hand out a
    // reference, valid until the program ends. Both versions come from one drawing, so they differ
    // in colour alone.
    static const QImage page = DrawPage({1600, 2400});
    static const QByteArray colour = Jpeg(page);
    static const QByteArray greyPage = Jpeg(page.convertToFormat(QImage::Format_Grayscale8));
    return grey ? greyPage : colour;
}

// The bytes are fetched before the loop, which keeps drawing and encoding the page out of the
// measured time.
void BM_FullDecode(benchmark::State& state)
{
    const QByteArray& bytes = PageJpeg(state.range(0) != 0);
    for (auto _ : state) {
        // QBuffer wants a pointer to a non-const array. The copy shares its data with the
        // original, so it costs next to nothing.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KiB JPEG");
}
// The argument name becomes part of the benchmark's name, BM_FullDecode/grey:0, by which
// GoalReporter finds the time; renaming it makes the goal line disappear without an error.
BENCHMARK(BM_FullDecode)->ArgName("grey")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SmallThumbnail(benchmark::State& state)
{
    // Set before the size is asked for, so that both thumbnail benchmarks get their dimensions
    // under the same ratio.
    ImageHelper::SetPixelsRatio(1.0);
    const QSize size = ImageHelper::GetThumbnailDimensions(ImageHelper::ThumbnailSize::Small);
    const QByteArray& bytes = PageJpeg(state.range(0) != 0);
    for (auto _ : state) {
        auto thumbnail = ImageOperations::Resize(bytes, quint32(size.width()), quint32(size.height()));
        benchmark::DoNotOptimize(thumbnail->constData());
    }
}
BENCHMARK(BM_SmallThumbnail)->ArgName("grey")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SmallThumbnailOnScratch(benchmark::State& state)
{
    ImageHelper::SetPixelsRatio(1.0);
    const QSize size = ImageHelper::GetThumbnailDimensions(ImageHelper::ThumbnailSize::Small);
    const QByteArray& bytes = PageJpeg(state.range(0) != 0);
    // Both objects outlive the iterations: the scratch memory is reused from one to the next, and
    // the stage times add up over all of them.
    ImageCodec::PixelScratch scratch;
    ImageCodec::StageTimes times;
    for (auto _ : state) {
        QByteArray thumbnail = ImageOperations::Thumbnail(bytes, size, scratch, times);
        benchmark::DoNotOptimize(thumbnail.constData());
    }
    // The sums are divided by hand to give a mean per iteration: 300,000,000 ns of decoding over
    // 100 iterations is 3 ms.
    const double n = double(state.iterations());
    state.counters["decode_ms"] = double(times.decode.count()) / 1e6 / n;
    state.counters["scale_ms"] = double(times.scale.count()) / 1e6 / n;
    state.counters["encode_ms"] = double(times.encode.count()) / 1e6 / n;
}
BENCHMARK(BM_SmallThumbnailOnScratch)->ArgName("grey")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The second baseline of cropping: encoding the whole decoded page.
void BM_FullEncode(benchmark::State& state)
{
    // Decoded once outside the loop, so only encoding is timed. It is the colour page, matching
    // the grey:0 decode that Finalize adds to this time.
    const QImage page = ImageCodec::Decode(PageJpeg());
    for (auto _ : state) {
        QByteArray bytes = ImageCodec::EncodeJpeg(page);
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_FullEncode)->Unit(benchmark::kMillisecond);

// The size selects nothing; it names the benchmark and is checked against the one page there is.
// After SkipWithError the loop body does not run.
void BM_AutoCrop(benchmark::State& state, QSize size)
{
    if (size != QSize(1600, 2400))
        state.SkipWithError("only the 1600x2400 page is drawn");
    for (auto _ : state) {
        QByteArray cropped = ImageOperations::GetCroppedBitmap(PageJpeg());
        benchmark::DoNotOptimize(cropped.constData());
    }
}
BENCHMARK_CAPTURE(BM_AutoCrop, 1600x2400, QSize(1600, 2400))->Unit(benchmark::kMillisecond);

// The size is unused and stands in the signature only so that BENCHMARK_CAPTURE can pass it, as
// for BM_AutoCrop.
void BM_AutoCropScan(benchmark::State& state, QSize)
{
    const QImage page = ImageCodec::Decode(PageJpeg());
    for (auto _ : state) {
        QRect keep = AutoCropper::FindCropRect(page);
        benchmark::DoNotOptimize(keep);
    }
}
BENCHMARK_CAPTURE(BM_AutoCropScan, 1600x2400, QSize(1600, 2400))->Unit(benchmark::kMillisecond);

void BM_NightMode(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray night = ImageOperations::GetNightMode(PageJpeg(), 100, 0, 49, 103);
        benchmark::DoNotOptimize(night.constData());
    }
}
BENCHMARK(BM_NightMode)->Unit(benchmark::kMillisecond);

void BM_ResizeToScreenHeight(benchmark::State& state)
{
    for (auto _ : state) {
        auto resized = ImageOperations::Resize(PageJpeg(), std::nullopt, 1080u);
        benchmark::DoNotOptimize(resized->constData());
    }
}
BENCHMARK(BM_ResizeToScreenHeight)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the figures measured against the goals.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    // Called by the library as each benchmark finishes, so the times are collected here and
    // compared only in Finalize. Repeated runs of one name overwrite each other, and the last one
    // counts.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The adjusted time is per iteration in the run's own unit. A run in microseconds has
            // the multiplier 1e6, so 12,000 becomes 12,000 * 1e3 / 1e6 = 12 ms.
            if (!run.error_occurred && run.iterations > 0)
                _ms[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // A name that was filtered out or failed gives 0, which the checks below take as not
        // measured, so no ratio is printed and nothing is divided by zero.
        auto ms = [this](const char* name) {
            const auto found = _ms.find(name);
            return found == _ms.end() ? 0.0 : found->second;
        };
        for (const char* grey : {"0", "1"}) {
            const double decode = ms((std::string("BM_FullDecode/grey:") + grey).c_str());
            const double thumbnail = ms((std::string("BM_SmallThumbnail/grey:") + grey).c_str());
            if (decode > 0 && thumbnail > 0)
                std::printf("small thumbnail / full decode (%s page) = %.2f (goal <= 0.60)\n",
                            *grey == '1' ? "grey" : "colour", thumbnail / decode);
        }
        // These names must match the registered ones exactly, including the capture's name after
        // the slash.
        const double crop = ms("BM_AutoCrop/1600x2400");
        const double decode = ms("BM_FullDecode/grey:0");
        const double encode = ms("BM_FullEncode");
        if (crop > 0 && decode > 0 && encode > 0)
            std::printf("auto crop 1600x2400 = %.1f ms (goal < 15 ms); full decode + full encode = %.1f ms\n", crop,
                        decode + encode);
    }

private:
    std::map<std::string, double> _ms;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Initialize takes the library's own flags out of argv, so whatever is left after it is
    // unknown and ends the program with 1 before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Passing a reporter replaces the default console one, which is why GoalReporter derives from
    // it and calls the base methods.
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
