/*
 * Turns page selections and commands into a new current page, and display mode choices into saved
 * settings. The page commands and the item-based setters all end in SetCurrentPage, which rejects
 * unusable numbers, notifies the bindings and starts the preload and the saving of the position.
 * Page numbers are zero-based and one item can hold two pages, so much of the code converts
 * between page numbers and item indexes. A mode change updates its field first, then the cached
 * pages, then the settings, and notifies last.
 */
#include "Mvvm/ReadViewModel.h"

// The current page, the page commands and the display modes.

#include "Common/ImageSourceHelper.h"
#include "Common/ReadingContext.h"
#include "Common/Strings.h"
#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Parsers/EPubParser.h"
#include "Model/Parsers/PdfParser.h"
#include "Model/Parsers/ReadCacheManager.h"
#include "Mvvm/PageViewModel.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcRead)

namespace Quillbeck::Vellix::App::Mvvm {

using Common::PagePipeline;
using Common::PageTarget;
using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::FitMode;
using Model::PageMode;
using Model::Parsers::ReadCacheManager;

PageMode ReadViewModel::PageMode() const
{
    // Answers from the settings, while navigation works with the _pageMode field;
    // ApplyNewDisplayMode brings the two together.
    return _services->GetSettings().PageMode;
}

FitMode ReadViewModel::FitMode() const
{
    return _services->GetSettings().FitMode;
}

void ReadViewModel::SetCurrentPage(int value)
{
    // The callers rely on this filter: the lookups return -1 when there is no neighbouring screen,
    // and such a move is dropped here without a notification.
    if (_ignorePageIndexChange || value < 0 || value > _pageCount - 1 || value == _currentPage)
        return;
    _prevPage = _currentPage;
    _currentPage = value;
    _currentPageSliderTooltip = value;
    for (const char* name : {"CurrentPage", "DisplayingItem", "DisplayCurrentPage", "CurrentPageFormatString",
                             "TempCurrentPageFormatString", "CurrentPageSlider", "CurrentPageSliderTooltip"})
        OnPropertyChanged(QString::fromLatin1(name));
    // Started after the fields and notifications, so the work sees the new current page.
    StartWork(DisplayPage(value), "showing a page");
}

QCoro::Task<void> ReadViewModel::DisplayPage(int pageNumber)
{
    if (_pageCount == 0 || IsDisposed())
        co_return;
    QPointer<ReadViewModel> self(this);
    auto services = _services;
    // The save uses these local copies, so it stays with the book that was open when the page was
    // shown.
    Model::BookPtr book = _book;
    RefreshPageNavigationUI();
    // Worked out before anything is awaited, while the page items still match pageNumber.
    const int saved = SavedPosition(pageNumber);
    // The window is loaded while the position is saved: the page must not wait for the disk.
    StartWork(PreloadImages(pageNumber, ++_preloadRun), "preloading pages");
    if (book) {
        try {
            auto saving = services->SetCurrentPage(book, saved);
            co_await std::move(saving);
        } catch (const std::exception& error) {
            qCWarning(lcRead) << "The reading position was not saved:" << error.what();
        }
    }
    // Refreshed a second time because the state behind the commands may have changed during the
    // save; self is null if the view model was destroyed meanwhile.
    if (self)
        RefreshPageNavigationUI();
}

std::vector<int> ReadViewModel::ScreenPages(int page) const
{
    std::vector<int> pages;
    if (const PageViewModel* item = _pageItems->At(GetOrderedPageIndex(page))) {
        for (const std::optional<int>& slot : {item->Image1Index, item->Image2Index})
            if (slot && *slot >= 0)
                pages.push_back(*slot);
    }
    // The slots need not be in page order, and SavedPosition takes the front as the lowest page
    // and the back as the highest.
    std::sort(pages.begin(), pages.end());
    return pages;
}

int ReadViewModel::SavedPosition(int page) const
{
    // The screen's first page; a screen that shows the last page completes the book.
    const std::vector<int> pages = ScreenPages(page);
    if (pages.empty())
        return page;
    // In a book of 10 pages, a screen with 4 and 5 saves 4, but one with 8 and 9 saves 9, so the
    // book counts as read to its end.
    return pages.back() == _pageCount - 1 ? _pageCount - 1 : pages.front();
}

int ReadViewModel::GetCurrentPageFromOrderedIndex(int orderedIndex) const
{
    const PageViewModel* item = _pageItems->At(orderedIndex);
    if (!item)
        return -1;
    // A missing or negative slot holds no page. With -1 in the first slot and 0 in the second the
    // result is 0; with neither usable it is -1.
    if (item->Image1Index && *item->Image1Index >= 0)
        return *item->Image1Index;
    if (item->Image2Index && *item->Image2Index >= 0)
        return *item->Image2Index;
    return -1;
}

int ReadViewModel::GetNextPageItemIndex(int page) const
{
    const int k = GetOrderedPageIndex(page);
    // Despite the name, the result is a page number. The test on k matters: for an unknown page k
    // is -1, and k + 1 would wrongly select the first item.
    return k < 0 ? -1 : GetCurrentPageFromOrderedIndex(k + 1);
}

int ReadViewModel::GetPrevPageItemIndex(int page) const
{
    const int k = GetOrderedPageIndex(page);
    return k < 0 ? -1 : GetCurrentPageFromOrderedIndex(k - 1);
}

PageViewModel* ReadViewModel::DisplayingItem() const
{
    if (_ignorePageIndexChange || _currentPage == -1 || _pageCount == 0 || _pageItems->Count() == 0)
        return nullptr;
    // In a two-page mode both pages of a screen lead to the same item, so a move between them
    // leaves the displayed item unchanged.
    return _pageItems->At(GetOrderedPageIndex(_currentPage));
}

void ReadViewModel::SetDisplayingItem(PageViewModel* item)
{
    if (_ignorePageIndexChange || !item)
        return;
    const int index = _pageItems->IndexOf(item);
    if (index < 0)
        return;
    SetDisplayingIndex(index);
}

int ReadViewModel::DisplayingIndex() const
{
    PageViewModel* item = DisplayingItem();
    return item ? _pageItems->IndexOf(item) : -1;
}

void ReadViewModel::SetDisplayingIndex(int index)
{
    if (_ignorePageIndexChange || !_pageItems->At(index))
        return;
    // Selecting the screen already shown must not move the page: with page 5 current on a screen
    // of 4 and 5, going on would set it back to 4.
    if (index == DisplayingIndex())
        return;
    const int page = GetCurrentPageFromOrderedIndex(index);
    if (page != -1 && page != _currentPage)
        SetCurrentPage(page);
}

void ReadViewModel::RefreshPageNavigationUI()
{
    // The getters create commands on first use, so this also works before any view has asked for
    // them.
    for (ICommand* command : {GoToPrevPage(), GoToNextPage(), GoToNextBook(), GoToPrevBook()})
        command->RaiseCanExecuteChanged();
    OnPropertyChanged(QStringLiteral("HasPrevBook"));
    OnPropertyChanged(QStringLiteral("HasNextBook"));
}

ICommand* ReadViewModel::GoToNextPage()
{
    // Created on the first request and returned again afterwards, so callers can keep the pointer
    // and RaiseCanExecuteChanged reaches the same object.
    if (!_goToNextPage) {
        _goToNextPage = new RelayCommand(
            [this] {
                const int c = _currentPage;
                const int n = _pageCount;
                if (_pageMode == PageMode::OnePage)
                    SetCurrentPage(c + 1);
                else if (c >= n - 3)
                    SetCurrentPage(n - 1);
                else if (_pageMode == PageMode::TwoPages || c > 0)
                    SetCurrentPage(GetNextPageItemIndex(c));
                else
                    SetCurrentPage(1);
            },
            [this] { return _currentPage < _pageCount - 1; }, this);
    }
    return _goToNextPage;
}

ICommand* ReadViewModel::GoToPrevPage()
{
    if (!_goToPrevPage) {
        _goToPrevPage = new RelayCommand(
            [this] {
                const int c = _currentPage;
                if (_pageMode == PageMode::OnePage)
                    SetCurrentPage(c - 1);
                else if (_pageMode == PageMode::TwoPagesWithCover && c == 1)
                    SetCurrentPage(0);
                else
                    SetCurrentPage(GetPrevPageItemIndex(c));
            },
            [this] {
                const int c = _currentPage;
                // In TwoPages, page 1 is treated as part of the first screen, so going back is
                // possible only from page 2 on. In the other modes page 1 can still go back to 0.
                return c > 0 && (_pageMode != PageMode::TwoPages || c > 1);
            },
            this);
    }
    return _goToPrevPage;
}

ICommand* ReadViewModel::GoToPrevBook()
{
    if (!_goToPrevBook)
        _goToPrevBook = new RelayCommand([] {}, [this] { return _prevBook != nullptr; }, this);
    return _goToPrevBook;
}

ICommand* ReadViewModel::GoToNextBook()
{
    if (!_goToNextBook)
        _goToNextBook = new RelayCommand([] {}, [this] { return _nextBook != nullptr; }, this);
    return _goToNextBook;
}

void ReadViewModel::SetPageModeTo(Model::PageMode mode)
{
    // Set before SetCachePagesCount, which reads it to size the window for a PDF. All decoded
    // pages and the read cache are then dropped.
    _pageMode = mode;
    SetCachePagesCount();
    ClearPreload(true);
    ApplyNewDisplayMode();
}

void ReadViewModel::SetFitModeTo(Model::FitMode mode)
{
    _fitMode = mode;
    // Unlike a page mode change, this keeps the decoded pages, and the cache is keyed again only
    // if the processing really differs.
    RekeyCacheIfTargetChanged();
    ApplyNewDisplayMode();
}

ICommand* ReadViewModel::SetPageModeOne()
{
    // The getter only hands out the command; the mode changes when it is executed. The other mode
    // commands below work the same way.
    if (!_setPageModeOne)
        _setPageModeOne = new RelayCommand([this] { SetPageModeTo(PageMode::OnePage); }, {}, this);
    return _setPageModeOne;
}

ICommand* ReadViewModel::SetPageModeTwo()
{
    if (!_setPageModeTwo)
        _setPageModeTwo = new RelayCommand([this] { SetPageModeTo(PageMode::TwoPages); }, {}, this);
    return _setPageModeTwo;
}

ICommand* ReadViewModel::SetPageModeTwoWithCover()
{
    if (!_setPageModeTwoWithCover)
        _setPageModeTwoWithCover = new RelayCommand([this] { SetPageModeTo(PageMode::TwoPagesWithCover); }, {}, this);
    return _setPageModeTwoWithCover;
}

ICommand* ReadViewModel::SetFitHeight()
{
    if (!_setFitHeight)
        _setFitHeight = new RelayCommand([this] { SetFitModeTo(FitMode::FitHeight); }, {}, this);
    return _setFitHeight;
}

ICommand* ReadViewModel::SetFitWidth()
{
    if (!_setFitWidth)
        _setFitWidth = new RelayCommand([this] { SetFitModeTo(FitMode::FitWidth); }, {}, this);
    return _setFitWidth;
}

ICommand* ReadViewModel::SetFitBoth()
{
    if (!_setFitBoth)
        _setFitBoth = new RelayCommand([this] { SetFitModeTo(FitMode::FitBoth); }, {}, this);
    return _setFitBoth;
}

void ReadViewModel::ApplyNewDisplayMode()
{
    // The settings must be written before the notifications, because the PageMode and FitMode
    // getters that bindings read again take their values from there.
    Model::Settings& settings = _services->GetSettings();
    settings.PageMode = _pageMode;
    settings.FitMode = _fitMode;
    // Nobody waits for the save; the settings in memory are already current, so the interface does
    // not depend on its result.
    ThreadHelper::FireAndForget(_services->SaveSettings(), "saving the display modes");
    for (const char* name :
         {"PageMode", "FitMode", "PageModeLabel", "PageModeImageUrl", "FitModeLabel", "FitModeImageUrl"})
        OnPropertyChanged(QString::fromLatin1(name));
}

void ReadViewModel::CyclePageMode()
{
    // One page leads to two, two to two with cover, and that back to one. Running the commands
    // gives the same cache clearing and saving as a direct choice.
    switch (PageMode()) {
    case PageMode::OnePage: SetPageModeTwo()->Execute(); break;
    case PageMode::TwoPages: SetPageModeTwoWithCover()->Execute(); break;
    case PageMode::TwoPagesWithCover: SetPageModeOne()->Execute(); break;
    }
}

void ReadViewModel::CycleFitMode()
{
    // The order is width, height, both, then width again.
    switch (FitMode()) {
    case FitMode::FitWidth: SetFitHeight()->Execute(); break;
    case FitMode::FitHeight: SetFitBoth()->Execute(); break;
    case FitMode::FitBoth: SetFitWidth()->Execute(); break;
    }
}

} // namespace Quillbeck::Vellix::App::Mvvm
