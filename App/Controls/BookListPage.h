#pragma once
#include "Controls/BasePage.h"
#include "Controls/CommandBarLayout.h"
#include "Mvvm/LibraryContext.h"
#include "Mvvm/LibraryItemViewModel.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Quillbeck::Vellix::App::Controls {

// What the shelf page and the search page share: a grid of library tiles with a selection
// mode, the context menu of a tile, and a command bar whose commands act on the selection.
// The grid's view reports taps, right taps and long presses; the selection lives here, in
// selection order, and each tile's view model knows whether it is selected.
class BookListPage : public BasePage
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base of the library pages")
    Q_PROPERTY(bool IsSelectionMode READ IsSelectionMode NOTIFY SelectionModeChanged)
    Q_PROPERTY(int SelectedCount READ SelectedCount NOTIFY SelectionChanged)
    // Changes with every change of the selection; delegates re-ask IsItemSelected.
    Q_PROPERTY(int SelectionRevision READ SelectionRevision NOTIFY SelectionChanged)
    Q_PROPERTY(QStringList PrimaryCommands READ PrimaryCommands NOTIFY CommandBarChanged)
    Q_PROPERTY(QStringList SecondaryCommands READ SecondaryCommands NOTIFY CommandBarChanged)
    // Every command in the layout's order: the bar draws one slot each and shows the slots
    // of the shown primary commands, so no slot is made or destroyed while the bar lays out.
    Q_PROPERTY(QStringList AllCommands READ AllCommands CONSTANT)
    Q_PROPERTY(QVariantMap CommandStates READ CommandStates NOTIFY CommandBarChanged)
    Q_PROPERTY(bool ActionsBarCompact READ ActionsBarCompact NOTIFY CommandBarChanged)
    Q_PROPERTY(int CurrentLayout READ CurrentLayout NOTIFY CommandBarChanged)
    Q_PROPERTY(QString SmartViewCurrentName READ SmartViewCurrentName NOTIFY SmartViewChanged)
    Q_PROPERTY(QVariantList SmartViewChoices READ SmartViewChoices CONSTANT)
    Q_PROPERTY(QVariantList ContextMenuCommands READ ContextMenuCommands NOTIFY ContextMenuChanged)
public:
    // The window width from which the command bar stays open in its compact form.
    static constexpr double DesktopMinWidth = 720;

    BookListPage(QStringList primary, QStringList secondary, QQuickItem* parent = nullptr);
    ~BookListPage() override;

    // The grid's gestures. A tap in selection mode toggles the tile; a long press (or
    // Ctrl+click) toggles it and enters selection mode; Shift+click extends the selection
    // from the last selected tile; a right tap opens the context menu.
    Q_INVOKABLE void ItemTapped(Quillbeck::Vellix::App::Mvvm::LibraryItemViewModel* vm);
    Q_INVOKABLE void LeftTapToSelect(Quillbeck::Vellix::App::Mvvm::LibraryItemViewModel* vm);
    Q_INVOKABLE void ExtendSelectionTo(Quillbeck::Vellix::App::Mvvm::LibraryItemViewModel* vm);
    Q_INVOKABLE void RightClick(Quillbeck::Vellix::App::Mvvm::LibraryItemViewModel* vm, double x, double y);
    // Space on the current tile; Escape leaves selection mode (true when it did).
    Q_INVOKABLE bool LeaveSelectionMode();

    // The command bar, the context menu and the smart-view menu.
    Q_INVOKABLE void CommandClicked(const QString& element);
    Q_INVOKABLE void ContextCommandChosen(const QString& key);
    Q_INVOKABLE void SmartViewChosen(int viewType);
    Q_INVOKABLE void Page_SizeChanged(double width);

    void SwitchSelectionMode(bool selectionMode);
    void SwitchSelectionMode_Click(bool checked);
    QList<Mvvm::LibraryItemViewModel*> GetSelectedItems() const;
    QList<Mvvm::LibraryItemViewModel*> AllTiles() const { return AllItems(); }
    Q_INVOKABLE bool IsItemSelected(Quillbeck::Vellix::App::Mvvm::LibraryItemViewModel* vm) const;
    void SetItemSelected(Mvvm::LibraryItemViewModel* vm, bool selected);
    // One change of the selection for all of them: one notification, one command-bar update.
    void SetItemsSelected(const QList<Mvvm::LibraryItemViewModel*>& items, bool selected);
    void SelectAll() { SetItemsSelected(AllItems(), true); }
    void ClearSelection();
    void ItemsGridView_SelectionChanged();

    void OnNavigatedTo(const NavigationEventArgs& e) override;
    void OnNavigatedFrom(const NavigationEventArgs& e) override;

    virtual void UpdateCommandBar() = 0;
    virtual void UpdateCommandBarWidth(double width) = 0;
    void SetActionsbarClosedDisplayMode();

    bool IsSelectionMode() const { return _isSelectionMode; }
    int SelectedCount() const { return int(GetSelectedItems().size()); }
    int SelectionRevision() const { return _selectionRevision; }
    QStringList PrimaryCommands() const { return _bar.Primary(); }
    QStringList SecondaryCommands() const { return _bar.Secondary(); }
    QStringList AllCommands() const { return _allCommands; }
    QVariantMap CommandStates() const;
    bool ActionsBarCompact() const { return _actionsBarCompact; }
    int CurrentLayout() const { return int(_bar.CurrentLayout); }
    QString SmartViewCurrentName() const { return _smartViewCurrentName; }
    QVariantList SmartViewChoices() const;
    QVariantList ContextMenuCommands() const { return _contextMenu; }
    const CommandBarLayout& Bar() const { return _bar; }

    // Every command's end (tests wait for it).
    int CommandsRun() const { return _commandsRun; }

Q_SIGNALS:
    void SelectionModeChanged();
    void SelectionChanged();
    void CommandBarChanged();
    void SmartViewChanged();
    void ContextMenuChanged();
    // The view opens the context menu at that point of the page.
    void ContextMenuRequested(double x, double y);
    void CommandFinished(const QString& element);

protected:
    // The tiles in grid order (for select all and Shift+click).
    virtual QList<Mvvm::LibraryItemViewModel*> AllItems() const = 0;
    // What a tap outside selection mode does.
    virtual void ItemClick(Mvvm::LibraryItemViewModel* vm) = 0;
    virtual QCoro::Task<void> RunCommand(QString element) = 0;
    virtual QCoro::Task<void> RunContextCommand(QString key) = 0;
    virtual void SelectSmartView(int viewType) = 0;
    // Which context menu entries apply; the base builds the shared ones.
    virtual void BuildContextMenu();
    void AddContextCommand(const QString& key);
    void AddContextSeparator();

    // Marks the tiles selected now, each in its own guard: a failing tile shows the error
    // dialog and the next one is still marked.
    QCoro::Task<void> MarkAsRead(bool read);
    // Keep on the device (downloads the remote books) or online only.
    QCoro::Task<void> SetOffline();
    QCoro::Task<void> SetOnline();
    // A remote book: starts its download, or asks whether to cancel the running one.
    QCoro::Task<void> StartOrCancelDownload(QPointer<Mvvm::LibraryItemViewModel> vm);
    void SetSmartViewCurrentName(const QString& name);
    void NotifyCommandBar() { Q_EMIT CommandBarChanged(); }
    void Guarded(QCoro::Task<void> task, const QString& element);

    Mvvm::LibraryContextPtr _context;
    QStringList _allCommands;
    CommandBarLayout _bar;
    bool _isSelectionMode = false;
    bool _actionsBarCompact = true;
    double _width = 0;

private:
    void SelectedTileDestroyed(QObject* tile);
    void NotifySelectionChanged();

    QList<QPointer<Mvvm::LibraryItemViewModel>> _selected;
    // Membership without a walk of the list (select all of thousands).
    QSet<const QObject*> _selectedSet;
    bool _prunePending = false;
    // Back (Escape, the mouse's back button) leaves selection mode first.
    QPointer<QObject> _backRequests;
    unsigned long long _backToken = 0;
    QString _smartViewCurrentName;
    QVariantList _contextMenu;
    int _commandsRun = 0;
    int _selectionRevision = 0;
};

} // namespace Quillbeck::Vellix::App::Controls
