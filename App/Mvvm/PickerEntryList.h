#pragma once
#include "Mvvm/PickerEntryViewModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

// The picker's listed items: one row per entry, its view model in the "item" role.
class PickerEntryList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the picker's view model")
    Q_PROPERTY(int Count READ rowCount NOTIFY CountChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1, NameRole, IsFolderRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The list is replaced whole: every listing is a new folder.
    void Reset(std::vector<PickerEntryViewModel*> entries);
    Q_INVOKABLE Quillbeck::Vellix::App::Mvvm::PickerEntryViewModel* At(int row) const;

Q_SIGNALS:
    void CountChanged();

private:
    std::vector<QPointer<PickerEntryViewModel>> _entries;
};

} // namespace Quillbeck::Vellix::App::Mvvm
