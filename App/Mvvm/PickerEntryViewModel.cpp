/*
 * Turns one remote item into display texts: the date or kind is fixed at construction, the file
 * type is worked out on each read.
 */
#include "Mvvm/PickerEntryViewModel.h"

#include "Common/Strings.h"
#include "Model/Helpers/CustomPath.h"

#include <QLocale>

namespace Quillbeck::Vellix::App::Mvvm {

PickerEntryViewModel::PickerEntryViewModel(const Model::Storage::RemoteItemData& item, QObject* parent)
    : ViewModelBase(parent), _name(item.Name), _isFolder(item.IsFolder), _path(item.Path)
{
    // A date of 1 January of year 1 or earlier counts as missing, just like an invalid one.
    if (item.Modified.isValid() && item.Modified.date() > QDate(1, 1, 1))
        _date = QLocale().toString(item.Modified.toLocalTime().date(), QLocale::ShortFormat);
    else
        _date = Common::Strings::Get(_isFolder ? "Picker_FolderType" : "Picker_FileType");
}

QString PickerEntryViewModel::FileType() const
{
    if (_isFolder)
        return Common::Strings::Get("Picker_FolderType");
    QString extension = Model::Helpers::CustomPath::GetExtension(_name);
    // Strips every leading dot, so an extension ".pdf" ends as "PDF" and a lone "." falls through
    // to the plain file label.
    while (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    if (extension.isEmpty())
        return Common::Strings::Get("Picker_FileType");
    return Common::Strings::Format(Common::Strings::Get("Picker_FileTypeExtension"), {extension.toUpper()});
}

} // namespace Quillbeck::Vellix::App::Mvvm
