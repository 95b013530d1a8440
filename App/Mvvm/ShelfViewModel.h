#pragma once
#include "Mvvm/BookListViewModel.h"

namespace Quillbeck::Vellix::App::Mvvm {

// The shelf page's view model: one shelf, remembered as the page to reopen at the next
// start, with a background from that shelf's book.
class ShelfViewModel : public BookListViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shelf page")
    Q_PROPERTY(QString Name READ Name NOTIFY NameChanged)
public:
    explicit ShelfViewModel(LibraryContextPtr context, QObject* parent = nullptr);

    QString Name() const;
    const Model::ShelfPtr& LoadedShelf() const { return _shelf; }

    void Load(Model::ShelfPtr shelf, bool alsoLoadBackgroundImage);
    // Builds the tiles again (another smart view): the shelf is found again by its path,
    // since a refresh replaces the shelf objects.
    void Reload();
    // The shelf found again after a refresh: the tiles follow the difference, and the saved
    // context is left alone (only navigation writes it).
    void Update(Model::ShelfPtr shelf);
    QCoro::Task<void> ReloadBackgroundImage();
    QCoro::Task<void> GetBackgroundImage() override;

Q_SIGNALS:
    void NameChanged();

protected:
    void OnDispose() override;

private:
    Model::ShelfPtr _shelf;
};

} // namespace Quillbeck::Vellix::App::Mvvm
