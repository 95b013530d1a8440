#pragma once
#include "Mvvm/ViewModelBase.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <functional>

namespace Quillbeck::Vellix::App::Mvvm {

// One shown list of view models (a shelf's tiles, the recent strip, the folders). Each row
// holds its view model in the `item` role and what it is in the `kind` role ("Book",
// "Shelf", "Folder" ...), so that one grid can draw several kinds. Changes are reported as
// inserts, removes and moves; a row's own changes come from its view model's notifications.
//
// The model does not own its rows: whoever removes a row disposes of it.
class ViewModelListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists are made by the view models")
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1, KindRole };

    explicit ViewModelListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return int(_items.size()); }
    bool IsEmpty() const { return _items.isEmpty(); }
    Q_INVOKABLE Quillbeck::Vellix::App::Mvvm::ViewModelBase* At(int index) const;
    const QList<ViewModelBase*>& Items() const { return _items; }
    int IndexOf(const ViewModelBase* item) const { return int(_items.indexOf(const_cast<ViewModelBase*>(item))); }

    template <typename T>
    QList<T*> ItemsAs() const
    {
        QList<T*> list;
        list.reserve(_items.size());
        for (auto* item : _items)
            if (auto* typed = qobject_cast<T*>(item))
                list.append(typed);
        return list;
    }

    void Insert(int index, const QList<ViewModelBase*>& items);
    void Append(const QList<ViewModelBase*>& items) { Insert(Count(), items); }
    // Removes rows [first, first + count); returns them.
    QList<ViewModelBase*> Remove(int first, int count);
    QList<ViewModelBase*> TakeAll() { return Remove(0, Count()); }
    void Move(int from, int to);
    // For lists that are replaced whole.
    void Reset(const QList<ViewModelBase*>& items);

    // The kind of a row: a tile's kind, otherwise its class name without "ViewModel".
    static QString KindOf(const ViewModelBase* item);

Q_SIGNALS:
    void CountChanged();

private:
    QList<ViewModelBase*> _items;
};

} // namespace Quillbeck::Vellix::App::Mvvm
