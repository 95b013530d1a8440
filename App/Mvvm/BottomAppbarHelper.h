#pragma once
#include "Mvvm/CommandBarButtonsStatus.h"
#include "Model/Shelf.h"
#include "Mvvm/LibraryContext.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Quillbeck::Vellix::App::Mvvm {

class DownloadableBookViewModel;
class LibraryItemViewModel;

// The decisions and shared bulk actions of the selection command bars (shelf and search
// pages). The bulk marking guards each tile on its own: a failing tile shows the generic
// error dialog, the others are still marked, and the banner is always taken down.
class BottomAppbarHelper
{
public:
    using CommandBarButtonsStatus = Mvvm::CommandBarButtonsStatus;
    using Items = QList<LibraryItemViewModel*>;
    // Tiles held across an await: a page left, a new search or a refresh frees them.
    using GuardedItems = QList<QPointer<LibraryItemViewModel>>;
    static GuardedItems Guard(const Items& items);

    struct KidsCornerButtonState
    {
        bool Visible = false;
        QString Label;
        // "show" or "hide": what the button does to the selection.
        QString Tag;
    };

    static void ShowOnlineOfflineButtons(const Items* selectedItems, bool& showOnline, bool& showOffline);
    static KidsCornerButtonState KidsCornerButtonStatus(const Items& selectedItems, const LibraryContext& context);
    // Applies the state to a QML button: `visible`, `text`, and the `Tag` property.
    static void UpdateKidsCornerButtonStatus(QObject* kidsCornerButton, const Items& selectedItems,
                                             const LibraryContext& context);
    static void ShowReadUnreadButtons(QObject* readButton, QObject* unreadButton, const Items* selectedItems);

    // Asks before a running download is cancelled.
    static QCoro::Task<void> CancelDownload(DownloadableBookViewModel* item, LibraryContextPtr context);

    // Keeping books on the device (BottomAppbarHelperDownloads.cpp). The page matches its
    // other lists and clears its selection afterwards.
    // The tap on a remote tile not on the device: starts its download, or offers to cancel it.
    static QCoro::Task<void> StartOrCancelDownload(LibraryItemViewModel* item, LibraryContextPtr context);
    // Copies network books to the device and starts the downloads of remote ones; a shelf
    // stands for all its books and ends with the "download in progress" notice.
    static QCoro::Task<void> SetOffline(Items items, LibraryContextPtr context);
    static QCoro::Task<void> DowloadBook(LibraryItemViewModel* item);
    // After confirmation, gives the device's copies up (running downloads are cancelled).
    static QCoro::Task<void> SetOnline(Items items, LibraryContextPtr context);
    static QCoro::Task<void> SetItemOnline(LibraryItemViewModel* item);

    static QCoro::Task<void> MarkAsRead(Items items, bool read, LibraryContextPtr context);
    static QCoro::Task<void> MarkAsFavorite(Items items, bool favorite, LibraryContextPtr context);
    static QCoro::Task<void> MarkAsHidden(Items items, bool hidden, LibraryContextPtr context);
    static QCoro::Task<void> SetAvailableInKidsCorner(Items items, bool available, LibraryContextPtr context);
    // Makes the item the background of `shelf` (the library's own shelf of that id), or
    // clears the choice when `item` is none; the library file is saved.
    static QCoro::Task<void> SetAsBackground(Model::ShelfPtr shelf, LibraryItemViewModel* item, LibraryContextPtr context);

    // Runs `action` on every tile in order, each in its own guard; a tile freed meanwhile is
    // passed over. The failures end in one summary dialog, and a failed tile shows what its
    // record holds again.
    using TileAction = std::function<QCoro::Task<void>(LibraryItemViewModel*)>;
    static QCoro::Task<void> ForEachGuarded(Items items, TileAction action, LibraryContextPtr context,
                                            bool withNotifier = true);
    // The one dialog after a bulk command: nothing without failures.
    static QCoro::Task<void> ReportFailures(QStringList failures, int count, LibraryContextPtr context);
};

} // namespace Quillbeck::Vellix::App::Mvvm
