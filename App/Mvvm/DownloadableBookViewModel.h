#pragma once
#include "Framework/Utils/Event.h"
#include "Model/Book.h"
#include "Model/Shelf.h"
#include "Mvvm/ViewModelBase.h"

#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <variant>

namespace Quillbeck::Vellix::Model {
class Library;
}

namespace Quillbeck::Vellix::App::Mvvm {

class AsyncRelayCommand;

// What a tile or a downloads row is made from: a book, a shelf, or nothing.
struct SourceObject
{
    Model::BookPtr Book;
    Model::ShelfPtr Shelf;
    explicit operator bool() const { return Book || Shelf; }
};

// The remote state of a book as a tile shows it: whether it can be downloaded or copied to
// the device, the running download's progress and error, and the unavailable overlay.
class DownloadableBookViewModel : public ViewModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tiles are made by the view models")
    Q_PROPERTY(bool IsCopyingLocally READ IsCopyingLocally WRITE SetIsCopyingLocally NOTIFY IsCopyingLocallyChanged)
    Q_PROPERTY(double DownloadProgress READ DownloadProgress WRITE SetDownloadProgress NOTIFY DownloadProgressChanged)
    Q_PROPERTY(bool DownloadError READ DownloadError WRITE SetDownloadError NOTIFY DownloadErrorChanged)
    Q_PROPERTY(bool IsRemote READ IsRemote NOTIFY IsRemoteChanged)
    Q_PROPERTY(bool IsAvailableForDownload READ IsAvailableForDownload NOTIFY IsAvailableForDownloadChanged)
    Q_PROPERTY(bool IsDownloading READ IsDownloading NOTIFY IsDownloadingChanged)
    Q_PROPERTY(bool IsCopiedLocally READ IsCopiedLocally NOTIFY IsCopiedLocallyChanged)
    Q_PROPERTY(bool CanBeCopiedLocally READ CanBeCopiedLocally NOTIFY CanBeCopiedLocallyChanged)
    Q_PROPERTY(QUrl IsUnavailable READ IsUnavailable NOTIFY IsUnavailableChanged)
    Q_PROPERTY(bool IsUnavailableBool READ IsUnavailableBool NOTIFY IsUnavailableBoolChanged)
    Q_PROPERTY(QUrl BlackImg READ BlackImg CONSTANT)
    Q_PROPERTY(Quillbeck::Vellix::App::Mvvm::AsyncRelayCommand* CancelDownload READ CancelDownload CONSTANT)
public:
    static constexpr const char* BlackImgUrl = "qrc:/qt/qml/Vellix/Assets/bg_unavailable_book.svg";

    // `library` answers which library folders are unavailable; it outlives the view model.
    explicit DownloadableBookViewModel(Model::Library* library, QObject* parent = nullptr);
    ~DownloadableBookViewModel() override;

    bool IsCopyingLocally() const { return _isCopyingLocally; }
    void SetIsCopyingLocally(bool value);
    double DownloadProgress() const { return _downloadProgress; }
    void SetDownloadProgress(double value);
    bool DownloadError() const { return _downloadError; }
    void SetDownloadError(bool value);

    bool IsRemote() const;
    bool IsAvailableForDownload() const;
    bool IsDownloading() const;
    bool IsCopiedLocally() const;
    bool CanBeCopiedLocally() const;
    QUrl IsUnavailable() const;
    bool IsUnavailableBool() const;
    QUrl BlackImg() const { return QUrl(QString::fromLatin1(BlackImgUrl)); }
    AsyncRelayCommand* CancelDownload();

    // The book or shelf behind the row. The base has none to give and fails.
    virtual SourceObject GetSourceObject() const;

    virtual QCoro::Task<void> StartDownload();
    virtual QCoro::Task<void> ResumeDownload();
    QCoro::Task<void> TryResumeDownload();

    // Bound marks read the book's flags again after every download transition.
    void DownloadPropertiesChanged();
    void RaiseIsUnavailableChange();

    // Copies a network book to the device, and gives that copy up again.
    QCoro::Task<void> CopyToLocal();
    QCoro::Task<void> RemoveLocalCopy();

    // Whether the book lies in a local library folder that is not available (whole path
    // components, or the folder's id), and has no copy on the device.
    static bool IsInUnavailableFolder(const Model::Book& book, const Model::Library* library);

Q_SIGNALS:
    void IsCopyingLocallyChanged();
    void DownloadProgressChanged();
    void DownloadErrorChanged();
    void IsRemoteChanged();
    void IsAvailableForDownloadChanged();
    void IsDownloadingChanged();
    void IsCopiedLocallyChanged();
    void CanBeCopiedLocallyChanged();
    void IsUnavailableChanged();
    void IsUnavailableBoolChanged();

protected:
    void OnDispose() override;
    virtual void book_DownloadCompleted();
    virtual void book_DownloadErrored();
    virtual void book_DownloadProgress(int percent);

    void SubscribeDownloadHandlers(const Model::BookPtr& book);
    void UnsubscribeDownloadHandlers();
    bool HasDownloadHandlers() const { return !_downloadSubscriptions.empty(); }
    // The book whose unavailability is shown: the source book, or a shelf's background book.
    virtual Model::BookPtr UnavailabilityBook() const;
    Model::Library* LibraryModel() const { return _library; }

private:
    static QCoro::Task<void> CancelDownloadAsync(QPointer<DownloadableBookViewModel> self);

    Model::Library* _library;
    AsyncRelayCommand* _cancelDownload = nullptr;
    bool _isCopyingLocally = false;
    double _downloadProgress = 0;
    bool _downloadError = false;
    std::vector<Framework::Utils::EventSubscription> _downloadSubscriptions;
};

} // namespace Quillbeck::Vellix::App::Mvvm
