/*
 * Works out once, at construction, which commands suit the selected tiles; the kids corner's
 * limits are applied last, so they override the earlier answers.
 */
#include "Mvvm/CommandBarButtonsStatus.h"

#include "Common/Strings.h"
#include "Mvvm/BottomAppbarHelper.h"
#include "Mvvm/LibraryItemViewModel.h"

namespace Quillbeck::Vellix::App::Mvvm {

CommandBarButtonsStatus::CommandBarButtonsStatus(const QList<LibraryItemViewModel*>& selected,
                                                 const LibraryContext& context)
{
    const auto n = selected.size();
    MarkRead = MarkUnread = Favorite = n >= 1;
    // The count is tested because all_of is true for an empty list.
    FavoriteChecked = n >= 1 && std::all_of(selected.begin(), selected.end(), [](auto* item) { return item->IsFavorite(); });
    SetAsBackground = n == 1;
    if (n == 1) {
        const auto id = selected.constFirst()->Id();
        // Without an id there is no tile name to look up, so PinChecked and PinLabel keep their
        // defaults.
        Pin = id.has_value();
        if (Pin) {
            PinChecked = context.SecondaryTileExists(QStringLiteral("tile-") + id->toString(QUuid::WithoutBraces));
            PinLabel = Common::Strings::Get(PinChecked ? "Read_UnpinFromStart" : "Read_PinToStart");
        }
    }
    // Both can be true: a mixed selection offers Hide and Show together.
    Hide = std::any_of(selected.begin(), selected.end(), [](auto* item) { return !item->IsHidden(); });
    Show = std::any_of(selected.begin(), selected.end(), [](auto* item) { return item->IsHidden(); });
    BottomAppbarHelper::ShowOnlineOfflineButtons(&selected, Online, Offline);
    if (context.IsRunningInKidsCorner())
        SetAsBackground = Pin = Hide = Show = false;
}

} // namespace Quillbeck::Vellix::App::Mvvm
