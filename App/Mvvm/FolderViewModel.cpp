/*
 * Turns a library folder record into the texts, icon name and flags of one row. Getters compute
 * their answer from the shared folder record at each call and cache nothing. They accept a null
 * folder: texts come back empty, the icon is "Error" and the count is "-". The library is
 * consulted only for the book count.
 */
#include "Mvvm/FolderViewModel.h"

#include "Common/Strings.h"
#include "Model/Helpers/CustomPath.h"
#include "Model/Library.h"

namespace Quillbeck::Vellix::App::Mvvm {

using Common::Strings;
using Model::FolderType;
using Model::Helpers::CustomPath;

FolderViewModel::FolderViewModel(std::shared_ptr<Model::Folder> folder, const Model::Library* library, QObject* parent)
    : ViewModelBase(parent), _folder(std::move(folder)), _library(library)
{
}

QString FolderViewModel::Title() const
{
    if (!_folder)
        return {};
    if (!_folder->Available)
        return Strings::Get("ManageContent_CantFindFolder/Text");
    // Cloud folders show their friendly path. Only a null one falls back to the full path; an
    // empty but non-null string is shown as it is.
    if (_folder->FolderType == FolderType::OneDrive || _folder->FolderType == FolderType::GoogleDrive)
        return _folder->FriendlyPath.isNull() ? _folder->FullPath : _folder->FriendlyPath;
    // The last path element as it is: "Comics.2020" is a folder name, not a file name.
    QString path = _folder->FullPath;
    // With '/' as separator, "/books/Manga/" is cut to "/books/Manga", so the last element is not
    // empty. A lone separator is kept by the size test.
    while (path.size() > 1 && CustomPath::IsSeparator(path.back()))
        path.chop(1);
    const QString last = CustomPath::ExtractFile(path, true);
    return last.isEmpty() ? _folder->FullPath : last;
}

QString FolderViewModel::Path() const
{
    return _folder ? _folder->FullPath : QString();
}

QString FolderViewModel::FolderPath() const
{
    if (!_folder)
        return {};
    if (_folder->FolderType == FolderType::OneDrive)
        return Strings::Get("ManageContent_OneDriveDirectory");
    if (_folder->FolderType == FolderType::GoogleDrive)
        return Strings::Get("ManageContent_GoogleDriveDirectory");
    // A folder with no parent shows its own full path.
    const QString parent = _folder->FullPath.isEmpty() ? QString() : CustomPath::ExtractFolder(_folder->FullPath);
    return parent.isEmpty() ? _folder->FullPath : parent;
}

QString FolderViewModel::FolderIcon() const
{
    if (!_folder || !_folder->Available)
        return QStringLiteral("Error");
    switch (_folder->FolderType) {
    case FolderType::OneDrive: return QStringLiteral("OneDrive");
    case FolderType::Dropbox: return QStringLiteral("Dropbox");
    case FolderType::GoogleDrive: return QStringLiteral("GoogleDrive");
    case FolderType::Local: break;
    }
    return QStringLiteral("Local");
}

bool FolderViewModel::Available() const
{
    return _folder && _folder->Available;
}

bool FolderViewModel::IsNumberOfComicsKnown() const
{
    return _folder && _folder->FolderType == FolderType::Local;
}

QString FolderViewModel::BooksCount() const
{
    // The dash stands for a count that cannot be asked for: the folder is not local, or there is
    // no library.
    if (!IsNumberOfComicsKnown() || !_library)
        return QStringLiteral("-");
    return Strings::Format(Strings::Get("ManageContent_ComicBooksCount"),
                           {QString::number(_library->GetAllBooksInFolder(*_folder))});
}

} // namespace Quillbeck::Vellix::App::Mvvm
