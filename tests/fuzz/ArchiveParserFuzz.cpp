// Feeds arbitrary bytes to the comic-archive parser as a book file: open, every page, the
// thumbnail. Any failure must be an exception, never a crash, a hang, a file written outside
// the parser's own temporary folder, or unbounded memory.
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/ArchiveReader.h"
#include "Model/Parsers/CbzParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace Quillbeck::Vellix::Model::Parsers;

namespace {

QString g_book;

// Runs the task to its end on the event loop; failures are expected and dropped.
template <typename T>
void Drive(QCoro::Task<T>&& task)
{
    auto guarded = [](QCoro::Task<T> t) -> QCoro::Task<bool> {
        try {
            co_await std::move(t);
        } catch (const std::exception&) {
        }
        co_return true;
    };
    QCoro::waitFor(guarded(std::move(task)));
}

QCoro::Task<void> ReadBook(QString path)
{
    CbzParser parser;
    try {
        co_await parser.Open(path);
    } catch (const std::exception&) {
        co_return;
    }
    const int count = std::min(parser.GetPageCount(), 64);
    for (int i = 0; i < count; ++i) {
        try {
            co_await parser.GetPage(PageRequest(i));
        } catch (const std::exception&) {
        }
    }
    parser.Dispose();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeUtf8Locale();
    static QCoreApplication app(*argc, *argv);
    ArchiveLimits limits;
    limits.MaxEntries = 5000;
    limits.MaxEntryBytes = 16 << 20;
    limits.MaxTotalBytes = 64 << 20;
    limits.SolidMemoryBudget = 1 << 20;
    ArchiveLimits::Set(limits);
    g_book = QDir::tempPath() + QStringLiteral("/vellix-fuzz-%1.cbz").arg(QCoreApplication::applicationPid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile file(g_book);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Drive(ReadBook(g_book));
    CbzParser thumbnails;
    Drive(thumbnails.GetThumbnail(g_book));
    return 0;
}
