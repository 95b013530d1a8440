#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Quillbeck::Vellix::App::Mvvm {

// Base of every view model. Each property is a Q_PROPERTY with its own NOTIFY signal;
// OnPropertyChanged(name) raises that signal and the generic PropertyChanged(name), so
// bindings refresh and tests can check exactly which names changed, in which order.
class ViewModelBase : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("View models are made by the pages")
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName NOTIFY DisplayNameChanged)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::ViewModelBase* MasterViewModel READ MasterViewModel WRITE
                   SetMasterViewModel NOTIFY MasterViewModelChanged)
public:
    explicit ViewModelBase(QObject* parent = nullptr);
    ~ViewModelBase() override;

    QString DisplayName() const { return _displayName; }
    void SetDisplayName(const QString& value);
    ViewModelBase* MasterViewModel() const { return _masterViewModel; }
    void SetMasterViewModel(ViewModelBase* value);
    bool ThrowOnInvalidPropertyName() const { return _throwOnInvalidPropertyName; }
    void SetThrowOnInvalidPropertyName(bool value) { _throwOnInvalidPropertyName = value; }

    // Releases what the view model holds; runs OnDispose once, whatever the number of calls.
    void Dispose();
    bool IsDisposed() const { return _disposed; }

Q_SIGNALS:
    void PropertyChanged(const QString& propertyName);
    void DisplayNameChanged();
    void MasterViewModelChanged();

protected:
    // Raised on the caller's thread; callers off the UI thread go through DoOnUiThread.
    void OnPropertyChanged(const QString& propertyName);
    virtual void VerifyPropertyName(const QString& propertyName);
    // Overrides release their own resources and then call the base.
    virtual void OnDispose();

private:
    QString _displayName;
    QPointer<ViewModelBase> _masterViewModel;
    bool _throwOnInvalidPropertyName = false;
    bool _disposed = false;
};

} // namespace Quillbeck::Vellix::App::Mvvm
