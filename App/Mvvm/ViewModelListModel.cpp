/*
 * Offers a flat list of view model pointers to QML, with roles for the object, its kind and its
 * display name. Each change to the list sits between Qt's begin and end calls, which attached
 * views rely on to keep their rows in step. Pointers are dropped or handed back, not deleted here.
 */
#include "Mvvm/ViewModelListModel.h"

#include "Mvvm/LibraryItemViewModel.h"

namespace Quillbeck::Vellix::App::Mvvm {

ViewModelListModel::ViewModelListModel(QObject* parent) : QAbstractListModel(parent) {}

int ViewModelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

QVariant ViewModelListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    auto* item = _items.at(index.row());
    switch (role) {
    case ItemRole: return QVariant::fromValue<QObject*>(item);
    case KindRole: return KindOf(item);
    case Qt::DisplayRole: return item ? item->DisplayName() : QString();
    default: return {};
    }
}

QHash<int, QByteArray> ViewModelListModel::roleNames() const
{
    return {{ItemRole, "item"}, {KindRole, "kind"}, {Qt::DisplayRole, "display"}};
}

ViewModelBase* ViewModelListModel::At(int index) const
{
    return index >= 0 && index < Count() ? _items.at(index) : nullptr;
}

QString ViewModelListModel::KindOf(const ViewModelBase* item)
{
    if (!item)
        return {};
    if (auto* tile = qobject_cast<const LibraryItemViewModel*>(item))
        return tile->Kind();
    // The class name comes with its namespaces, so the part after the last colon is kept and the
    // nine letters of "ViewModel" cut: "ShelfViewModel" gives "Shelf".
    QString name = QString::fromLatin1(item->metaObject()->className());
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    if (name.endsWith(QLatin1String("ViewModel")))
        name.chop(9);
    return name;
}

void ViewModelListModel::Insert(int index, const QList<ViewModelBase*>& items)
{
    if (items.isEmpty())
        return;
    index = std::clamp(index, 0, Count());
    // Qt wants the last row included: three items at row 2 take rows 2 to 4.
    beginInsertRows({}, index, index + int(items.size()) - 1);
    for (int i = 0; i < items.size(); ++i)
        _items.insert(index + i, items.at(i));
    endInsertRows();
    Q_EMIT CountChanged();
}

QList<ViewModelBase*> ViewModelListModel::Remove(int first, int count)
{
    first = std::clamp(first, 0, Count());
    // Limited to what follows `first`: with 5 rows, Remove(3, 10) takes 2.
    count = std::clamp(count, 0, Count() - first);
    if (count == 0)
        return {};
    beginRemoveRows({}, first, first + count - 1);
    QList<ViewModelBase*> removed = _items.mid(first, count);
    _items.remove(first, count);
    endRemoveRows();
    Q_EMIT CountChanged();
    return removed;
}

void ViewModelListModel::Move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    // Qt's destination is the row before which the moved row lands, in the old numbering.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList wants the final position: moving row 1 to 3 passes 4 to Qt above but 3 here.
    _items.move(from, to);
    endMoveRows();
}

void ViewModelListModel::Reset(const QList<ViewModelBase*>& items)
{
    // Compared before the old list is replaced.
    const bool countChanged = items.size() != _items.size();
    beginResetModel();
    _items = items;
    endResetModel();
    if (countChanged)
        Q_EMIT CountChanged();
}

} // namespace Quillbeck::Vellix::App::Mvvm
