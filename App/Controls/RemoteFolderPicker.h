#pragma once
#include "Framework/Utils/Event.h"
#include "Model/Storage/BaseFolder.h"
#include "Mvvm/RemoteFolderPickerViewModel.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QQuickItem;
class QQuickWindow;
class QWindow;

namespace Quillbeck::Vellix::App::Controls {

class MainPage;
struct BackClickEventArgs;

// The remote folder picker of one cloud drive, shown as a layer over the window's content.
// One picker serves one ShowAsync. Main thread.
class RemoteFolderPicker : public QObject
{
    Q_OBJECT
public:
    using AddFolder = Mvvm::RemoteFolderPickerViewModel::AddFolder;

    // `addFolder` receives the accepted folder (the content page's AddRemoteFolder).
    RemoteFolderPicker(int folderType, AddFolder addFolder, QObject* parent = nullptr);
    ~RemoteFolderPicker() override;

    Mvvm::RemoteFolderPickerViewModel* ViewModel() const { return _viewModel; }
    // Shows the picker over `window`, lists the drive's root, and completes when it closes.
    QCoro::Task<void> ShowAsync(QQuickWindow* window);
    void Close();
    // The shell's back request while the picker is open: up one folder, or, at the drive's
    // root, closes the picker. Always handled, so the page below stays.
    void RemoteFolderPicker_BackRequested(QObject* sender, BackClickEventArgs& e);
    bool IsOpen() const { return _open; }
    QQuickItem* Item() const;

    // What the content page's cloud buttons run: signs in (true when a credential is
    // held), then shows the picker and waits for it. False when the browser sign-in was
    // started instead (the redirect brings the user back to the content page) or when
    // connecting failed, which is shown with the connection-failed dialog. Never throws.
    // `window` is the application window (WindowManager::Window()).
    static QCoro::Task<bool> AddCloudFolder(int folderType, QWindow* window, AddFolder addFolder);

Q_SIGNALS:
    void Closed();

private:
    void UnsubscribeBack();

    Mvvm::RemoteFolderPickerViewModel* _viewModel;
    // The main page whose back requests the picker takes while it exists.
    QPointer<MainPage> _backSource;
    Framework::Utils::Event<QObject*, BackClickEventArgs&>::Token _backToken = 0;
    QPointer<QQuickItem> _item;
    // Where the keyboard was before the picker took it; it goes back there on close.
    QPointer<QQuickItem> _previousFocus;
    bool _open = false;
};

} // namespace Quillbeck::Vellix::App::Controls
