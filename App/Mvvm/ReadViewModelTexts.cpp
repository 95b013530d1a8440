/*
 * Turns page numbers and modes into the texts the reader sees, and delays page turns made with the
 * slider. SetCurrentPageSlider only collects values in _currentPageChanges;
 * CurrentPageSliderUpdateTick turns the page once they have settled. Page indexes count from 0
 * inside and from 1 in the texts.
 */
#include "Mvvm/ReadViewModel.h"

// The slider and the texts that name the pages and the modes.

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

// The switch has no default branch; a value outside the enumeration gives an empty label.
QString ReadViewModel::PageModeLabel() const
{
    switch (_pageMode) {
    case PageMode::OnePage: return Strings::Get("Read_PageModeOnePage");
    case PageMode::TwoPages: return Strings::Get("Read_PageModeTwoPages");
    case PageMode::TwoPagesWithCover: return Strings::Get("Read_PageModeTwoPagesCover");
    }
    return {};
}

QString ReadViewModel::FitModeLabel() const
{
    switch (_fitMode) {
    case FitMode::FitWidth: return Strings::Get("Read_FitModeWidth");
    case FitMode::FitHeight: return Strings::Get("Read_FitModeHeight");
    case FitMode::FitBoth: return Strings::Get("Read_FitModeBoth");
    }
    return {};
}

QString ReadViewModel::PageModeImageUrl()
{
    return Model::ToString(_pageMode);
}

QString ReadViewModel::FitModeImageUrl()
{
    return Model::ToString(_fitMode);
}

QString ReadViewModel::MangaImageUrl() const
{
    return IsManga() ? QStringLiteral("ms-appx:///Assets/btn_read_mode_manga_on.png")
                     : QStringLiteral("ms-appx:///Assets/btn_read_mode_manga_off.png");
}

// Does not turn the page, as loading pages for every step of a drag would be wasted work. Each
// step restarts the settling time.
void ReadViewModel::SetCurrentPageSlider(int value)
{
    _currentPageSliderTooltip = value;
    OnPropertyChanged(QStringLiteral("CurrentPageSliderTooltip"));
    _currentPageChanges.append(value);
    _lastPageChange = QDateTime::currentDateTime();
    OnPropertyChanged(QStringLiteral("TempCurrentPageFormatString"));
}

// Has to be called repeatedly for the slider to take effect. If 5, 9 and 14 were collected,
// nothing happens until SliderSettleMs has passed since the 14; then only 14 is opened.
void ReadViewModel::CurrentPageSliderUpdateTick()
{
    if (_currentPageChanges.isEmpty())
        return;
    if (_lastPageChange.msecsTo(QDateTime::currentDateTime()) <= SliderSettleMs)
        return;
    const int last = _currentPageChanges.last();
    // Emptied before the page is set, so texts read during the change already show the real page
    // and not a pending one.
    _currentPageChanges.clear();
    SetCurrentPage(last);
    // A jump says nothing about the reading direction, and -1 makes Direction answer forward.
    _prevPage = -1;
    OnPropertyChanged(QStringLiteral("TempCurrentPageFormatString"));
}

// Gives "5-6" for a screen with two pages and "5" for one with a single page. The screens are
// asked first; the arithmetic below serves while they are being rebuilt or no page is set.
QString ReadViewModel::DisplayCurrentPage() const
{
    // The pages the screen shows, wherever a re-pairing put them.
    if (!_ignorePageIndexChange && _currentPage >= 0) {
        const std::vector<int> pages = ScreenPages(_currentPage);
        if (pages.size() == 2)
            return QStringLiteral("%1-%2").arg(pages.front() + 1).arg(pages.back() + 1);
        if (pages.size() == 1)
            return QString::number(pages.front() + 1);
    }
    const int c = _currentPage;
    const int n = c + 1;
    const int total = _pageCount;
    // In plain pairs the odd number comes first: in a book of 20 pages, indexes 4 and 5 both give
    // "5-6". With a cover the even number does: indexes 1 and 2 both give "2-3", while the cover
    // stays "1".
    if (_pageMode == PageMode::TwoPages && c < total - 1)
        return n % 2 == 1 ? QStringLiteral("%1-%2").arg(n).arg(n + 1) : QStringLiteral("%1-%2").arg(n - 1).arg(n);
    if (_pageMode == PageMode::TwoPagesWithCover && c >= 1 && c < total - 1)
        return n % 2 == 0 ? QStringLiteral("%1-%2").arg(n).arg(n + 1) : QStringLiteral("%1-%2").arg(n - 1).arg(n);
    return QString::number(n);
}

// The hyphen that DisplayCurrentPage puts between two numbers selects the two-page text, so that
// separator and this test must change together.
QString ReadViewModel::PageNumberFormat(const QString& display, int) const
{
    const char* key = DisplayCurrentPage().contains(QLatin1Char('-')) ? "Read_TwoPageNumberFormat"
                                                                       : "Read_OnePageNumberFormat";
    return Strings::Format(Strings::Get(key), {display, QString::number(_pageCount)});
}

QString ReadViewModel::CurrentPageFormatString() const
{
    return PageNumberFormat(DisplayCurrentPage(), 0);
}

// During a drag this names the page under the slider, not yet the one on the screen.
QString ReadViewModel::TempCurrentPageFormatString() const
{
    if (_currentPageChanges.isEmpty())
        return CurrentPageFormatString();
    return PageNumberFormat(QString::number(_currentPageChanges.last() + 1), 0);
}

} // namespace Quillbeck::Vellix::App::Mvvm
