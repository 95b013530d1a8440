#pragma once
#include "Framework/Utils/Event.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Controls {

enum class NavigationMode { New, Back, Refresh };

// A page the frame showed or will show again: its name and its navigation parameter.
struct PageStackEntry
{
    QString SourcePageType;
    QVariant Parameter;
};

struct NavigatingCancelEventArgs
{
    QString SourcePageType;
    QVariant Parameter;
    NavigationMode Mode = NavigationMode::New;
    bool Cancel = false;
};

struct NavigationEventArgs
{
    QString SourcePageType;
    QVariant Parameter;
    NavigationMode Mode = NavigationMode::New;
};

// The navigation service of the content area: pages are named ("Shelf", "Read" ...) and
// get a parameter object; the back stack can be edited by the pages. The QML view loads
// the page of CurrentPageUrl and reports it back with SetContent.
class Frame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The frame belongs to the main page")
    Q_PROPERTY(QString CurrentSourcePageType READ CurrentSourcePageType NOTIFY CurrentChanged)
    Q_PROPERTY(QVariant CurrentParameter READ CurrentParameter NOTIFY CurrentChanged)
    Q_PROPERTY(QUrl CurrentPageUrl READ CurrentPageUrl NOTIFY CurrentChanged)
    Q_PROPERTY(bool CanGoBack READ CanGoBack NOTIFY BackStackChanged)
    Q_PROPERTY(int BackStackDepth READ BackStackDepth NOTIFY BackStackChanged)
    Q_PROPERTY(QObject* Content READ Content NOTIFY ContentChanged)
public:
    explicit Frame(QObject* parent = nullptr);
    ~Frame() override;

    // Shows a page; false when a Navigating handler cancelled it.
    bool Navigate(const QString& sourcePageType, const QVariant& parameter = {});
    bool GoBack();

    QString CurrentSourcePageType() const { return _current.SourcePageType; }
    QVariant CurrentParameter() const { return _current.Parameter; }
    bool HasCurrent() const { return !_current.SourcePageType.isEmpty(); }
    QUrl CurrentPageUrl() const;
    bool CanGoBack() const { return !_backStack.isEmpty(); }
    int BackStackDepth() const { return int(_backStack.size()); }
    const QList<PageStackEntry>& BackStack() const { return _backStack; }
    void RemoveBackStackEntryAt(int index);
    void InsertBackStackEntry(int index, const PageStackEntry& entry);
    void ClearBackStack();

    QObject* Content() const { return _content; }
    // The view reports the page it loaded for the current entry; the page then learns
    // its parameter (BasePage::OnNavigatedTo).
    Q_INVOKABLE void SetContent(QObject* page);

    // Page files: "Controls/<Name>.qml" in the module; pages not built yet get a placeholder.
    static QUrl PageUrl(const QString& sourcePageType);

    Framework::Utils::Event<NavigatingCancelEventArgs&> Navigating;
    Framework::Utils::Event<const NavigationEventArgs&> Navigated;

Q_SIGNALS:
    void CurrentChanged();
    void BackStackChanged();
    void ContentChanged();
    void navigatedSignal();

private:
    bool MoveTo(const PageStackEntry& target, NavigationMode mode);

    PageStackEntry _current;
    QList<PageStackEntry> _backStack;
    QPointer<QObject> _content;
    NavigationMode _lastMode = NavigationMode::New;
};

} // namespace Quillbeck::Vellix::App::Controls
