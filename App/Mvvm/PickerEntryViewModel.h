#pragma once
#include "Model/Storage/RemoteFolderData.h"
#include "Mvvm/ViewModelBase.h"

namespace Quillbeck::Vellix::App::Mvvm {

// One listed item of the remote folder picker.
class PickerEntryViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the picker's view model")
    Q_PROPERTY(QString Name READ Name CONSTANT)
    Q_PROPERTY(QString Date READ Date CONSTANT)
    Q_PROPERTY(bool IsFolder READ IsFolder CONSTANT)
    Q_PROPERTY(QString Path READ Path CONSTANT)
    Q_PROPERTY(QString FileType READ FileType CONSTANT)
public:
    explicit PickerEntryViewModel(const Model::Storage::RemoteItemData& item, QObject* parent = nullptr);

    QString Name() const { return _name; }
    // The short date of the last change, or the kind of item when the service gave none.
    QString Date() const { return _date; }
    bool IsFolder() const { return _isFolder; }
    QString Path() const { return _path; }
    QString FileType() const;

private:
    QString _name;
    QString _date;
    bool _isFolder = false;
    QString _path;
};

} // namespace Quillbeck::Vellix::App::Mvvm
