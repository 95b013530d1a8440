/*
 * Presents one shelf as tiles with a title and a background picture. Load fills the tiles and
 * records the shelf in the settings; Reload empties the list, finds the shelf afresh and goes back
 * through Load; Update swaps in a given shelf without writing the settings. They share _shelf,
 * which the title and the background are also worked out from.
 */
#include "Mvvm/ShelfViewModel.h"

#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Library.h"
#include "Model/Settings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShelfVm, "vellix.shelf")

namespace Quillbeck::Vellix::App::Mvvm {

using Framework::Utils::ThreadHelper;

ShelfViewModel::ShelfViewModel(LibraryContextPtr context, QObject* parent) : BookListViewModel(std::move(context), parent)
{
}

QString ShelfViewModel::Name() const
{
    if (!_shelf)
        return {};
    // The root shelf shows a text from the string table instead of its stored name. It is matched
    // by Id, since the objects may have been replaced.
    const auto& root = _context->Library().Shelf;
    if (root && _shelf->Id == root->Id)
        return Common::Strings::Get("Library_LibraryViewName");
    return _shelf->Name;
}

void ShelfViewModel::Load(Model::ShelfPtr shelf, bool alsoLoadBackgroundImage)
{
    if (!shelf)
        return;
    _shelf = shelf;
    LoadShelf(shelf, true);
    OnPropertyChanged(QStringLiteral("Name"));
    auto& settings = _context->Settings();
    settings.Context = Model::AppContext::Shelf;
    settings.ShelfId = shelf->Id;
    ThreadHelper::FireAndForget(settings.Save(), "settings after opening a shelf");
    if (alsoLoadBackgroundImage) {
        ClearBackgroundImage();
        ThreadHelper::FireAndForget(
            GetBackgroundImageAfter(this, _context->ShelfBackgroundDelayMs, _backgroundGeneration), "shelf background");
    }
}

void ShelfViewModel::Reload()
{
    // Done before the lookup, so the list stays empty when there is no shelf or it is not found
    // again.
    BookListViewModel::ClearItemsList();
    if (!_shelf)
        return;
    const auto& library = _context->Library();
    Model::ShelfPtr current;
    if (_shelf->IsCurrentlyReadingShelf) {
        // The books being read are no shelf of the tree (its path would be the root's): the
        // same virtual shelf, with the books being read now.
        current = std::make_shared<Model::Shelf>();
        current->Id = _shelf->Id;
        current->Name = _shelf->Name;
        current->IsCurrentlyReadingShelf = true;
        current->Books = library.GetLastReadBooks();
    } else {
        // A failed lookup leaves `current` null. Load then returns at its first check, and both
        // _shelf and the saved context keep their old values.
        try {
            current = library.GetShelf(library.GetShelfPath(_shelf));
        } catch (const std::exception& error) {
            qCDebug(lcShelfVm) << "The shelf is no longer in the library:" << error.what();
        }
    }
    Load(current, false);
}

void ShelfViewModel::Update(Model::ShelfPtr shelf)
{
    if (!shelf)
        return;
    // Must be worked out before _shelf is overwritten, or the comparison would be between the new
    // shelf and itself.
    const bool renamed = !_shelf || _shelf->Name != shelf->Name || _shelf->Id != shelf->Id;
    _shelf = shelf;
    UpdateShelf(std::move(shelf));
    if (renamed)
        OnPropertyChanged(QStringLiteral("Name"));
}

QCoro::Task<void> ShelfViewModel::ReloadBackgroundImage()
{
    co_await GetBackgroundImage();
}

QCoro::Task<void> ShelfViewModel::GetBackgroundImage()
{
    if (_isDisposed || !_shelf)
        co_return;
    const auto& root = _context->Library().Shelf;
    Model::BookPtr book = _shelf->GetBackgroundBook(true, root);
    // The chosen book must be one that may decorate a page (not hidden, on the device, in
    // the kids corner when it runs); otherwise the shelf's first one that may.
    if (!book || !IsEligibleForBackground(*book)) {
        const auto* self = this;
        book = _shelf->GetFirstBookThatMatches([self](const Model::Book& b) { return self->IsEligibleForBackground(b); });
    }
    co_await ShowFirstPageOf(book);
}

void ShelfViewModel::OnDispose()
{
    // Set first, so that a later GetBackgroundImage returns at its opening check.
    _isDisposed = true;
    UnsubscribeFromLibraryEvents();
    BookListViewModel::ClearItemsList();
    BackgroundViewModel::OnDispose();
}

} // namespace Quillbeck::Vellix::App::Mvvm
