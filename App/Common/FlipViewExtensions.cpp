/*
 * Makes a flip view run in a circle by swapping its model for a padded copy and jumping whenever a
 * padding row is selected. FlipViewLooping reads and writes the view's "model" and "currentIndex"
 * by property name, so it needs no particular view type. Initialize fills a FlipViewList from the
 * source and puts it in the view, SelectionChanged makes the jumps, and UpdateList refills the
 * copy when a source model changes. Switching off puts the source back with the matching element
 * selected. Selection is detached around the class's own refills, so these aren't taken for user
 * moves.
 */
#include "Common/FlipViewExtensions.h"

#include <QJSValue>
#include <QQmlEngine>

#include <algorithm>

namespace Quillbeck::Vellix::App::Common {

namespace {
constexpr int ModelDataRole = Qt::UserRole + 1000;

// A JavaScript array reaches C++ wrapped; its elements are what the list copies.
QVariant Unwrapped(const QVariant& source)
{
    if (source.metaType() == QMetaType::fromType<QJSValue>())
        return source.value<QJSValue>().toVariant();
    return source;
}

// Tells sources that can be copied from the rest; a plain count such as 5 is a valid model for a
// ListView but has no elements to take.
bool IsEnumerable(const QVariant& source)
{
    const QVariant value = Unwrapped(source);
    return value.value<QAbstractItemModel*>() || value.metaType() == QMetaType::fromType<QVariantList>()
        || value.metaType() == QMetaType::fromType<QStringList>();
}
} // namespace

FlipViewList::FlipViewList(QObject* parent) : QAbstractListModel(parent) {}

QVariantList FlipViewList::ElementsOf(const QVariant& source)
{
    if (auto* model = source.value<QAbstractItemModel*>()) {
        QVariantList rows;
        // Each row becomes a map from role number to value, with the number written as text
        // because QVariantMap keys are strings: role 257 is stored under "257", where data() looks
        // it up. Only column 0 is read.
        const QHash<int, QByteArray> roles = model->roleNames();
        for (int r = 0; r < model->rowCount(); ++r) {
            QVariantMap row;
            for (auto role = roles.cbegin(); role != roles.cend(); ++role)
                row.insert(QString::number(role.key()), model->data(model->index(r, 0), role.key()));
            rows.append(row);
        }
        return rows;
    }
    return Unwrapped(source).toList();
}

void FlipViewList::Fill(const QVariantList& elements, const QHash<int, QByteArray>& roles)
{
    beginResetModel();
    _roles = roles;
    _elements.clear();
    // A, B, C becomes C, A, B, C, A, and a single A becomes three rows of A. A filled list
    // therefore has at least three rows, and the first real element is at row 1.
    if (!elements.isEmpty()) {
        _elements.append(elements.last());
        _elements.append(elements);
        _elements.append(elements.first());
    }
    endResetModel();
}

void FlipViewList::Clear()
{
    beginResetModel();
    _elements.clear();
    endResetModel();
}

QVariantList FlipViewList::Inner() const
{
    if (_elements.size() < 2)
        return {};
    return _elements.mid(1, _elements.size() - 2);
}

// For three elements, rows 0 to 4 give 2, 0, 1, 2, 0. An empty list or a row out of range gives
// -1.
int FlipViewList::SourceIndex(int row) const
{
    const int inner = int(_elements.size()) - 2;
    if (inner <= 0 || row < 0 || row >= int(_elements.size()))
        return -1;
    if (row == 0)
        return inner - 1;
    if (row == inner + 1)
        return 0;
    return row - 1;
}

int FlipViewList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_elements.size());
}

QVariant FlipViewList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(_elements.size()))
        return {};
    const QVariant& element = _elements.at(index.row());
    // Empty roles mark a plain list, whose elements are returned whole; otherwise the element is a
    // map made by ElementsOf, and an unknown role gives an invalid value.
    if (_roles.isEmpty())
        return role == ModelDataRole || role == Qt::DisplayRole ? element : QVariant();
    return element.toMap().value(QString::number(role));
}

QHash<int, QByteArray> FlipViewList::roleNames() const
{
    if (_roles.isEmpty())
        return {{ModelDataRole, "modelData"}, {Qt::DisplayRole, "display"}};
    return _roles;
}

// The view is also the QObject parent, so this object is destroyed along with the view it points
// to.
FlipViewLooping::FlipViewLooping(QObject* flipView) : QObject(flipView), _flipView(flipView) {}

void FlipViewLooping::SetIsLooping(bool value)
{
    if (_isLooping == value)
        return;
    // The model is swapped before the signal goes out, so a handler of IsLoopingChanged sees the
    // finished state.
    _isLooping = value;
    OnIsLoopingChanged(value);
    Q_EMIT IsLoopingChanged();
}

QVariant FlipViewLooping::ItemsSource() const
{
    return _flipView ? _flipView->property("model") : QVariant();
}

bool FlipViewLooping::IsOurList(const QVariant& source) const
{
    // Without the test of _list, a source holding no object would equal the null pointer and pass
    // for our list.
    return _list && source.value<QObject*>() == _list;
}

int FlipViewLooping::SelectedIndex() const
{
    return _flipView ? _flipView->property("currentIndex").toInt() : -1;
}

void FlipViewLooping::Select(int index)
{
    if (_flipView)
        _flipView->setProperty("currentIndex", index);
}

void FlipViewLooping::OnIsLoopingChanged(bool value)
{
    if (value) {
        // A source set later (QML may bind the switch first) is taken when it comes.
        if (_flipView && !_modelChanged)
            _modelChanged = connect(_flipView, SIGNAL(modelChanged()), this, SLOT(OnModelChanged()));
        if (IsEnumerable(ItemsSource()))
            Initialize();
        else
            AttachSelection();
        return;
    }
    // The connections go first, so that putting the source back below isn't taken for a new source
    // or a user's move.
    disconnect(_modelChanged);
    _modelChanged = {};
    DetachSelection();
    WatchSource({});
    if (!IsOurList(ItemsSource()))
        return;
    // Read before the model is replaced, since the view may reset its index then. With three
    // elements, row 4 is the copy of the first and gives 0.
    const int selected = _list->SourceIndex(SelectedIndex());
    // A model goes back as it was; a plain list as its elements between the copies.
    const QVariant restored = _source.value<QAbstractItemModel*>() ? _source : QVariant(_list->Inner());
    _flipView->setProperty("model", restored);
    Select(selected);
}

// Returns the number of rows including the two copies, or 0 when there is nothing to loop.
int FlipViewLooping::Initialize()
{
    DetachSelection();
    const QVariant source = ItemsSource();
    if (IsOurList(source))
        return _list->rowCount();
    // Watching starts before the test for emptiness, so a model with no rows yet comes back here
    // through UpdateList once rows are inserted.
    WatchSource(source);
    if (!IsEnumerable(source))
        return 0;
    const QVariantList elements = FlipViewList::ElementsOf(source);
    if (elements.isEmpty())
        return 0;
    _source = source;
    if (!_list)
        _list = new FlipViewList(this);
    auto* model = source.value<QAbstractItemModel*>();
    _list->Fill(elements, model ? model->roleNames() : QHash<int, QByteArray>());
    _flipView->setProperty("model", QVariant::fromValue<QObject*>(_list));
    // Row 0 is the copy of the last element, so the start is row 1. The selection is attached only
    // afterwards, so this move isn't reported.
    Select(1);
    AttachSelection();
    return _list->rowCount();
}

void FlipViewLooping::WatchSource(const QVariant& source)
{
    // The old connections are dropped first; watching the same model twice would otherwise refill
    // the list twice for each change.
    for (const QMetaObject::Connection& connection : std::as_const(_sourceConnections))
        disconnect(connection);
    _sourceConnections.clear();
    _watched = source.value<QAbstractItemModel*>();
    if (!_watched)
        return;
    _sourceConnections << connect(_watched, &QAbstractItemModel::rowsInserted, this, &FlipViewLooping::UpdateList);
    _sourceConnections << connect(_watched, &QAbstractItemModel::rowsRemoved, this, &FlipViewLooping::UpdateList);
    _sourceConnections << connect(_watched, &QAbstractItemModel::rowsMoved, this, &FlipViewLooping::UpdateList);
    _sourceConnections << connect(_watched, &QAbstractItemModel::modelReset, this, &FlipViewLooping::UpdateList);
    _sourceConnections << connect(_watched, &QAbstractItemModel::dataChanged, this, &FlipViewLooping::UpdateList);
}

void FlipViewLooping::OnModelChanged()
{
    // Initialize sets the model itself and so triggers this slot again; the check for our own list
    // ends that round.
    if (_isLooping && !IsOurList(ItemsSource()))
        Initialize();
}

void FlipViewLooping::UpdateList()
{
    if (!_watched)
        return;
    // The view doesn't show our list yet, as after an empty start, so the whole set-up is needed
    // and not just a refill.
    if (!_list || !IsOurList(ItemsSource())) {
        Initialize();
        return;
    }
    // The selection is kept by its row: the copies stand where they stood.
    const int selected = SelectedIndex();
    const bool attached = bool(_selection);
    DetachSelection();
    _list->Fill(FlipViewList::ElementsOf(QVariant::fromValue<QAbstractItemModel*>(_watched)), _watched->roleNames());
    // The old row may no longer exist: if three elements shrink to one, row 4 is clamped to 2, the
    // last of three rows. An empty list gives 0.
    if (IsOurList(ItemsSource()))
        Select(std::clamp(selected, 0, std::max(0, _list->rowCount() - 1)));
    if (attached)
        AttachSelection();
}

void FlipViewLooping::SelectionChanged()
{
    // n counts the copies. With three elements n is 5: row 0 jumps to 3, the real last element,
    // and row 4 to 1, the real first. The jump changes the index again, but the next call finds a
    // real row and stops there.
    const int n = IsOurList(ItemsSource()) ? _list->rowCount() : Initialize();
    if (n <= 2)
        return;
    const int index = SelectedIndex();
    if (index == 0)
        Select(n - 2);
    else if (index == n - 1 || index == -1)
        Select(1);
}

void FlipViewLooping::AttachSelection()
{
    if (_selection || !_flipView)
        return;
    const QMetaObject* meta = _flipView->metaObject();
    const int property = meta->indexOfProperty("currentIndex");
    if (property < 0 || !meta->property(property).hasNotifySignal())
        return;
    // The slot is looked up by its text signature, so OnSelectionChanged has to stay a slot of
    // that exact name without parameters.
    const int slot = metaObject()->indexOfMethod("OnSelectionChanged()");
    // Queued, so the jump comes after the view has finished its own index change and not in the
    // middle of it.
    _selection = QMetaObject::connect(_flipView, meta->property(property).notifySignalIndex(), this, slot,
                                      Qt::QueuedConnection);
}

void FlipViewLooping::DetachSelection()
{
    if (_selection)
        disconnect(_selection);
    _selection = {};
}

bool FlipViewExtensions::GetIsLooping(QObject* flipView)
{
    // With false no attached object is created, so merely asking leaves the view untouched;
    // SetIsLooping passes true because it needs one.
    auto* attached = qobject_cast<FlipViewLooping*>(qmlAttachedPropertiesObject<FlipViewExtensions>(flipView, false));
    return attached && attached->IsLooping();
}

void FlipViewExtensions::SetIsLooping(QObject* flipView, bool value)
{
    if (auto* attached = qobject_cast<FlipViewLooping*>(qmlAttachedPropertiesObject<FlipViewExtensions>(flipView, true)))
        attached->SetIsLooping(value);
}

} // namespace Quillbeck::Vellix::App::Common
