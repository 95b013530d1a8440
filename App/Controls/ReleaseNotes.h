#pragma once
#include "Common/AppServices.h"
#include "Framework/Utils/Event.h"
#include "Model/Notifications/NotificationItem.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace Quillbeck::Vellix::App::Controls {

// The release-notes popup: one page per item of a notification, over the whole window.
// ShowAsync opens it and completes when it closes; the view (ReleaseNotesPopup.qml) pages
// with NextButton_Click and closes with ButtonCancel_Click. While it is open a back request
// closes it instead of navigating.
class ReleaseNotes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY IsOpenChanged)
    Q_PROPERTY(QVariantList Items READ Items NOTIFY ItemsChanged)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY SelectedIndexChanged)
    Q_PROPERTY(int Count READ Count NOTIFY ItemsChanged)
    Q_PROPERTY(bool IsLastPage READ IsLastPage NOTIFY SelectedIndexChanged)
    // The page layout of NotificationItem.
    Q_PROPERTY(int TitleFontSize READ TitleFontSize CONSTANT)
    Q_PROPERTY(int TextFontSize READ TextFontSize CONSTANT)
    Q_PROPERTY(int TextLineHeight READ TextLineHeight CONSTANT)
    Q_PROPERTY(int PanelMaxWidth READ PanelMaxWidth CONSTANT)
    Q_PROPERTY(int TitlePaddingTop READ TitlePaddingTop CONSTANT)
public:
    static ReleaseNotes* Instance();
    static ReleaseNotes* create(QQmlEngine*, QJSEngine*);

    // Opens the popup with the notification's pages; completes when it has closed. A
    // popup already open is closed first.
    QCoro::Task<void> ShowAsync(Common::PendingNotification releaseNotes);

    bool IsOpen() const { return _isOpen; }
    QVariantList Items() const { return _items; }
    int Count() const { return int(_items.size()); }
    int SelectedIndex() const { return _selectedIndex; }
    void SetSelectedIndex(int index);
    bool IsLastPage() const { return _selectedIndex >= Count() - 1; }
    static int TitleFontSize() { return Model::Notifications::NotificationItem::TitleFontSize; }
    static int TextFontSize() { return Model::Notifications::NotificationItem::TextFontSize; }
    static int TextLineHeight() { return Model::Notifications::NotificationItem::TextLineHeight; }
    static int PanelMaxWidth() { return Model::Notifications::NotificationItem::PanelMaxWidth; }
    static int TitlePaddingTop() { return int(Model::Notifications::NotificationItem::TitlePadding().top()); }

    // The next page, or closing on the last one (Space and the right arrow too).
    Q_INVOKABLE void NextButton_Click();
    Q_INVOKABLE void ButtonCancel_Click();
    Q_INVOKABLE void Cancel();
    Q_INVOKABLE void OpenLink(const QString& url);

Q_SIGNALS:
    void IsOpenChanged();
    void ItemsChanged();
    void SelectedIndexChanged();
    void Closed();

private:
    explicit ReleaseNotes(QObject* parent = nullptr);
    void Close();

    bool _isOpen = false;
    QVariantList _items;
    int _selectedIndex = 0;
    unsigned long long _backToken = 0;
    QObject* _backSource = nullptr;
};

} // namespace Quillbeck::Vellix::App::Controls
