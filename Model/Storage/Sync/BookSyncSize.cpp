/*
 * Finds the number by which devices recognise the same book and keeps it on the book. Get answers
 * from the stored number when there is one; otherwise it takes a byte count from the disk or the
 * connector, folds it to 31 bits and saves the book.
 */
#include "Model/Storage/Sync/BookSyncSize.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/ConnectorFactory.h"

#include <QDir>
#include <QFileInfo>

namespace Quillbeck::Vellix::Model::Storage::Sync {

using Framework::Utils::ArgumentNullException;
using Framework::Utils::FileNotFoundException;
using Framework::Utils::ThreadHelper;

int64_t BookSyncSize::MeasureLocal(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return info.size();
    if (!info.isDir())
        throw FileNotFoundException("The book is not on the device: " + path.toStdString());
    // Sorted by name, so the choice does not depend on the order in which the file system lists
    // the files.
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (files.isEmpty())
        throw FileNotFoundException("The book's folder holds no file: " + path.toStdString());
    return files.first().size();
}

int32_t BookSyncSize::ToSyncSize(int64_t bytes)
{
    // Clears bit 31 and above: 3,000,000,000 bytes become 852,516,352, while sizes up to
    // 2,147,483,647 stay as they are.
    return static_cast<int32_t>(static_cast<uint64_t>(bytes) & 0x7FFFFFFFu);
}

QCoro::Task<int32_t> BookSyncSize::Get(BookPtr book)
{
    if (!book)
        throw ArgumentNullException("book can't be null");
    if (book->SyncSize)
        co_return *book->SyncSize;
    int64_t bytes = 0;
    if (book->FolderType == FolderType::Local) {
        // Copied here so that the pool job works on the path alone and does not touch the book.
        const QString path = book->FullPath;
        auto measure = ThreadHelper::RunOnPool(&BookSyncSize::MeasureLocal, path);
        bytes = co_await std::move(measure);
    } else {
        auto connector = ConnectorFactory::GetConnector(book->FolderType);
        auto ask = connector->GetSyncSize(book);
        bytes = co_await std::move(ask);
    }
    const int32_t size = ToSyncSize(bytes);
    book->SyncSize = size;
    auto save = book->Save();
    co_await std::move(save);
    co_return size;
}

} // namespace Quillbeck::Vellix::Model::Storage::Sync
