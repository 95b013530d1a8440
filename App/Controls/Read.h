#pragma once
#include "Controls/BasePage.h"
#include "Controls/IReadPage.h"
#include "Mvvm/ReadViewModel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace Quillbeck::Vellix::App::Controls {

// The reading page: one book full screen. It opens the book through its view model, turns
// the outcome into dialogs and navigation, and decides what keys, taps and the pointer do.
// Read.qml lays the flip view and the controls out and calls the handlers below.
class Read : public BasePage, public IReadPage
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ReadPageCode)
    Q_INTERFACES(Quillbeck::Vellix::App::Controls::IReadPage)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ReadViewModel* ViewModel READ ViewModel CONSTANT)
    Q_PROPERTY(bool ControlsAreVisible READ ControlsAreVisible NOTIFY ControlsVisibilityChanged)
    Q_PROPERTY(bool CursorHidden READ CursorHidden NOTIFY CursorHiddenChanged)
    Q_PROPERTY(bool IsReading READ IsReading NOTIFY IsReadingChanged)
    Q_PROPERTY(double ZoomRequest READ ZoomRequest NOTIFY zoomToggled)
    // The width of the main page's menu strip lying over the page's left edge.
    Q_PROPERTY(double MenuInset READ MenuInset NOTIFY MenuInsetChanged)
    // "Page n of N" or "Pages n-m of N", from the pages the current screen shows.
public:
    enum class ScrollAxis { X = 0, Y = 1 };
    static constexpr int ScrollviewerTreshold = 10;
    static constexpr int CursorHideMs = 2000;
    static constexpr int CursorCheckMs = 1000;

    explicit Read(QQuickItem* parent = nullptr);
    ~Read() override;

    Mvvm::ReadViewModel* ViewModel() const { return _readViewModel; }
    bool ControlsAreVisible() const { return _controlsVisible; }
    bool CursorHidden() const { return _cursorHidden; }
    bool IsReading() const { return _reading; }
    double ZoomRequest() const { return _zoomRequest; }
    double MenuInset() const;

    void OnNavigatedTo(const NavigationEventArgs& e) override;
    void OnNavigatedFrom(const NavigationEventArgs& e) override;

    // IReadPage
    void SetPreloadingStatus(bool enabled) override;
    QCoro::Task<void> OnAppResume() override;
    QCoro::Task<void> MemorizeScrollOffsets() override;
    // Once, when the first page is shown: the book's saved offsets.
    void RestoreScrollOffsets();

    // Input, called by the layout.
    Q_INVOKABLE bool HandleKeyboard(int key, int modifiers);
    Q_INVOKABLE void Container_Tapped(double posX, double width);
    Q_INVOKABLE void Container_DoubleTapped(double posX, double width);
    Q_INVOKABLE void Container_RightTapped();
    Q_INVOKABLE void Controls_Tapped();
    Q_INVOKABLE void OnPointerMoved();
    // A wheel turn without Control: scrolls within the page, then turns it.
    Q_INVOKABLE void OnWheel(double angleDeltaY);
    Q_INVOKABLE void GoForward();
    Q_INVOKABLE void GoBackward();
    Q_INVOKABLE void GoToNextPage();
    Q_INVOKABLE void GoToPrevPage();
    Q_INVOKABLE void Back_Click();
    Q_INVOKABLE void PreviousBook_Click();
    Q_INVOKABLE void NextBook_Click();
    Q_INVOKABLE void ToggleManga_Click();
    Q_INVOKABLE void ToggleFullScreen();
    Q_INVOKABLE void ShowControls(bool animate = true, bool force = false);
    Q_INVOKABLE void HideControls(bool animate = true);
    Q_INVOKABLE void SwitchControls();
    // The flip view never keeps the focus: the keys go to LoseFocusObject.
    Q_INVOKABLE void FlipView1_GotFocus();
    Q_INVOKABLE void Read_SizeChanged(double width, double height, double devicePixelRatio);
    // Where an item's scroller starts when its page is shown: 0 its beginning, 1 its end.
    Q_INVOKABLE int ScrollPositionFor(QObject* item) const;

    QCoro::Task<bool> ToggleManga(bool fromKey);
    QCoro::Task<void> OnNavTo(Model::BookPtr book);

    // The scroll step of GoForward/GoBackward: the remaining distance cut into equal steps of
    // at most 80 % of the visible size.
    static double DetermineNewDownOffset(double offset, double scrollable, double viewport);
    static double DetermineNewUpOffset(double offset, double viewport);

    // The tap bands' middle waits this long for a second tap.
    static inline int DoubleTapDelayMs = 300;

Q_SIGNALS:
    void ControlsVisibilityChanged();
    void CursorHiddenChanged();
    void IsReadingChanged();
    void zoomToggled();
    void MenuInsetChanged();
    // The layout puts the flip view on the current item again (after a turn from code).
    void repositionRequested();

protected:
    void componentComplete() override;

private:
    void EditBackStack(const Model::BookPtr& book);
    void LeaveForShelf(const Model::BookPtr& book);
    void ExecuteActionThatNeedsFlipViewRebind(const std::function<void()>& action);
    QQuickItem* GetScroller() const;
    QQuickItem* FlipView() const;
    QQuickItem* FindItem(const QString& name) const;
    // The gauge shows where the reader now is, then fades.
    void ShowProgress();
    void SmoothScrollTo(QQuickItem* scroller, double position, ScrollAxis axis);
    void ScrollToEdge(QQuickItem* scroller, bool end);
    void ToggleCursor(bool visible);
    void CursorTick();
    void Notify(const QString& text);
    void SetControlsVisible(bool visible);
    void ViewModelPropertyChanged(const QString& name);
    Frame* ContentFrame() const;

    Mvvm::ReadViewModel* _readViewModel;
    bool _loading = true;
    bool _reading = false;
    bool _left = false;
    bool _controlsVisible = false;
    bool _cursorHidden = false;
    bool _reloadOffered = false;
    QElapsedTimer _cursorLastMoved;
    QTimer _cursorMoveTimer;
    QTimer _middleTapTimer;
    QElapsedTimer _lastWheelStep;
    double _zoomRequest = 0;
    double _menuInset = 0;
    int _previousIndex = -1;
};

} // namespace Quillbeck::Vellix::App::Controls
