/*
 * Reads, merges and rewrites the text file of reading statuses that devices share. Push drives the
 * chain: ReadRecords parses the file, Merge lays the queue over it so that one status per book is
 * left, BuildText turns the newest ones into text within the byte limit, and Replace writes the
 * result. The functions keep no state between calls, and since reading comes first, a read that
 * throws ends the push before the file is replaced.
 */
#include "Model/Storage/Sync/RoamingStatusFile.h"

#include "Framework/Utils/AtomicFile.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace Quillbeck::Vellix::Model::Storage::Sync {

using Framework::Utils::FileErrors;
using Framework::Utils::IOException;

namespace {

using BookKey = QPair<QString, int32_t>;

BookKey KeyOf(const BookSyncItem& item)
{
    return {item.Name, item.Size};
}

// Whole lines of the first MaxReadBytes: a bigger file is no file of ours, but what it
// holds up to there is still read.
QByteArray ReadBytes(QFile& file)
{
    QByteArray bytes = file.read(BookSyncItem::MaxReadBytes);
    if (file.error() != QFileDevice::NoError)
        FileErrors::Throw(file, QStringLiteral("cannot read the roaming statuses"));
    // More data than the read limit: the last line may be cut, even inside a UTF-8 character, so
    // everything after the last line break goes. Without a line break nothing is left.
    if (!file.atEnd()) {
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
        bytes.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
    }
    return bytes;
}

} // namespace

QList<BookSyncItem> RoamingStatusFile::ReadRecords(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        // Exclusive: a file that another device's sync client puts there meanwhile stays.
        QFile created(path);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            created.close();
            return {};
        }
        // The exclusive open failed. If the file exists by now, it appeared after the check above
        // and is read below; if not, creating it really failed.
        if (!QFileInfo::exists(path))
            FileErrors::Throw(created, QStringLiteral("cannot create the roaming statuses"));
    }
    if (!file.open(QIODevice::ReadOnly))
        FileErrors::Throw(file, QStringLiteral("cannot open the roaming statuses"));
    const QByteArray bytes = ReadBytes(file);
    const QString text = QString::fromUtf8(bytes);
    return BookSyncItem::ParseText(text);
}

QList<BookSyncItem> RoamingStatusFile::Merge(const QList<BookSyncItem>& roaming, const QList<BookSyncItem>& queued)
{
    QList<BookSyncItem> merged;
    merged.reserve(roaming.size() + queued.size());
    QHash<BookKey, qsizetype> seen;
    for (const BookSyncItem& item : roaming) {
        const BookKey key = KeyOf(item);
        const auto found = seen.constFind(key);
        if (found == seen.constEnd()) {
            seen.insert(key, merged.size());
            merged.append(item);
        } else if (item.SyncedAt >= merged[*found].SyncedAt) {
            // On equal times the later line wins. It takes over the earlier one's place, so the
            // positions held in seen stay valid.
            merged[*found] = item;
        }
    }
    // Between pushes a book is queued once, but the queue may come from elsewhere.
    QHash<BookKey, qsizetype> lastQueued;
    // insert overwrites, so each book ends up with its last index: a queue A, B, A gives A=2 and
    // B=1, and the loop below skips index 0.
    for (qsizetype i = 0; i < queued.size(); ++i)
        lastQueued.insert(KeyOf(queued[i]), i);
    for (qsizetype i = 0; i < queued.size(); ++i) {
        const BookKey key = KeyOf(queued[i]);
        if (lastQueued.value(key) != i)
            continue;
        const auto found = seen.constFind(key);
        if (found == seen.constEnd()) {
            seen.insert(key, merged.size());
            merged.append(queued[i]);
        } else if (merged[*found].SyncedAt <= queued[i].SyncedAt) {
            // Another device's later status (often already applied here) stays.
            merged[*found] = queued[i];
        }
    }
    return merged;
}

QByteArray RoamingStatusFile::BuildText(const QList<BookSyncItem>& items, qint64 limitBytes, int* written)
{
    std::vector<qsizetype> order(static_cast<size_t>(items.size()));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so of statuses with equal times the one further back in the list counts as newer and
    // is kept first.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return items[a].SyncedAt < items[b].SyncedAt; });

    // Newest first into the budget, so that what falls out is the oldest.
    std::vector<QByteArray> kept;
    qint64 used = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const BookSyncItem& item = items[*it];
        if (!item.CanBeWritten())
            continue;
        QByteArray record = item.AsCsv().toUtf8();
        // The record's own line break is not counted here. With 40-byte records and a limit of 82,
        // the second still fits (42 + 40 = 82) and the text becomes 84 bytes long. Stopping at the
        // first record that does not fit keeps an older, shorter one from outliving a newer one.
        if (used + record.size() > limitBytes)
            break;
        used += record.size() + 2;
        kept.push_back(std::move(record));
    }
    QByteArray text;
    text.reserve(used);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        text += *it;
        text += "\r\n";
    }
    if (written)
        *written = static_cast<int>(kept.size());
    return text;
}

int RoamingStatusFile::Push(const QString& path, const QList<BookSyncItem>& queued, qint64 limitBytes)
{
    const QList<BookSyncItem> roaming = ReadRecords(path);
    int written = 0;
    const QByteArray text = BuildText(Merge(roaming, queued), limitBytes, &written);
    Replace(path, text);
    return written;
}

void RoamingStatusFile::Clear(const QString& path)
{
    Replace(path, QByteArray());
}

void RoamingStatusFile::Replace(const QString& path, const QByteArray& bytes)
{
    Framework::Utils::AtomicFile::Write(path, bytes);
}

} // namespace Quillbeck::Vellix::Model::Storage::Sync
