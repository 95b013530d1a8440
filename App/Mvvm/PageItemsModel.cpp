/*
 * Holds the screens of the flip view as a flat list and tells attached views about each change.
 * Replace, Insert and RemoveAt take or release ownership, keep the row notifications around the
 * change and emit CountChanged last. Items must be non-null and appear only once, since each entry
 * is deleted separately.
 */
#include "Mvvm/PageItemsModel.h"

#include "Mvvm/PageViewModel.h"

namespace Quillbeck::Vellix::App::Mvvm {

PageItemsModel::~PageItemsModel()
{
    for (PageViewModel* item : _items)
        delete item;
}

int PageItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_items.size());
}

// The item is handed out as a QObject pointer, which QML can bind to; the model keeps ownership.
QVariant PageItemsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == ItemRole || role == Qt::DisplayRole)
        return QVariant::fromValue(static_cast<QObject*>(_items[size_t(index.row())]));
    return {};
}

QHash<int, QByteArray> PageItemsModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

PageViewModel* PageItemsModel::At(int index) const
{
    return index >= 0 && index < Count() ? _items[size_t(index)] : nullptr;
}

int PageItemsModel::IndexOf(const PageViewModel* item) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i] == item)
            return int(i);
    return -1;
}

void PageItemsModel::Replace(std::vector<PageViewModel*> items)
{
    beginResetModel();
    std::vector<PageViewModel*> old = std::move(_items);
    _items = std::move(items);
    endResetModel();
    // Deletion is deferred until control returns to the event loop, because delegates may still be
    // using the old items.
    for (PageViewModel* item : old)
        item->deleteLater();
    Q_EMIT CountChanged();
}

void PageItemsModel::Insert(int index, PageViewModel* item)
{
    // Out-of-range positions are clamped: with 3 rows, -2 inserts at 0 and 9 appends at 3.
    index = std::clamp(index, 0, Count());
    beginInsertRows({}, index, index);
    _items.insert(_items.begin() + index, item);
    endInsertRows();
    Q_EMIT CountChanged();
}

void PageItemsModel::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    beginRemoveRows({}, index, index);
    PageViewModel* item = _items[size_t(index)];
    _items.erase(_items.begin() + index);
    endRemoveRows();
    item->deleteLater();
    Q_EMIT CountChanged();
}

} // namespace Quillbeck::Vellix::App::Mvvm
