/*
 * Decides which selection commands are offered and runs the bulk marking of tiles. The button
 * state functions read the tiles and the context synchronously. The four marking commands wrap one
 * tile method in an action and hand it to ForEachGuarded, which runs the tiles one after the
 * other, gathers their failures and ends in ReportFailures. Tiles belong to their lists and can be
 * freed during an await, so a tile needed afterwards is held in a QPointer and tested again.
 */
#include "Mvvm/BottomAppbarHelper.h"

#include "Common/Strings.h"
#include "Model/Helpers/CustomPath.h"
#include "Model/Library.h"
#include "Mvvm/AsyncRelayCommand.h"
#include "Mvvm/LibraryItemViewModel.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAppbar, "vellix.appbar")

namespace Quillbeck::Vellix::App::Mvvm {

using Common::Strings;

// Both answers are reset first, so a null or empty selection offers neither button. One matching
// tile is enough for each: a selection with one book on the device and one that can be copied
// shows both.
void BottomAppbarHelper::ShowOnlineOfflineButtons(const Items* selectedItems, bool& showOnline, bool& showOffline)
{
    showOnline = false;
    showOffline = false;
    if (!selectedItems)
        return;
    for (auto* item : *selectedItems) {
        if (!item)
            continue;
        if (item->IsCopiedLocally())
            showOnline = true;
        // A network book counts only while its IsUnavailable text is empty. A tile without a book,
        // such as a shelf, counts as soon as it can be copied.
        if (item->CanBeCopiedLocally()) {
            const auto& book = item->SourceBook();
            // A cloud book is not a network book, whatever its address looks like: it can
            // always be downloaded while it is not on the device.
            if (book && !book->IsRemote && Model::Helpers::CustomPath::IsNetworkPath(book->FullPath))
                showOffline = showOffline || item->IsUnavailable().isEmpty();
            else
                showOffline = true;
        }
        // Both flags only ever go from false to true in the loop, so the remaining tiles cannot
        // change the answer.
        if (showOnline && showOffline)
            return;
    }
}

// In the kids corner or without a selection the default state is returned: not visible, no label,
// no tag. The empty test has to come first, as all_of is true for an empty list and would offer
// "hide".
BottomAppbarHelper::KidsCornerButtonState BottomAppbarHelper::KidsCornerButtonStatus(const Items& selectedItems,
                                                                                     const LibraryContext& context)
{
    KidsCornerButtonState state;
    if (context.IsRunningInKidsCorner() || selectedItems.isEmpty())
        return state;
    state.Visible = true;
    // Only a selection that is available throughout gets "hide". With two of three tiles available
    // the button says "show"; a null tile or one without a source object also leads to "show".
    const bool all = std::all_of(selectedItems.begin(), selectedItems.end(),
                                 [](auto* item) { return item && item->GetSourceObject() && item->IsAvailableInKidsCorner(); });
    QString label = Strings::Get(all ? "ItemsList_Appbar_HideInKidsCorner" : "ItemsList_Appbar_ShowInKidsCorner");
    label.replace(QStringLiteral("[[KIDSCORNER]]"), context.KidsCornerLabel());
    state.Label = label;
    state.Tag = all ? QStringLiteral("hide") : QStringLiteral("show");
    return state;
}

void BottomAppbarHelper::UpdateKidsCornerButtonStatus(QObject* kidsCornerButton, const Items& selectedItems,
                                                      const LibraryContext& context)
{
    if (!kidsCornerButton)
        return;
    const auto state = KidsCornerButtonStatus(selectedItems, context);
    kidsCornerButton->setProperty("visible", state.Visible);
    // A hidden button keeps its former text and Tag, since the state carries none then.
    if (!state.Visible)
        return;
    kidsCornerButton->setProperty("text", state.Label);
    kidsCornerButton->setProperty("Tag", state.Tag);
}

// A null list counts as an empty one, and either button may be null.
void BottomAppbarHelper::ShowReadUnreadButtons(QObject* readButton, QObject* unreadButton, const Items* selectedItems)
{
    const bool enabled = selectedItems && !selectedItems->isEmpty();
    for (QObject* button : {readButton, unreadButton})
        if (button)
            button->setProperty("enabled", enabled);
}

QCoro::Task<void> BottomAppbarHelper::CancelDownload(DownloadableBookViewModel* item, LibraryContextPtr context)
{
    // The question below can stay open while the row is freed, so the pointer is tested again
    // before the command runs.
    QPointer<DownloadableBookViewModel> row(item);
    if (!row || !row->CancelDownload()->CanExecute())
        co_return;
    QList<DialogChoice> commands;
    commands.append(DialogChoice{Strings::Get("Yes"), QStringLiteral("ok")});
    commands.append(DialogChoice{Strings::Get("No"), QStringLiteral("cancel")});
    auto dialog = context->ShowDialog(Strings::Get("Download_CancelDownloadText"),
                                      Strings::Get("Download_CancelDownloadTitle"), std::move(commands),
                                      QStringLiteral("cancel"));
    const QString choice = co_await std::move(dialog);
    // Any answer other than "ok" leaves the download running.
    if (choice == QLatin1String("ok") && row)
        co_await row->CancelDownload()->ExecuteAsync({});
}

// Null entries are kept as null guards, so the result is as long as the input and its size can
// serve as the total in the failure summary.
BottomAppbarHelper::GuardedItems BottomAppbarHelper::Guard(const Items& items)
{
    GuardedItems guarded;
    guarded.reserve(items.size());
    for (auto* item : items)
        guarded.append(QPointer<LibraryItemViewModel>(item));
    return guarded;
}

QCoro::Task<void> BottomAppbarHelper::ReportFailures(QStringList failures, int count, LibraryContextPtr context)
{
    if (failures.isEmpty())
        co_return;
    // One failure is shown in its own words. Three failures among ten tiles fill the summary text
    // with 3, 10 and the first failure's message.
    QString message = failures.size() == 1
        ? failures.constFirst()
        : Strings::Format(Strings::Get("ItemsList_SomeItemsFailed"),
                          {QString::number(failures.size()), QString::number(count), failures.constFirst()});
    // The marking is over by now, so a dialog that throws is logged and the command still ends
    // normally.
    try {
        co_await context->ShowGenericError(std::move(message));
    } catch (const std::exception& error) {
        qCWarning(lcAppbar) << "The error dialog failed:" << error.what();
    }
}

QCoro::Task<void> BottomAppbarHelper::ForEachGuarded(Items items, TileAction action, LibraryContextPtr context,
                                                     bool withNotifier)
{
    // Before the first await: the raw pointers may be freed by then.
    const GuardedItems tiles = Guard(items);
    // Emptied so that nothing below can reach a tile through an unguarded pointer.
    items.clear();
    if (withNotifier)
        context->ShowNotifier(Strings::Get("ItemsList_Appbar_Updating"), 0);
    QStringList failures;
    for (const auto& tile : tiles) {
        // Tested on each turn, because the await for an earlier tile may have freed this one.
        if (!tile)
            continue;
        // Stays null on success. It also carries the text out of the handlers, as C++ allows no
        // co_await inside a catch block.
        QString failure;
        try {
            co_await action(tile.data());
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        // Null is tested, not empty: an exception with an empty text still counts as a failure.
        if (failure.isNull())
            continue;
        // The action may have failed after the tile was freed, so the title is read only from a
        // living tile.
        qCWarning(lcAppbar) << "Changing" << (tile ? tile->Title() : QString()) << "failed:" << failure;
        failures << failure;
        if (tile && !tile->IsDisposed())
            tile->ShowRecordState();
    }
    if (withNotifier)
        context->HideNotifier();
    // The banner is down before this dialog opens. The total includes tiles that were passed over.
    co_await ReportFailures(std::move(failures), int(tiles.size()), context);
}

QCoro::Task<void> BottomAppbarHelper::MarkAsRead(Items items, bool read, LibraryContextPtr context)
{
    // The lambda is not a coroutine itself: it returns the tile's own task, so its capture is read
    // only during the call.
    TileAction action = [read](LibraryItemViewModel* tile) { return tile->MarkAsRead(read); };
    co_await ForEachGuarded(std::move(items), std::move(action), std::move(context));
}

QCoro::Task<void> BottomAppbarHelper::MarkAsFavorite(Items items, bool favorite, LibraryContextPtr context)
{
    TileAction action = [favorite](LibraryItemViewModel* tile) { return tile->MarkAsFavorite(favorite); };
    co_await ForEachGuarded(std::move(items), std::move(action), std::move(context));
}

QCoro::Task<void> BottomAppbarHelper::MarkAsHidden(Items items, bool hidden, LibraryContextPtr context)
{
    TileAction action = [hidden](LibraryItemViewModel* tile) { return tile->MarkAsHidden(hidden); };
    co_await ForEachGuarded(std::move(items), std::move(action), std::move(context));
}

QCoro::Task<void> BottomAppbarHelper::SetAvailableInKidsCorner(Items items, bool available, LibraryContextPtr context)
{
    TileAction action = [available](LibraryItemViewModel* tile) { return tile->MarkAsAvailableInKidsCorner(available); };
    co_await ForEachGuarded(std::move(items), std::move(action), std::move(context));
}

QCoro::Task<void> BottomAppbarHelper::SetAsBackground(Model::ShelfPtr shelf, LibraryItemViewModel* item,
                                                      LibraryContextPtr context)
{
    if (!shelf)
        co_return;
    auto& library = context->Library();
    // A filtered copy shares the id of the library's own shelf: the choice goes there.
    auto target = library.Shelf && library.Shelf->Id == shelf->Id ? library.Shelf : library.FindShelf(shelf->Id);
    // A shelf the library does not know takes the choice on the object that was passed in.
    if (!target)
        target = shelf;
    // The raw item pointer is read here, before the first await, and not used afterwards. No item,
    // or one without an id, gives the null id that clears the choice.
    const QUuid source = item && item->Id() ? *item->Id() : QUuid();
    context->ShowNotifier(Strings::Get("ItemsList_Appbar_Updating"), 0);
    QString failure;
    // SaveShelves takes no arguments, so the new id must be in the shelf before the call; the old
    // one is kept for putting back on failure.
    const QUuid previous = target->BackgroundSourceId;
    try {
        target->BackgroundSourceId = source;
        co_await library.SaveShelves();
    } catch (const std::exception& error) {
        // Unsaved, the choice would vanish at the next start: keep showing the stored one.
        target->BackgroundSourceId = previous;
        failure = QString::fromUtf8(error.what());
    }
    context->HideNotifier();
    if (!failure.isNull()) {
        qCWarning(lcAppbar) << "Saving the shelf's background failed:" << failure;
        co_await context->ShowGenericError(failure);
    }
}

} // namespace Quillbeck::Vellix::App::Mvvm
