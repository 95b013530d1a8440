/*
 * Exposes a folder record to QML as read-only row data. The properties are CONSTANT, so a binding
 * is not told when the record changes later; a row that must show new values has to be built anew.
 */
#pragma once
#include "Model/Folder.h"
#include "Mvvm/ViewModelBase.h"

#include <memory>

namespace Quillbeck::Vellix::Model {
class Library;
}

namespace Quillbeck::Vellix::App::Mvvm {

// One row of the content page: a library folder. Rows raise nothing; the library view model
// replaces the whole list instead.
class FolderViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are made by the library view model")
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Path READ Path CONSTANT)
    Q_PROPERTY(QString FolderPath READ FolderPath CONSTANT)
    Q_PROPERTY(QString FolderIcon READ FolderIcon CONSTANT)
    Q_PROPERTY(bool Available READ Available CONSTANT)
    Q_PROPERTY(bool IsNumberOfComicsKnown READ IsNumberOfComicsKnown CONSTANT)
    Q_PROPERTY(QString BooksCount READ BooksCount CONSTANT)
public:
    FolderViewModel(std::shared_ptr<Model::Folder> folder, const Model::Library* library, QObject* parent = nullptr);

    const std::shared_ptr<Model::Folder>& Folder() const { return _folder; }
    QString Title() const;
    QString Path() const;
    QString FolderPath() const;
    QString FolderIcon() const;
    bool Available() const;
    bool IsNumberOfComicsKnown() const;
    QString BooksCount() const;

private:
    // Shared with whoever else holds the record; it may be null, which the getters handle.
    std::shared_ptr<Model::Folder> _folder;
    // Not owned, and may be null; otherwise it must outlive the row, since BooksCount reads it.
    const Model::Library* _library;
};

} // namespace Quillbeck::Vellix::App::Mvvm
