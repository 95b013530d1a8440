/*
 * Serves the picker's entries to views as a flat model and owns their view models. Reset swaps the
 * whole set, while data and At hand out entries by row. The rows are weak pointers, so an entry
 * destroyed elsewhere leaves a row that still counts but yields nothing.
 */
#include "Mvvm/PickerEntryList.h"

namespace Quillbeck::Vellix::App::Mvvm {

int PickerEntryList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

QVariant PickerEntryList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    PickerEntryViewModel* entry = _entries[static_cast<size_t>(index.row())];
    if (!entry)
        return {};
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(entry);
    case NameRole:
    case Qt::DisplayRole:
        return entry->Name();
    case IsFolderRole:
        return entry->IsFolder();
    default:
        return {};
    }
}

QHash<int, QByteArray> PickerEntryList::roleNames() const
{
    return {{ItemRole, "item"}, {NameRole, "name"}, {IsFolderRole, "isFolder"}};
}

// Entries must be non-null and new to the list: the old ones are already marked for deletion when
// the new ones are adopted.
void PickerEntryList::Reset(std::vector<PickerEntryViewModel*> entries)
{
    beginResetModel();
    // deleteLater waits for the event loop, so a delegate still holding an old entry during the
    // reset does not meet freed memory.
    for (auto& old : _entries)
        if (old)
            old->deleteLater();
    _entries.clear();
    for (PickerEntryViewModel* entry : entries) {
        entry->setParent(this);
        _entries.emplace_back(entry);
    }
    endResetModel();
    Q_EMIT CountChanged();
}

PickerEntryViewModel* PickerEntryList::At(int row) const
{
    if (row < 0 || row >= static_cast<int>(_entries.size()))
        return nullptr;
    return _entries[static_cast<size_t>(row)];
}

} // namespace Quillbeck::Vellix::App::Mvvm
