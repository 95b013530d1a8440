// Keeping books on the device: offline and online, and the tap on a remote tile.
#include "Mvvm/BottomAppbarHelper.h"

#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Mvvm/AsyncRelayCommand.h"
#include "Mvvm/LibraryItemViewModel.h"

#include <QLoggingCategory>
#include <QPointer>

namespace Quillbeck::Vellix::App::Mvvm {

Q_LOGGING_CATEGORY(lcKeepOnDevice, "vellix.appbar.offline")

using Common::Strings;
using Framework::Utils::ThreadHelper;

namespace {

// Runs `action` on a temporary tile of each book of the shelf, one after the other.
QCoro::Task<void> EachBookOf(Model::ShelfPtr shelf, std::function<QCoro::Task<void>(LibraryItemViewModel*)> action)
{
    // The shelf is a by-value parameter, so the coroutine keeps it alive for the whole walk. An
    // action that throws ends the walk, and ForEachGuarded records one failure for the shelf's
    // tile.
    for (const auto& book : shelf->GetAllBooks()) {
        std::unique_ptr<LibraryItemViewModel> tile(
            LibraryItemViewModel::CreateFromBook(book, nullptr, &Model::Library::Instance()));
        // The action gets a raw pointer, so it must have finished before the tile is disposed and
        // freed.
        co_await action(tile.get());
        tile->Dispose();
    }
}

} // namespace

QCoro::Task<void> BottomAppbarHelper::StartOrCancelDownload(LibraryItemViewModel* item, LibraryContextPtr context)
{
    QPointer<LibraryItemViewModel> tile(item);
    if (!tile || !tile->GetSourceObject().Book)
        co_return;
    // Held separately from the tile, so the book outlives the query even if the tile does not.
    auto book = tile->GetSourceObject().Book;
    const bool downloading = co_await book->IsDownloadingBook();
    if (!tile)
        co_return;
    if (!downloading) {
        // Not awaited: the tap is over without waiting for the download.
        ThreadHelper::FireAndForget(tile->StartDownload(), "starting a download");
        co_return;
    }
    co_await CancelDownload(tile, context);
}

// Works by the kind of book: a network book is copied and the copy awaited, a remote one has its
// download started. A book already on the device matches neither test and is left alone.
QCoro::Task<void> BottomAppbarHelper::DowloadBook(LibraryItemViewModel* item)
{
    QPointer<LibraryItemViewModel> tile(item);
    if (!tile)
        co_return;
    auto book = tile->GetSourceObject().Book;
    if (!book)
        co_return;
    if (book->IsOnLocalNetwork() && !book->IsCopiedLocally)
        co_await tile->CopyToLocal();
    // The copy above may have taken long enough for the tile to be freed.
    if (tile && book->IsRemote && !book->IsDownloaded) {
        const bool downloading = co_await book->IsDownloadingBook();
        // A download already running is not started a second time. The start is not awaited, so a
        // bulk run moves on to the next tile.
        if (!downloading && tile)
            ThreadHelper::FireAndForget(tile->StartDownload(), "starting a download");
    }
}

QCoro::Task<void> BottomAppbarHelper::SetOffline(Items items, LibraryContextPtr context)
{
    // This lambda is a coroutine that reads its captured context after an await. Captures live in
    // the function object, not in the coroutine frame; ForEachGuarded holds that object as its
    // parameter until the run ends.
    std::function<QCoro::Task<void>(LibraryItemViewModel*)> each = [context](LibraryItemViewModel* tile) -> QCoro::Task<void> {
        // A copy, so the shelf stays valid if the tile is freed during the walk.
        const auto source = tile->GetSourceObject();
        if (source.Book) {
            co_await DowloadBook(tile);
        } else if (source.Shelf) {
            std::function<QCoro::Task<void>(LibraryItemViewModel*)> one = [](LibraryItemViewModel* t) { return DowloadBook(t); };
            co_await EachBookOf(source.Shelf, one);
            context->ShowNotifier(Strings::Get("Download_DownloadInProgress"), 3000);
        }
    };
    // Without the banner ForEachGuarded does not call HideNotifier either, which would take down
    // the notice shown for a shelf.
    co_await ForEachGuarded(std::move(items), each, context, false);
}

QCoro::Task<void> BottomAppbarHelper::SetItemOnline(LibraryItemViewModel* item)
{
    QPointer<LibraryItemViewModel> tile(item);
    if (!tile)
        co_return;
    auto book = tile->GetSourceObject().Book;
    if (!book)
        co_return;
    // A running download is stopped first, so that the test for a local copy sees the state the
    // cancelling left behind.
    if (tile->CancelDownload()->CanExecute())
        co_await tile->CancelDownload()->ExecuteAsync({});
    // A network book has its copy flagged by IsCopiedLocally, a remote one by IsDownloaded; for
    // other books there is nothing to remove.
    const bool hasLocalCopy = (book->IsOnLocalNetwork() && book->IsCopiedLocally) || (book->IsRemote && book->IsDownloaded);
    if (tile && hasLocalCopy)
        co_await tile->RemoveLocalCopy();
}

QCoro::Task<void> BottomAppbarHelper::SetOnline(Items items, LibraryContextPtr context)
{
    // The confirmation is awaited: the tiles may be freed meanwhile.
    GuardedItems guarded = Guard(items);
    items.clear();
    QList<DialogChoice> commands;
    commands.append(DialogChoice{Strings::Get("Yes"), QStringLiteral("ok")});
    commands.append(DialogChoice{Strings::Get("No"), QStringLiteral("cancel")});
    auto dialog = context->ShowDialog(Strings::Get("Download_ConfirmRemoveLocalText"),
                                      Strings::Get("Download_ConfirmRemoveLocalTitle"), std::move(commands),
                                      QStringLiteral("cancel"));
    const QString choice = co_await std::move(dialog);
    if (choice != QLatin1String("ok"))
        co_return;
    std::function<QCoro::Task<void>(LibraryItemViewModel*)> each = [](LibraryItemViewModel* tile) -> QCoro::Task<void> {
        const auto source = tile->GetSourceObject();
        if (source.Book) {
            co_await SetItemOnline(tile);
        } else if (source.Shelf) {
            std::function<QCoro::Task<void>(LibraryItemViewModel*)> one = [](LibraryItemViewModel* t) { return SetItemOnline(t); };
            co_await EachBookOf(source.Shelf, one);
        }
    };
    // Only tiles still alive go back into the list, and no await lies between here and the new
    // guards. If two of five were freed during the question, the failure summary counts three.
    for (const auto& tile : guarded)
        if (tile)
            items.append(tile.data());
    co_await ForEachGuarded(std::move(items), each, context, false);
}

} // namespace Quillbeck::Vellix::App::Mvvm
