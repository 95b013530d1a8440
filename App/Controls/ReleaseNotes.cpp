/*
 * Copies a notification's items into plain maps that QML can bind to, then keeps the popup's open
 * state and page index. ShowAsync stays suspended until the private Close emits Closed, and the
 * next button on the last page, the cancel calls and the back request all end there.
 */
#include "Controls/ReleaseNotes.h"

#include "Common/UriLauncher.h"
#include "Controls/MainPage.h"
#include "Model/Notifications/NotificationItem.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>
#include <qcoro/qcorosignal.h>

namespace Quillbeck::Vellix::App::Controls {

ReleaseNotes::ReleaseNotes(QObject* parent) : QObject(parent) {}

ReleaseNotes* ReleaseNotes::Instance()
{
    static ReleaseNotes* instance = new ReleaseNotes();
    return instance;
}

ReleaseNotes* ReleaseNotes::create(QQmlEngine*, QJSEngine*)
{
    ReleaseNotes* instance = Instance();
    // Instance keeps returning this one object, so the QML engine must not take ownership and
    // delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QCoro::Task<void> ReleaseNotes::ShowAsync(Common::PendingNotification releaseNotes)
{
    // Closing first emits Closed, which completes the earlier ShowAsync, and removes its back
    // handler before the token is overwritten below.
    if (_isOpen)
        Close();
    QVariantList items;
    for (const auto& item : std::as_const(releaseNotes.Content)) {
        QVariantMap page;
        page.insert(QStringLiteral("imageUri"), item.ImageUri);
        page.insert(QStringLiteral("title"), item.Title);
        page.insert(QStringLiteral("text"), item.Text);
        page.insert(QStringLiteral("targetLink"), item.TargetLink);
        items.append(page);
    }
    _items = items;
    _selectedIndex = 0;
    Q_EMIT ItemsChanged();
    Q_EMIT SelectedIndexChanged();
    if (auto* main = MainPage::Instance()) {
        _backSource = main;
        QPointer<ReleaseNotes> self(this);
        _backToken = main->BackRequestedOverride.Add([self](QObject*, BackClickEventArgs& e) {
            if (self && self->_isOpen) {
                self->Close();
                e.Handled = true;
            }
        });
    }
    _isOpen = true;
    Q_EMIT IsOpenChanged();
    co_await qCoro(this, &ReleaseNotes::Closed);
}

void ReleaseNotes::SetSelectedIndex(int index)
{
    if (index < 0 || index >= Count() || index == _selectedIndex)
        return;
    _selectedIndex = index;
    Q_EMIT SelectedIndexChanged();
}

void ReleaseNotes::NextButton_Click()
{
    // With three pages the index goes 0, 1, 2 and the next call closes. With no pages 0 < -1 is
    // false, so the first call closes.
    if (_selectedIndex < Count() - 1)
        SetSelectedIndex(_selectedIndex + 1);
    else
        Close();
}

void ReleaseNotes::ButtonCancel_Click()
{
    Close();
}

void ReleaseNotes::Cancel()
{
    Close();
}

void ReleaseNotes::OpenLink(const QString& url)
{
    Common::UriLauncher::Launch(QUrl(url));
}

void ReleaseNotes::Close()
{
    if (!_isOpen)
        return;
    // The token is valid only for the page that issued it, so it is removed only while that page
    // is still the current one.
    if (auto* main = MainPage::Instance(); main && main == _backSource)
        main->BackRequestedOverride.Remove(_backToken);
    _backSource = nullptr;
    _isOpen = false;
    Q_EMIT IsOpenChanged();
    Q_EMIT Closed();
}

} // namespace Quillbeck::Vellix::App::Controls
