/*
 * Pairs the screens again after a wide page has been decoded. PlacePage calls CheckSpread, which
 * copies the screens into plain rows, lets ReadSpreads change the copy, and has ApplyRows write it
 * back. Existing items are reused and filled from the images in _preloaded, so nothing is decoded
 * again.
 */
#include "Mvvm/ReadViewModel.h"

// Double-page spreads: a wide page gets a screen of its own, its neighbours are paired again.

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

namespace Quillbeck::Vellix::App::Mvvm {

using Common::PagePipeline;
using Common::PageTarget;
using Common::Strings;
using Framework::Utils::ThreadHelper;
using Model::FitMode;
using Model::PageMode;
using Model::Parsers::ReadCacheManager;

// An unknown previous page, -1, counts as reading forward; the slider sets it that way after a
// jump. None remains for a previous page equal to the current one.
ReadingDirection ReadViewModel::Direction() const
{
    if (_prevPage == -1 || _prevPage < _currentPage)
        return ReadingDirection::Forward;
    if (_prevPage > _currentPage)
        return ReadingDirection::Backward;
    return ReadingDirection::None;
}

std::vector<SpreadRow> ReadViewModel::Rows() const
{
    std::vector<SpreadRow> rows;
    for (PageViewModel* item : _pageItems->Items())
        rows.push_back({item->Image1Index, item->Image2Index, item->IsTwoPageSpread(), item->ContinuesOnNextPage()});
    return rows;
}

void ReadViewModel::CheckSpread(int pageNumber, const QImage&)
{
    if (IsDisposed() || _isPreloadingSuspended)
        return;
    std::vector<SpreadRow> rows = Rows();
    const std::vector<SpreadRow> before = rows;
    // When the pairing cannot be adapted, the changed copy is thrown away, the screens stay as
    // they are and a reload is asked for.
    if (!ReadSpreads::ApplySpread(rows, _pageCount, pageNumber, Direction())) {
        SetForceReloadComicBook(true);
        return;
    }
    // Writing back touches every screen, so it is skipped when the pairing came out the same.
    if (rows != before)
        ApplyRows(rows);
}

void ReadViewModel::ApplyRows(const std::vector<SpreadRow>& rows)
{
    // A page not decoded yet gets an empty address; PlacePage fills the slot when the image
    // arrives.
    const auto imageOf = [this](const std::optional<int>& page) -> std::pair<QUrl, QSize> {
        if (!page || *page < 0 || !_preloaded.contains(*page))
            return {};
        const HeldPage& decoded = _preloaded[*page];
        return {decoded.url, decoded.image.size()};
    };
    // Images that merely move to another screen should not fade in again. The shared switch is
    // restored after the loop.
    const bool fade = PageViewModel::FadeEnabled();
    PageViewModel::SetFadeEnabled(false);
    for (size_t r = 0; r < rows.size(); ++r) {
        PageViewModel* item = _pageItems->At(int(r));
        if (!item) {
            item = new PageViewModel(this, std::nullopt, std::nullopt);
            item->SetDimmerOpacity(_dimmerOpacity);
            _pageItems->Insert(int(r), item);
        }
        const SpreadRow& row = rows[r];
        item->Image1Index = row.First;
        item->Image2Index = row.Second;
        item->NotifyIndexesChanged();
        const auto [url1, size1] = imageOf(row.First);
        const auto [url2, size2] = imageOf(row.Second);
        item->SetImageSource1(url1, size1);
        item->SetImageSource2(url2, size2);
        item->SetIsTwoPageSpread(row.IsTwoPageSpread);
        item->SetContinuesOnNextPage(row.ContinuesOnNextPage);
    }
    PageViewModel::SetFadeEnabled(fade);
    // The first rows now match one to one, so whatever is left over stands at the end.
    while (_pageItems->Count() > int(rows.size()))
        _pageItems->RemoveAt(_pageItems->Count() - 1);

    // A re-pairing may change which pages the current screen shows, and so its label.
    for (const char* name : {"DisplayingItem", "DisplayCurrentPage", "CurrentPageFormatString", "TempCurrentPageFormatString"})
        OnPropertyChanged(QString::fromLatin1(name));
    RefreshPageNavigationUI();
}

} // namespace Quillbeck::Vellix::App::Mvvm
