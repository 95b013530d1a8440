#pragma once
#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace Quillbeck::Vellix::App::Mvvm {

class PageViewModel;

// The rows of the flip view: one screen per row, each row one PageViewModel (role "item").
// The model owns its items.
class PageItemsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the reading view model")
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
public:
    enum Roles { ItemRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    ~PageItemsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int Count() const { return int(_items.size()); }
    PageViewModel* At(int index) const;
    int IndexOf(const PageViewModel* item) const;
    const std::vector<PageViewModel*>& Items() const { return _items; }

    // The model takes the items.
    void Replace(std::vector<PageViewModel*> items);
    void Insert(int index, PageViewModel* item);
    void RemoveAt(int index);
    void Clear() { Replace({}); }

Q_SIGNALS:
    void CountChanged();

private:
    std::vector<PageViewModel*> _items;
};

} // namespace Quillbeck::Vellix::App::Mvvm
