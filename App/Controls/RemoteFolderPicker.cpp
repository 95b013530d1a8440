/*
 * Shows a cloud drive's folder tree as a QML layer over the window and suspends the caller until
 * that layer closes. AddCloudFolder connects first, then keeps a picker in its own coroutine frame
 * while ShowAsync waits for Closed. Back requests, the view model's CloseRequested and the loss of
 * the layer all lead to Close, which undoes what the constructor and ShowAsync set up.
 */
#include "Controls/RemoteFolderPicker.h"

#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Controls/MainPage.h"
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/ConnectorFactory.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <qcoro/qcorosignal.h>

namespace Quillbeck::Vellix::App::Controls {

Q_LOGGING_CATEGORY(lcRemotePicker, "vellix.picker")

RemoteFolderPicker::RemoteFolderPicker(int folderType, AddFolder addFolder, QObject* parent)
    : QObject(parent),
      _viewModel(new Mvvm::RemoteFolderPickerViewModel(
          Model::Storage::ConnectorFactory::GetConnector(static_cast<Model::FolderType>(folderType)),
          std::move(addFolder), {}, this))
{
    _viewModel->SetFolderType(folderType);
    connect(_viewModel, &Mvvm::RemoteFolderPickerViewModel::CloseRequested, this, &RemoteFolderPicker::Close);
    if (MainPage* main = MainPage::Instance()) {
        _backSource = main;
        QPointer<RemoteFolderPicker> self(this);
        _backToken = main->BackRequestedOverride.Add([self](QObject* sender, BackClickEventArgs& e) {
            if (self)
                self->RemoteFolderPicker_BackRequested(sender, e);
        });
    }
}

RemoteFolderPicker::~RemoteFolderPicker()
{
    UnsubscribeBack();
    if (QQuickItem* item = _item.data()) {
        // Disconnected first, so that deleting the layer does not run the destroyed handler, and
        // with it Close, on a half-destroyed picker. The view model is a child object and is
        // deleted only after this body.
        disconnect(item, nullptr, this, nullptr);
        delete item;
    }
}

QQuickItem* RemoteFolderPicker::Item() const
{
    return _item.data();
}

void RemoteFolderPicker::UnsubscribeBack()
{
    if (MainPage* main = _backSource.data())
        main->BackRequestedOverride.Remove(_backToken);
    _backSource = nullptr;
}

void RemoteFolderPicker::RemoteFolderPicker_BackRequested(QObject*, BackClickEventArgs& e)
{
    // The handler is subscribed from construction on, so a request that comes before the layer is
    // shown, or after it closed, is left for others to handle.
    if (!_open)
        return;
    if (_viewModel->CanGoBack())
        _viewModel->GoBack();
    else
        Close();
    e.Handled = true;
}

void RemoteFolderPicker::Close()
{
    // Done before the open check, so closing a picker that was never shown still drops its
    // subscription. A second call finds no source and does nothing.
    UnsubscribeBack();
    if (!_open)
        return;
    // Cleared before anything is hidden or emitted, so a nested Close returns at once and Closed
    // is emitted once per showing.
    _open = false;
    // Out of the window at once; the layer itself goes with the picker, before its view
    // model, so that no binding of it outlives the model.
    if (QQuickItem* item = _item.data()) {
        disconnect(item, nullptr, this, nullptr);
        item->setVisible(false);
        item->setParentItem(nullptr);
    }
    // The remembered item may have been deleted or taken out of its window meanwhile, and then the
    // focus is left alone.
    if (QQuickItem* previous = _previousFocus.data(); previous && previous->window())
        previous->forceActiveFocus();
    Q_EMIT Closed();
}

QCoro::Task<void> RemoteFolderPicker::ShowAsync(QQuickWindow* window)
{
    QQmlEngine* engine = window ? qmlEngine(window) : nullptr;
    // Thrown inside a coroutine, so the caller meets it at its co_await. AddCloudFolder passes
    // null here when its window is not a QQuickWindow, and reports that as a failed connection.
    if (!engine || !window->contentItem())
        throw Framework::Utils::InvalidOperationException("The folder picker needs the application window.");
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Controls/RemoteFolderPicker.qml")));
    QObject* created =
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(_viewModel)}});
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        delete created;
        throw Framework::Utils::InvalidOperationException(
            ("The folder picker could not be shown: " + component.errorString()).toStdString());
    }
    _previousFocus = window->activeFocusItem();
    item->setParentItem(window->contentItem());
    item->forceActiveFocus();
    _item = item;
    _open = true;
    // Gone with its window: the picker counts as closed.
    connect(item, &QObject::destroyed, this, [this] {
        // Cleared first, so Close skips the hiding and unparenting of an item that is being
        // destroyed.
        _item = nullptr;
        Close();
    });
    _viewModel->LoadRoot();
    auto closed = qCoro(this, &RemoteFolderPicker::Closed);
    co_await std::move(closed);
}

namespace {
QCoro::Task<void> ShowConnectionFailed()
{
    co_await Common::DialogService::Instance()->ShowAsync(
        Common::Strings::Get("ManageContent_RemoteFolderFailedConnectionDesc"),
        Common::Strings::Get("ManageContent_RemoteFolderFailedConnectionTitle"), QList<Common::DialogCommand>());
}
} // namespace

QCoro::Task<bool> RemoteFolderPicker::AddCloudFolder(int folderType, QWindow* window, AddFolder addFolder)
{
    bool shown = false;
    bool failed = false;
    try {
        auto connector = Model::Storage::ConnectorFactory::GetConnector(static_cast<Model::FolderType>(folderType));
        auto connect = connector->Connect();
        const bool connected = co_await std::move(connect);
        if (connected) {
            // Lives until the end of this block, so the layer is deleted as soon as the wait is
            // over.
            RemoteFolderPicker picker(folderType, std::move(addFolder));
            auto show = picker.ShowAsync(qobject_cast<QQuickWindow*>(window));
            co_await std::move(show);
            shown = true;
        }
    } catch (const std::exception& error) {
        qCWarning(lcRemotePicker) << "Connecting to the cloud drive failed:" << error.what();
        // A catch block cannot contain co_await, so the failure is only noted here and the dialog
        // is awaited below.
        failed = true;
    }
    if (failed)
        co_await ShowConnectionFailed();
    co_return shown;
}

} // namespace Quillbeck::Vellix::App::Controls
