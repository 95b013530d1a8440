/*
 * Holds the change notification and disposal that view models share. Setters return early on an
 * equal value, then announce the property by name, which raises its own signal first and
 * PropertyChanged after it.
 */
#include "Mvvm/ViewModelBase.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace Quillbeck::Vellix::App::Mvvm {

ViewModelBase::ViewModelBase(QObject* parent) : QObject(parent) {}

ViewModelBase::~ViewModelBase() = default;

void ViewModelBase::SetDisplayName(const QString& value)
{
    if (_displayName == value)
        return;
    _displayName = value;
    OnPropertyChanged(QStringLiteral("DisplayName"));
}

void ViewModelBase::SetMasterViewModel(ViewModelBase* value)
{
    if (_masterViewModel == value)
        return;
    _masterViewModel = value;
    OnPropertyChanged(QStringLiteral("MasterViewModel"));
}

void ViewModelBase::Dispose()
{
    if (_disposed)
        return;
    // Set before OnDispose runs, so a Dispose call from within an override returns at once.
    _disposed = true;
    OnDispose();
}

void ViewModelBase::OnPropertyChanged(const QString& propertyName)
{
    VerifyPropertyName(propertyName);
    const QMetaObject* meta = metaObject();
    // An unknown name gives -1; its own signal is skipped, but PropertyChanged still goes out.
    const int index = meta->indexOfProperty(propertyName.toUtf8().constData());
    if (index >= 0) {
        const QMetaProperty property = meta->property(index);
        // Notify signals without arguments can be raised generically; the others are the
        // subclass's to raise.
        if (property.hasNotifySignal() && property.notifySignal().parameterCount() == 0)
            property.notifySignal().invoke(this, Qt::DirectConnection);
    }
    Q_EMIT PropertyChanged(propertyName);
}

void ViewModelBase::VerifyPropertyName(const QString&) {}

void ViewModelBase::OnDispose() {}

} // namespace Quillbeck::Vellix::App::Mvvm
