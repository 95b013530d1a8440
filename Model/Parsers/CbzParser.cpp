#include "Model/Parsers/CbzParser.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ExtensionsHelper.h"
#include "Model/Helpers/PageNumberSorter.h"
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/ArchiveReader.h"
#include "Model/Parsers/ParserSupport.h"
#include "Model/Parsers/Rar5Headers.h"
#include "Model/Parsers/ZipFallbackReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <archive.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcCbz, "vellix.parsers.archive")

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;
using Helpers::ExtensionsHelper;
using Helpers::PageNumberSorter;

namespace {

using Flag = std::shared_ptr<const std::atomic_bool>;

// What one read of the file asks for while walking the headers of an archive whose
// entries can be reached one by one (each header is a seek and a few bytes), and while
// reading content.
constexpr qint64 kHeaderReadSize = 4 * 1024;
constexpr qint64 kContentReadSize = 64 * 1024;

void ThrowIfSet(const Flag& a, const Flag& b = nullptr)
{
    if ((a && a->load(std::memory_order_relaxed)) || (b && b->load(std::memory_order_relaxed)))
        throw OperationCanceledException();
}

// Where the pages of solid archives go past the memory budget: the application's cache
// folder, never the system's temporary folder (often memory). What a crash left there is
// removed before the first spill of a process (one instance runs per user).
QString SpillFolderTemplate()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/solid-pages");
    static std::once_flag cleaned;
    std::call_once(cleaned, [&root] { QDir(root).removeRecursively(); });
    QDir().mkpath(root);
    return root + QStringLiteral("/pages-XXXXXX");
}

// The decompressed pages of a solid archive, in page order: in memory, or in a file of the
// parser's own folder in the cache once the memory budget is spent. The page list comes
// from the headers at Open; the pages come from one pass in stream order, on a pool task
// that starts after Open while pages are already asked for: a request for a page not
// there yet waits for that page only.
struct SolidStore
{
    struct Page
    {
        QString name;
        QByteArray bytes;
        QString file;
        bool ready = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Page> pages;
    // Entry name -> the pages of that name, in stream order (only the pass touches it).
    QHash<QString, QList<int>> slotsOfName;
    bool finished = false;
    std::exception_ptr error;
    std::unique_ptr<QTemporaryDir> spill;
    qint64 total = 0;
    qint64 inMemory = 0;
    int spilled = 0;

    // Keeps one page; the caller holds no lock.
    void Keep(Page& page, const ArchiveLimits& limits, const QString& path)
    {
        if (inMemory + page.bytes.size() <= limits.SolidMemoryBudget) {
            inMemory += page.bytes.size();
            return;
        }
        std::unique_lock lock(mutex);
        if (!spill) {
            spill = std::make_unique<QTemporaryDir>(SpillFolderTemplate());
            if (!spill->isValid())
                throw IOException("cannot create a folder in the cache for the pages of " + path.toStdString());
        }
        const QString file = spill->filePath(QString::number(spilled++));
        lock.unlock();
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(page.bytes) != page.bytes.size() || !out.flush())
            throw IOException("cannot keep the pages of " + path.toStdString() + " in the cache: "
                              + out.errorString().toStdString());
        page.file = file;
        page.bytes = QByteArray();
    }

    void CountTotal(qint64 bytes, const ArchiveLimits& limits, const QString& path)
    {
        total += bytes;
        if (total > limits.MaxTotalBytes)
            throw ArchiveLimitException("the archive decompresses to more than " + std::to_string(limits.MaxTotalBytes)
                                        + " bytes: " + path.toStdString());
    }

    // Blocks until the page is there; the pass's failure, or a cancellation, ends the wait.
    Page Wait(size_t index, const Flag& cancelled, const Flag& disposed)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (pages.at(index).ready)
                return pages.at(index);
            if (finished) {
                if (error)
                    std::rethrow_exception(error);
                throw FileNotFoundException("the page \"" + pages.at(index).name.toStdString()
                                            + "\" is no longer in the archive");
            }
            ThrowIfSet(cancelled, disposed);
            changed.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
};

struct OpenResult
{
    QStringList names;
    QList<int> ordinals;
    int formatCode = 0;
    bool fallback = false;
    std::shared_ptr<SolidStore> solid;
    // The solid pages still have to be decompressed (after Open).
    bool fillLater = false;
};

void CheckEntryCount(qint64 count, const ArchiveLimits& limits, const QString& path)
{
    if (count > limits.MaxEntries)
        throw ArchiveLimitException("the archive holds more than " + std::to_string(limits.MaxEntries)
                                    + " entries: " + path.toStdString());
}

// Page order for names listed in archive order; an entry keeps its own position, so two
// entries of the same name stay two pages, each with its own content.
void OrderPages(QStringList& names, QList<int>& ordinals)
{
    QHash<QString, QList<int>> byName;
    for (qsizetype i = 0; i < names.size(); ++i)
        byName[names.at(i)].append(ordinals.at(i));
    PageNumberSorter::Sort(names);
    QHash<QString, qsizetype> used;
    for (qsizetype i = 0; i < names.size(); ++i) {
        qsizetype& next = used[names.at(i)];
        ordinals[i] = byName.value(names.at(i)).at(next++);
    }
}

bool IsPage(const ArchiveReader& reader)
{
    return reader.EntryIsFile() && ExtensionsHelper::IsImage(reader.EntryName());
}

void ListEntries(ArchiveReader& reader, bool more, const ArchiveLimits& limits, const QString& path,
                 const Flag& cancelled, OpenResult& result)
{
    for (; more; more = reader.NextEntry()) {
        ThrowIfSet(cancelled);
        CheckEntryCount(reader.EntryIndex() + 1, limits, path);
        if (!IsPage(reader))
            continue;
        if (reader.EntryIsEncrypted())
            throw NotSupportedException("the archive is encrypted: " + path.toStdString());
        result.names.append(reader.EntryName());
        result.ordinals.append(reader.EntryIndex());
    }
    OrderPages(result.names, result.ordinals);
}

// One pass in stream order that fills the store's pages; every other file entry is
// decompressed too (a solid archive cannot skip it) and counted, nothing of it is kept.
void FillSolid(ArchiveReader& reader, bool more, SolidStore& store, const ArchiveLimits& limits, const QString& path,
               const Flag& cancelled)
{
    for (; more; more = reader.NextEntry()) {
        ThrowIfSet(cancelled);
        CheckEntryCount(reader.EntryIndex() + 1, limits, path);
        int slot = -1;
        if (IsPage(reader)) {
            QList<int>& slots = store.slotsOfName[reader.EntryName()];
            if (!slots.isEmpty())
                slot = slots.takeFirst();
        }
        if (slot >= 0) {
            SolidStore::Page page;
            page.name = reader.EntryName();
            page.bytes = reader.ReadEntry(limits.MaxEntryBytes);
            store.CountTotal(page.bytes.size(), limits, path);
            store.Keep(page, limits, path);
            page.ready = true;
            std::lock_guard lock(store.mutex);
            store.pages[size_t(slot)] = std::move(page);
            store.changed.notify_all();
        } else if (reader.EntryIsFile()) {
            reader.ReadEntry(limits.MaxTotalBytes, [&](const char*, qint64 n) {
                ThrowIfSet(cancelled);
                store.CountTotal(n, limits, path);
            });
        }
    }
}

// The page list is known (names in page order): the store waits for the pass after Open.
void PrepareSolidStore(OpenResult& result)
{
    auto store = std::make_shared<SolidStore>();
    store->pages.resize(size_t(result.names.size()));
    // Names in page order; the pages of one name come in stream (ordinal) order.
    std::vector<std::pair<int, int>> byOrdinal;
    for (qsizetype i = 0; i < result.names.size(); ++i) {
        store->pages[size_t(i)].name = result.names.at(i);
        byOrdinal.emplace_back(result.ordinals.at(i), int(i));
    }
    std::sort(byOrdinal.begin(), byOrdinal.end());
    for (const auto& [ordinal, slot] : byOrdinal)
        store->slotsOfName[result.names.at(slot)].append(slot);
    result.solid = std::move(store);
    result.fillLater = true;
}

// 7z lists its entries from the header database, solid RAR 4 and compressed TAR by a walk
// over the headers that keeps nothing.
void ListSolidForLater(ArchiveReader& reader, bool more, const ArchiveLimits& limits, const QString& path,
                       const Flag& cancelled, OpenResult& result)
{
    ListEntries(reader, more, limits, path, cancelled, result);
    PrepareSolidStore(result);
}

// The archive reader decompresses every entry of a solid RAR 5 that it walks past: the
// page list comes from the block headers instead, when they can be read on their own.
bool ListRar5ForLater(const QString& path, const ArchiveLimits& limits, OpenResult& result)
{
    const std::optional<QList<Rar5Headers::Entry>> entries = Rar5Headers::List(path, limits.MaxEntries);
    if (!entries)
        return false;
    for (qsizetype i = 0; i < entries->size(); ++i) {
        const Rar5Headers::Entry& entry = entries->at(i);
        if (entry.IsDirectory || entry.IsLink || entry.Name.endsWith(QLatin1Char('/'))
            || !ExtensionsHelper::IsImage(entry.Name))
            continue;
        if (entry.IsEncrypted)
            throw NotSupportedException("the archive is encrypted: " + path.toStdString());
        result.names.append(entry.Name);
        result.ordinals.append(int(i));
    }
    OrderPages(result.names, result.ordinals);
    PrepareSolidStore(result);
    return true;
}

void FillLater(std::shared_ptr<SolidStore> store, const QString& path, int formatCode, const ArchiveLimits& limits,
               const Flag& disposed)
{
    try {
        ArchiveReader reader(path, formatCode);
        const bool more = reader.NextEntry();
        FillSolid(reader, more, *store, limits, path, disposed);
    } catch (...) {
        std::lock_guard lock(store->mutex);
        store->error = std::current_exception();
    }
    std::lock_guard lock(store->mutex);
    store->finished = true;
    store->changed.notify_all();
}

void ListZipFallback(const QString& path, const ArchiveLimits& limits, OpenResult& result)
{
    ZipFallbackReader zip(path);
    CheckEntryCount(zip.EntryCount(), limits, path);
    for (qint64 i = 0; i < zip.EntryCount(); ++i) {
        const QString name = zip.EntryName(i);
        if (!name.endsWith(QLatin1Char('/')) && ExtensionsHelper::IsImage(name)) {
            result.names.append(name);
            result.ordinals.append(int(i));
        }
    }
    OrderPages(result.names, result.ordinals);
    result.fallback = true;
}

// Runs `primary` on the archive reader; a ZIP (or a file it does not recognise at all) that
// it cannot read goes to the second ZIP reader. Other formats keep the archive reader's own
// error, which says more than "not a ZIP file" would.
template <typename Primary, typename Fallback>
auto WithZipFallback(const QString& path, Primary primary, Fallback fallback)
{
    std::unique_ptr<ArchiveReader> reader;
    try {
        reader = std::make_unique<ArchiveReader>(path);
        return primary(*reader);
    } catch (const ArchiveLimitException&) {
        throw;
    } catch (const NotSupportedException&) {
        throw;
    } catch (const FormatException& e) {
        if (reader && reader->FormatCode() != 0 && !reader->IsZip())
            throw;
        reader.reset();
        qCInfo(lcCbz) << "archive reader refused" << path << "(" << e.what() << "), trying the ZIP reader";
        try {
            return fallback();
        } catch (const FormatException& zipError) {
            throw FormatException(std::string(zipError.what()) + " (" + e.what() + ")");
        }
    }
}

OpenResult OpenArchive(const QString& path, const ArchiveLimits& limits, const Flag& cancelled)
{
    return WithZipFallback(
        path,
        [&](ArchiveReader& reader) {
            OpenResult result;
            const bool more = reader.NextEntry();
            result.formatCode = reader.FormatCode();
            const int format = result.formatCode & ARCHIVE_FORMAT_BASE_MASK;
            if (format == ARCHIVE_FORMAT_7ZIP)
                ListSolidForLater(reader, more, limits, path, cancelled, result);
            else if (!reader.IsSolid())
                ListEntries(reader, more, limits, path, cancelled, result);
            else if (format != ARCHIVE_FORMAT_RAR_V5 || !ListRar5ForLater(path, limits, result))
                ListSolidForLater(reader, more, limits, path, cancelled, result);
            return result;
        },
        [&] {
            OpenResult result;
            ListZipFallback(path, limits, result);
            return result;
        });
}

[[noreturn]] void ThrowEntryGone(const QString& name, const QString& path)
{
    throw FileNotFoundException("the page \"" + name.toStdString() + "\" is no longer in " + path.toStdString());
}

QByteArray ReadArchivePage(const QString& path, int formatCode, int ordinal, const QString& name, qint64 maxBytes,
                           const Flag& cancelled, const Flag& disposed)
{
    {
        ArchiveReader reader(path, formatCode);
        reader.SetReadSize(kHeaderReadSize);
        while (reader.NextEntry()) {
            ThrowIfSet(cancelled, disposed);
            if (reader.EntryIndex() == ordinal) {
                if (reader.EntryName() == name && reader.EntryIsFile()) {
                    reader.SetReadSize(kContentReadSize);
                    return reader.ReadEntry(maxBytes);
                }
                break;
            }
        }
    }
    // The file changed since Open: the first entry of that name, if there still is one.
    ArchiveReader reader(path, formatCode);
    reader.SetReadSize(kHeaderReadSize);
    while (reader.NextEntry()) {
        ThrowIfSet(cancelled, disposed);
        if (reader.EntryName() == name && reader.EntryIsFile()) {
            reader.SetReadSize(kContentReadSize);
            return reader.ReadEntry(maxBytes);
        }
    }
    ThrowEntryGone(name, path);
}

QByteArray ReadZipPage(const QString& path, int ordinal, const QString& name, qint64 maxBytes)
{
    ZipFallbackReader zip(path);
    qint64 index = ordinal;
    if (index >= zip.EntryCount() || zip.EntryName(index) != name)
        index = zip.FindEntry(name);
    if (index < 0)
        ThrowEntryGone(name, path);
    return zip.ReadEntry(index, maxBytes);
}

// The first page entry by plain name order (the cheapest scan: headers only).
struct FirstByName
{
    std::optional<QString> name;
    int ordinal = -1;

    bool Offer(const ArchiveReader& reader)
    {
        if (!IsPage(reader) || (name && QString::localeAwareCompare(reader.EntryName(), *name) >= 0))
            return false;
        name = reader.EntryName();
        ordinal = reader.EntryIndex();
        return true;
    }
};

// The thumbnail image written into `into` (its memory reused); false when there is none.
bool ReadThumbnail(const QString& path, const ArchiveLimits& limits, const Flag& disposed, QByteArray& into)
{
    return WithZipFallback(
        path,
        [&](ArchiveReader& reader) -> bool {
            reader.SetReadSize(kHeaderReadSize);
            bool more = reader.NextEntry();
            const int formatCode = reader.FormatCode();
            if (reader.IsSolid()) {
                reader.SetReadSize(kContentReadSize);
                // Stream order: decompression stops at the first image.
                qint64 total = 0;
                for (; more; more = reader.NextEntry()) {
                    ThrowIfSet(disposed);
                    CheckEntryCount(reader.EntryIndex() + 1, limits, path);
                    if (IsPage(reader)) {
                        reader.ReadEntryInto(into, limits.MaxEntryBytes);
                        return true;
                    }
                    if (reader.EntryIsFile())
                        reader.ReadEntry(limits.MaxTotalBytes, [&](const char*, qint64 n) {
                        if ((total += n) > limits.MaxTotalBytes)
                            throw ArchiveLimitException("the archive decompresses to more than "
                                                        + std::to_string(limits.MaxTotalBytes) + " bytes");
                    });
                }
                return false;
            }
            // The first page in archive order is read on the way: most archives store their
            // pages by name, and then it is the one wanted and the archive is read once.
            FirstByName first;
            int earlyOrdinal = -1;
            bool failedEarly = false;
            for (; more; more = reader.NextEntry()) {
                ThrowIfSet(disposed);
                CheckEntryCount(reader.EntryIndex() + 1, limits, path);
                if (first.Offer(reader) && earlyOrdinal < 0) {
                    earlyOrdinal = first.ordinal;
                    try {
                        reader.SetReadSize(kContentReadSize);
                        reader.ReadEntryInto(into, limits.MaxEntryBytes);
                        reader.SetReadSize(kHeaderReadSize);
                    } catch (const std::exception&) {
                        // Whether this failure matters depends on the entries after it:
                        // the plain walk below decides, as if nothing had been read.
                        failedEarly = true;
                        break;
                    }
                }
            }
            if (failedEarly) {
                ArchiveReader again(path, formatCode);
                again.SetReadSize(kHeaderReadSize);
                first = {};
                while (again.NextEntry()) {
                    ThrowIfSet(disposed);
                    CheckEntryCount(again.EntryIndex() + 1, limits, path);
                    first.Offer(again);
                }
            }
            if (!first.name)
                return false;
            if (!failedEarly && first.ordinal == earlyOrdinal)
                return true;
            into = ReadArchivePage(path, formatCode, first.ordinal, *first.name, limits.MaxEntryBytes, nullptr,
                                   disposed);
            return true;
        },
        [&]() -> bool {
            ZipFallbackReader zip(path);
            CheckEntryCount(zip.EntryCount(), limits, path);
            for (qint64 i = 0; i < zip.EntryCount(); ++i) {
                const QString name = zip.EntryName(i);
                if (!name.endsWith(QLatin1Char('/')) && ExtensionsHelper::IsImage(name)) {
                    into = zip.ReadEntry(i, limits.MaxEntryBytes);
                    return true;
                }
            }
            return false;
        });
}

} // namespace

struct CbzParser::State
{
    ParserLifetime lifetime;
    QString archive;
    QStringList pages;
    QList<int> ordinals;
    int formatCode = 0;
    bool useFallbackLibrary = false;
    bool isSolidArchive = false;
    bool opened = false;
    std::shared_ptr<SolidStore> solid;
};

namespace {

QCoro::Task<void> OpenAsync(std::shared_ptr<CbzParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("Open");
    if (state->opened)
        throw InvalidOperationException("Open called twice on one parser");
    state->opened = true;
    state->archive = path;
    const ArchiveLimits limits = ArchiveLimits::Current();
    Flag disposed = state->lifetime.DisposedFlag();
    auto work = [path, limits, disposed] { return OpenArchive(path, limits, disposed); };
    OpenResult result = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled();
    state->pages = std::move(result.names);
    state->ordinals = std::move(result.ordinals);
    state->formatCode = result.formatCode;
    state->useFallbackLibrary = result.fallback;
    state->isSolidArchive = result.solid != nullptr;
    state->solid = std::move(result.solid);
    if (result.fillLater) {
        auto fill = [store = state->solid, path, formatCode = result.formatCode, limits, disposed] {
            FillLater(store, path, formatCode, limits, disposed);
        };
        ThreadHelper::FireAndForget(ThreadHelper::RunOnPool(std::move(fill)), "decompressing a solid archive");
    }
}

QCoro::Task<PageInfoPtr> GetPageAsync(std::shared_ptr<CbzParser::State> state, PageRequest request)
{
    state->lifetime.ThrowIfDisposed("GetPage");
    state->lifetime.ThrowIfCancelled(&request);
    if (request.Index < 0 || request.Index >= state->pages.size())
        throw ArgumentOutOfRangeException("page index " + std::to_string(request.Index) + " is outside the "
                                              + std::to_string(state->pages.size()) + " pages of the archive",
                                          "pageRequest");
    const qsizetype index = request.Index;
    if (state->solid) {
        std::shared_ptr<SolidStore> store = state->solid;
        {
            std::lock_guard lock(store->mutex);
            const SolidStore::Page& page = store->pages.at(size_t(index));
            if (page.ready && page.file.isEmpty())
                co_return std::make_unique<PageInfo>(page.bytes);
        }
        const qint64 maxBytes = ArchiveLimits::Current().MaxEntryBytes;
        Flag cancelled = request.CancellationFlag();
        Flag disposed = state->lifetime.DisposedFlag();
        auto work = [store, index, maxBytes, cancelled, disposed] {
            SolidStore::Page page = store->Wait(size_t(index), cancelled, disposed);
            return page.file.isEmpty() ? page.bytes : ParserSupport::ReadFile(page.file, maxBytes);
        };
        QByteArray bytes = co_await ThreadHelper::RunOnPool(std::move(work));
        state->lifetime.ThrowIfCancelled(&request);
        co_return std::make_unique<PageInfo>(bytes);
    }
    const QString path = state->archive;
    const QString name = state->pages.at(index);
    const int ordinal = state->ordinals.at(index);
    const int formatCode = state->formatCode;
    const bool fallback = state->useFallbackLibrary;
    const qint64 maxBytes = ArchiveLimits::Current().MaxEntryBytes;
    Flag cancelled = request.CancellationFlag();
    Flag disposed = state->lifetime.DisposedFlag();
    auto work = [=] {
        if (fallback)
            return ReadZipPage(path, ordinal, name, maxBytes);
        return ReadArchivePage(path, formatCode, ordinal, name, maxBytes, cancelled, disposed);
    };
    QByteArray bytes = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled(&request);
    co_return std::make_unique<PageInfo>(bytes);
}

QCoro::Task<PageInfoPtr> GetThumbnailAsync(std::shared_ptr<CbzParser::State> state, QString path)
{
    state->lifetime.ThrowIfDisposed("GetThumbnail");
    state->archive = path;
    const ArchiveLimits limits = ArchiveLimits::Current();
    Flag disposed = state->lifetime.DisposedFlag();
    auto work = [path, limits, disposed]() -> std::optional<QByteArray> {
        QByteArray bytes;
        if (!ReadThumbnail(path, limits, disposed, bytes))
            return std::nullopt;
        return bytes;
    };
    std::optional<QByteArray> bytes = co_await ThreadHelper::RunOnPool(std::move(work));
    state->lifetime.ThrowIfCancelled();
    if (!bytes)
        co_return PageInfoPtr();
    co_return std::make_unique<PageInfo>(*bytes);
}

} // namespace

CbzParser::CbzParser() : _state(std::make_shared<State>()) {}

CbzParser::~CbzParser()
{
    Dispose();
}

QCoro::Task<void> CbzParser::Open(QString path)
{
    return OpenAsync(_state, std::move(path));
}

int CbzParser::GetPageCount() const
{
    return int(_state->pages.size());
}

QCoro::Task<PageInfoPtr> CbzParser::GetPage(PageRequest pageRequest)
{
    return GetPageAsync(_state, std::move(pageRequest));
}

QCoro::Task<PageInfoPtr> CbzParser::GetThumbnail(QString path)
{
    return GetThumbnailAsync(_state, std::move(path));
}

IBookParser::ThumbnailReader CbzParser::BlockingThumbnailReader(const QString& path)
{
    _state->lifetime.ThrowIfDisposed("GetThumbnail");
    _state->archive = path;
    const ArchiveLimits limits = ArchiveLimits::Current();
    Flag disposed = _state->lifetime.DisposedFlag();
    return [path, limits, disposed](QByteArray& into) { return ReadThumbnail(path, limits, disposed, into); };
}

void CbzParser::Dispose()
{
    _state->lifetime.MarkDisposed();
    _state->archive.clear();
    _state->pages.clear();
    _state->ordinals.clear();
    // Frees the solid pages and removes their folder in the cache, unless a running request
    // still reads one of them (it holds the store until it is done).
    _state->solid.reset();
}

bool CbzParser::IsSolidArchive() const
{
    return _state->isSolidArchive;
}

bool CbzParser::UsesFallbackLibrary() const
{
    return _state->useFallbackLibrary;
}

QStringList CbzParser::PageNames() const
{
    return _state->pages;
}

} // namespace Quillbeck::Vellix::Model::Parsers
