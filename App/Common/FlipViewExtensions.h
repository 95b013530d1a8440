#pragma once
#include <QAbstractListModel>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Common {

// The looping items source of a flip view: a copy of the last element in front of the
// first, and a copy of the first after the last. The elements are copies taken from the
// source (a list, or each row of a model with its roles); the copies answer the same roles.
class FlipViewList : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit FlipViewList(QObject* parent = nullptr);

    // Elements of a plain list, or the rows of a model.
    static QVariantList ElementsOf(const QVariant& source);
    // The last element, the elements in order, then the first; nothing for an empty source.
    void Fill(const QVariantList& elements, const QHash<int, QByteArray>& roles);
    void Clear();
    // The elements between the two wrap copies.
    QVariantList Inner() const;
    // The element the row shows, with both copies naming the element they copy.
    int SourceIndex(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QVariantList _elements;
    QHash<int, QByteArray> _roles;
};

class FlipViewExtensions;

// What a flip view (a ListView, or any item with `model` and `currentIndex`) gets with
// `FlipViewExtensions.isLooping: true`. QML takes no capitalised name in a binding, so the
// switch is set as `isLooping` and read under either name.
class FlipViewLooping : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool IsLooping READ IsLooping WRITE SetIsLooping NOTIFY IsLoopingChanged)
    Q_PROPERTY(bool isLooping READ IsLooping WRITE SetIsLooping NOTIFY IsLoopingChanged)
public:
    explicit FlipViewLooping(QObject* flipView);

    bool IsLooping() const { return _isLooping; }
    void SetIsLooping(bool value);
    FlipViewList* List() const { return _list; }

Q_SIGNALS:
    void IsLoopingChanged();

private Q_SLOTS:
    void OnSelectionChanged() { SelectionChanged(); }
    void OnModelChanged();

private:
    void OnIsLoopingChanged(bool value);
    int Initialize();
    void UpdateList();
    void SelectionChanged();
    void AttachSelection();
    void DetachSelection();
    void WatchSource(const QVariant& source);
    QVariant ItemsSource() const;
    bool IsOurList(const QVariant& source) const;
    int SelectedIndex() const;
    void Select(int index);

    QObject* _flipView;
    bool _isLooping = false;
    FlipViewList* _list = nullptr;
    QVariant _source;
    QPointer<QAbstractItemModel> _watched;
    QList<QMetaObject::Connection> _sourceConnections;
    QMetaObject::Connection _selection;
    QMetaObject::Connection _modelChanged;
};

// An attached switch that makes any flip view run in a circle; off by default (the reading
// page leaves it off).
class FlipViewExtensions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Attached only")
    QML_ATTACHED(FlipViewLooping)
public:
    using QObject::QObject;
    static FlipViewLooping* qmlAttachedProperties(QObject* object) { return new FlipViewLooping(object); }

    static bool GetIsLooping(QObject* flipView);
    static void SetIsLooping(QObject* flipView, bool value);
};

} // namespace Quillbeck::Vellix::App::Common
