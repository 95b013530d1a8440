/*
 * Turns dimmer opacity into a percentage and carries the taps and progress of list tiles to the
 * objects that handle them. A tap starts at a sender object: one climb through its parents finds
 * the book or shelf it shows, another finds the page offering a method of the wanted name, and
 * that method is then called through Qt's meta-object system. Nothing is stored between calls, so
 * each result depends only on the parent chain at that moment.
 */
#include "Common/Converters.h"

#include "Common/Strings.h"
#include "Mvvm/LibraryItemViewModel.h"

#include <QMetaMethod>
#include <QQuickItem>

#include <cmath>

namespace Quillbeck::Vellix::App::Common {

int DimmerOpacityConverter::Percent(double value)
{
    // Rounding matters because the subtraction is inexact: for 0.9 the product is
    // 9.999999999999998, which a bare cast would cut to 9 while lround gives 10.
    return int(std::lround((1 - value) * 100));
}

QString DimmerOpacityConverter::Convert(double value)
{
    return Strings::Format(QStringLiteral("{0} %"), {QString::number(Percent(value))});
}

QObject* ListItemActions::ItemOf(QObject* sender)
{
    // The nearest object wins, and on one object "item" is tried before "vm". A property holding
    // another type doesn't end the search, so an unrelated "item" on the way up is passed over.
    for (QObject* object = sender; object; object = object->parent()) {
        for (const char* name : {"item", "vm"}) {
            const QVariant value = object->property(name);
            if (auto* item = value.value<QObject*>())
                if (qobject_cast<Mvvm::LibraryItemViewModel*>(item))
                    return item;
        }
    }
    // Delegates sit in their view's content item: go up the visual parents too.
    for (auto* quick = qobject_cast<QQuickItem*>(sender); quick; quick = quick->parentItem())
        for (const char* name : {"item", "vm"})
            if (auto* item = qobject_cast<Mvvm::LibraryItemViewModel*>(quick->property(name).value<QObject*>()))
                return item;
    return nullptr;
}

namespace {

// Matches by name alone, inherited methods included. Of several overloads the one with the lowest
// index is returned; with no match the result is an invalid method, which callers test with
// isValid().
QMetaMethod MethodNamed(const QObject* object, const char* name)
{
    const auto* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (meta->method(i).name() == name)
            return meta->method(i);
    return {};
}

// Calls page.method(item[, x, y]): the item goes as the page's own pointer type, a point
// parameter as two coordinates.
void InvokeOnPage(QObject* page, const char* name, QObject* item, const QVariant& parameter)
{
    const QMetaMethod method = MethodNamed(page, name);
    if (!method.isValid() || method.parameterCount() < 1)
        return;
    // A parameter that can't be read as a point gives 0, 0 here.
    const QPointF point = parameter.toPointF();
    double x = point.x();
    double y = point.y();
    // The argument holds the address of the local pointer, which is enough because the direct call
    // ends before this function returns.
    QGenericArgument first(method.parameterTypeName(0).constData(), &item);
    if (method.parameterCount() >= 3)
        method.invoke(page, Qt::DirectConnection, first, Q_ARG(double, x), Q_ARG(double, y));
    else
        method.invoke(page, Qt::DirectConnection, first);
}

} // namespace

QObject* ListItemActions::FindPage(QObject* sender, const char* method)
{
    // The climb starts with the sender itself and follows visual parents only, so a sender that
    // isn't a QQuickItem finds no page.
    for (auto* item = qobject_cast<QQuickItem*>(sender); item; item = item->parentItem())
        if (MethodNamed(item, method).isValid())
            return item;
    return nullptr;
}

void ListItemActions::ResizeProgressBar(QObject* sender, const QVariant&)
{
    auto* tile = qobject_cast<Mvvm::LibraryItemViewModel*>(ItemOf(sender));
    auto* quick = qobject_cast<QQuickItem*>(sender);
    if (!tile || !tile->SourceBook() || tile->SourceBook()->Status() != Model::BookStatus::InProgress || !quick)
        return;
    QQuickItem* grid = quick->parentItem();
    if (!grid)
        return;
    // findChild searches the object tree below the sender's visual parent, at any depth, so both
    // rectangles need these exact object names.
    auto* outer = grid->findChild<QQuickItem*>(QStringLiteral("outerRect"));
    auto* inner = grid->findChild<QQuickItem*>(QStringLiteral("innerRect"));
    // With an outer width of 200 and a progress of 0.25 the bar becomes 50 wide. The width is set
    // as a plain value, so a later change of either needs another call.
    if (outer && inner)
        inner->setWidth(outer->width() * tile->Progress());
}

void ListItemActions::RightClick(QObject* sender, const QVariant& parameter)
{
    // Without a page the tap is dropped; without a view model the page's method still runs, with a
    // null item.
    if (auto* page = FindPage(sender, "RightClick"))
        InvokeOnPage(page, "RightClick", ItemOf(sender), parameter);
}

void ListItemActions::LeftTapToSelect(QObject* sender, const QVariant& parameter)
{
    if (auto* page = FindPage(sender, "LeftTapToSelect"))
        InvokeOnPage(page, "LeftTapToSelect", ItemOf(sender), parameter);
}

} // namespace Quillbeck::Vellix::App::Common
