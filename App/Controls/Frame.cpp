/*
 * Keeps the current page entry and the stack of earlier ones, and maps page names to QML urls. A
 * move raises Navigating, tells the old page, replaces the entry and emits the signals from which
 * the view loads the new url. The view answers through SetContent, and there the new page gets its
 * frame, parameter and mode.
 */
#include "Controls/Frame.h"

#include "Controls/BasePage.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNavigation, "vellix.navigation")

namespace Quillbeck::Vellix::App::Controls {

Frame::Frame(QObject* parent) : QObject(parent) {}

Frame::~Frame() = default;

QUrl Frame::PageUrl(const QString& sourcePageType)
{
    if (sourcePageType.isEmpty())
        return QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Controls/PlaceholderPage.qml"));
    // A page's file is named after the page ("Shelf.qml") or the page and "Page"
    // ("ShelfPage.qml"); the content page's file has its own name.
    const QString file = sourcePageType == QLatin1String("ManageContent") ? QStringLiteral("ContentManagementPage")
                                                                          : sourcePageType;
    // "Shelf" tries Shelf.qml, then ShelfPage.qml. QFile needs the ":/" form of the path, a url
    // the "qrc:/" form.
    for (const QString& name : {file, file + QStringLiteral("Page")}) {
        const QString path = QStringLiteral(":/qt/qml/Vellix/Controls/%1.qml").arg(name);
        if (QFile::exists(path))
            return QUrl(QStringLiteral("qrc") + path);
    }
    return QUrl(QStringLiteral("qrc:/qt/qml/Vellix/Controls/PlaceholderPage.qml"));
}

QUrl Frame::CurrentPageUrl() const
{
    return HasCurrent() ? PageUrl(_current.SourcePageType) : QUrl();
}

bool Frame::Navigate(const QString& sourcePageType, const QVariant& parameter)
{
    return MoveTo({sourcePageType, parameter}, NavigationMode::New);
}

bool Frame::GoBack()
{
    if (_backStack.isEmpty())
        return false;
    return MoveTo(_backStack.last(), NavigationMode::Back);
}

bool Frame::MoveTo(const PageStackEntry& target, NavigationMode mode)
{
    NavigatingCancelEventArgs navigating{target.SourcePageType, target.Parameter, mode, false};
    Navigating.Raise(navigating);
    // Nothing has changed yet at this point, so a cancelled move leaves the page and the stack as
    // they were.
    if (navigating.Cancel)
        return false;
    // A Navigating handler may have edited the back stack; take the entry again.
    if (mode == NavigationMode::Back) {
        if (_backStack.isEmpty())
            return false;
        _backStack.removeLast();
    } else if (HasCurrent()) {
        // The first navigation has no current entry and pushes nothing: Shelf, then Read gives a
        // depth of 1.
        _backStack.append(_current);
    }
    if (auto* page = qobject_cast<BasePage*>(_content.data()))
        page->OnNavigatedFrom(NavigationEventArgs{target.SourcePageType, target.Parameter, mode});
    // From here until the view calls SetContent, Content() is null, and callers have to allow for
    // that.
    _content = nullptr;
    _current = target;
    _lastMode = mode;
    qCInfo(lcNavigation) << "Navigated to" << target.SourcePageType;
    Q_EMIT ContentChanged();
    Q_EMIT BackStackChanged();
    Q_EMIT CurrentChanged();
    Navigated.Raise(NavigationEventArgs{target.SourcePageType, target.Parameter, mode});
    Q_EMIT navigatedSignal();
    return true;
}

void Frame::RemoveBackStackEntryAt(int index)
{
    if (index < 0 || index >= _backStack.size())
        return;
    _backStack.removeAt(index);
    Q_EMIT BackStackChanged();
}

void Frame::InsertBackStackEntry(int index, const PageStackEntry& entry)
{
    // An index outside the list is clamped, -1 to the front and 9 of 4 to the end, whereas
    // RemoveBackStackEntryAt ignores it.
    _backStack.insert(std::clamp<qsizetype>(index, 0, _backStack.size()), entry);
    Q_EMIT BackStackChanged();
}

void Frame::ClearBackStack()
{
    if (_backStack.isEmpty())
        return;
    _backStack.clear();
    Q_EMIT BackStackChanged();
}

void Frame::SetContent(QObject* page)
{
    // Reporting the same page twice must not make it arrive twice.
    if (_content == page)
        return;
    _content = page;
    Q_EMIT ContentChanged();
    if (auto* basePage = qobject_cast<BasePage*>(page)) {
        basePage->SetFrame(this);
        try {
            // MoveTo stores the entry and the mode before it signals, so a view that loads at once
            // still finds the right values here.
            basePage->OnNavigatedTo(NavigationEventArgs{_current.SourcePageType, _current.Parameter, _lastMode});
        } catch (const std::exception& error) {
            qCWarning(lcNavigation) << "Page arrival failed:" << error.what();
        }
    }
}

} // namespace Quillbeck::Vellix::App::Controls
