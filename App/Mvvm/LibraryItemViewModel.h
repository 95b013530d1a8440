#pragma once
#include "Framework/Utils/Event.h"
#include "Model/Helpers/ImageHelper.h"
#include "Mvvm/DownloadableBookViewModel.h"

#include <QRectF>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Quillbeck::Vellix::App::Mvvm {

class BookListViewModel;

enum class ItemType { Shelf = 0, Book = 1 };

// One tile of a library grid: a book or a shelf, with its title, status line, progress,
// thumbnail and the marks the grid draws. Selection state lives here too, so that it
// survives the grid's delegate reuse and a refresh of the list.
class LibraryItemViewModel : public DownloadableBookViewModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tiles are made by the view models")
    Q_PROPERTY(int ItemType READ ItemTypeValue CONSTANT)
    Q_PROPERTY(QString Kind READ Kind CONSTANT)
    Q_PROPERTY(QString Id READ IdText CONSTANT)
    Q_PROPERTY(QString Title READ Title NOTIFY TitleChanged)
    Q_PROPERTY(QString Trigramme READ Trigramme NOTIFY TitleChanged)
    Q_PROPERTY(QString Subtitle READ Subtitle NOTIFY SubtitleChanged)
    Q_PROPERTY(double Progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(bool IsBig READ IsBig WRITE SetIsBig NOTIFY IsBigChanged)
    Q_PROPERTY(bool HasThumbnail READ HasThumbnail NOTIFY HasThumbnailChanged)
    Q_PROPERTY(QUrl Image READ Image NOTIFY ImageChanged)
    Q_PROPERTY(QUrl ShelfLookImage READ ShelfLookImage NOTIFY ShelfLookImageChanged)
    Q_PROPERTY(bool IsSearchResult READ IsSearchResult CONSTANT)
    Q_PROPERTY(bool IsShelf READ IsShelf NOTIFY IsShelfChanged)
    Q_PROPERTY(QString FullPath READ FullPath CONSTANT)
    Q_PROPERTY(bool IsUnread READ IsUnread NOTIFY IsUnreadChanged)
    Q_PROPERTY(bool IsInProgress READ IsInProgress NOTIFY IsInProgressChanged)
    Q_PROPERTY(bool IsCompleted READ IsCompleted NOTIFY IsCompletedChanged)
    Q_PROPERTY(bool IsReadStarted READ IsReadStarted NOTIFY IsReadStartedChanged)
    Q_PROPERTY(bool IsFavorite READ IsFavorite NOTIFY IsFavoriteChanged)
    Q_PROPERTY(bool IsHidden READ IsHidden NOTIFY IsHiddenChanged)
    Q_PROPERTY(bool IsAvailableInKidsCorner READ IsAvailableInKidsCorner NOTIFY IsAvailableInKidsCornerChanged)
    Q_PROPERTY(QString NoThumbnailColor READ NoThumbnailColor NOTIFY NoThumbnailColorChanged)
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE SetIsSelected NOTIFY IsSelectedChanged)
    // The library gave up making the picture of the tile's book: it cannot be read.
    Q_PROPERTY(bool IsThumbnailFailed READ IsThumbnailFailed NOTIFY IsThumbnailFailedChanged)
public:
    using ThumbnailSize = Model::Helpers::ImageHelper::ThumbnailSize;
    static constexpr const char* ShelfLookImageUrl = "qrc:/qt/qml/Vellix/Assets/bg_library_shelf.svg";

    LibraryItemViewModel(Model::Library* library, QObject* parent = nullptr);
    ~LibraryItemViewModel() override;

    // The two factories. `library` answers folder availability and shelf backgrounds.
    static LibraryItemViewModel* CreateFromBook(const Model::BookPtr& book, ViewModelBase* masterVm,
                                                Model::Library* library, QObject* parent = nullptr);
    static LibraryItemViewModel* CreateFromShelf(const Model::ShelfPtr& shelf, ViewModelBase* masterVm,
                                                 Model::Library* library, QObject* parent = nullptr);

    SourceObject GetSourceObject() const override { return {_book, _shelf}; }
    const Model::BookPtr& SourceBook() const { return _book; }
    const Model::ShelfPtr& SourceShelf() const { return _shelf; }
    // A refresh may hand the same book or shelf back as a new object.
    void SetSourceObject(const SourceObject& source);
    // After a refresh: the record (perhaps a new object), the title, the status, the
    // picture and the marks, read again; the tile itself and its selection stay.
    void RefreshFrom(const SourceObject& source, const QString& title);

    Mvvm::ItemType GetItemType() const { return _itemType; }
    int ItemTypeValue() const { return int(_itemType); }
    QString Kind() const { return _itemType == ItemType::Shelf ? QStringLiteral("Shelf") : QStringLiteral("Book"); }
    std::optional<QUuid> Id() const;
    QString IdText() const;

    // Whether the item has a start-screen tile. The pin command pins it, or unpins it when
    // it has one; a failure is logged and shown in the generic error dialog, and the task
    // then completes with false, as it does when the request is declined.
    bool IsPinned() const;
    QCoro::Task<bool> PinOrUnpin(QRectF placement = {});

    QString Title() const { return _title; }
    // Titles carry no notification of their own; a refresh that renames a tile raises one.
    void SetTitle(const QString& value);
    QString Trigramme();
    QString Subtitle() const { return _subtitle; }
    double Progress() const { return _progress; }
    bool IsBig() const { return _isBig; }
    void SetIsBig(bool value) { _isBig = value; }
    bool HasThumbnail() const { return _hasThumbnail; }
    QUrl Image() const { return _image; }
    QUrl ShelfLookImage() const { return _shelfLookImg; }
    bool IsSearchResult() const { return _isSearchResult; }
    void SetIsSearchResult(bool value) { _isSearchResult = value; }
    const Model::BookPtr& BackgroundBook() const { return _backgroundBook; }

    bool IsShelf() const { return bool(_shelf); }
    QString FullPath() const;
    bool IsUnread() const;
    bool IsInProgress() const;
    bool IsCompleted() const;
    bool IsReadStarted() const;
    bool IsFavorite() const;
    bool IsHidden() const;
    bool IsAvailableInKidsCorner() const;
    QString NoThumbnailColor() const;
    bool IsSelected() const { return _isSelected; }
    void SetIsSelected(bool value);
    bool IsThumbnailFailed() const;
    // Reads the thumbnail's state again (the loop counted another failure); raises the
    // change only when it changed.
    void RefreshThumbnailFailed();
    // After a failed change: the status and the marks as the record holds them.
    void ShowRecordState();
    // The library's own shelf of a shelf tile (the tile may hold a smart view's filtered
    // copy of it); the tile's shelf when the library has none of that id.
    Model::ShelfPtr LibraryShelf() const;

    // Selected without notifying the master list (a batch selection notifies it once).
    void SetIsSelectedQuietly(bool value);
    // Recomputes Subtitle and Progress from the record.
    void LoadStatus();
    void UpdateStatus() { LoadStatus(); }
    // Shows the thumbnail when the book has one; otherwise waits for the library's.
    QCoro::Task<void> GetImage();
    // The id of the book whose thumbnail the tile shows: its own book or a shelf's background.
    QUuid WantedThumbnailId() const;
    // The library made the thumbnail of `book` (again): show it, with a new address.
    void Library_ThumbnailGenerated(const Model::BookPtr& book);
    // The grid could not load the picture.
    Q_INVOKABLE void OnImageFailed();

    // The user's flags, on the tile's book or on every book of its shelf. The tile methods
    // raise what the tile shows; failures reach the caller.
    QCoro::Task<void> MarkAsRead(bool read);
    QCoro::Task<void> MarkAsFavorite(bool favorite);
    QCoro::Task<void> MarkAsHidden(bool hidden);
    QCoro::Task<void> MarkAsAvailableInKidsCorner(bool availableInKidsCorner);
    static QCoro::Task<void> MarkAsRead(Model::ShelfPtr shelf, bool read);
    // A failed save takes the book's change back before the failure goes on.
    static QCoro::Task<void> MarkAsRead(Model::BookPtr book, bool read);
    static QCoro::Task<void> MarkFavorite(Model::ShelfPtr shelf, bool favorite);
    static QCoro::Task<void> MarkFavorite(Model::BookPtr book, bool favorite);
    static QCoro::Task<void> MarkHidden(Model::ShelfPtr shelf, bool hidden);
    static QCoro::Task<void> MarkHidden(Model::BookPtr book, bool hidden);
    static QCoro::Task<void> MarkAsAvailableInKidsCorner(Model::ShelfPtr shelf, bool available);
    static QCoro::Task<void> MarkAsAvailableInKidsCorner(Model::BookPtr book, bool available);

    QCoro::Task<void> Remove();
    QCoro::Task<void> StartDownload() override;
    QCoro::Task<void> ResumeDownload() override;
    void MatchDataFrom(LibraryItemViewModel* other);

    // Every "[^A-Za-zÀ-ÖØ-öø-ÿ0-9]" removed, upper-cased, then the first three characters.
    static QString MakeTrigramme(const QString& title);
    // The subtitle and progress of a book, from its effective status.
    static std::pair<QString, double> BookStatusText(const Model::Book& book);

Q_SIGNALS:
    void TitleChanged();
    void SubtitleChanged();
    void ProgressChanged();
    void IsBigChanged();
    void HasThumbnailChanged();
    void ImageChanged();
    void ShelfLookImageChanged();
    void IsShelfChanged();
    void IsUnreadChanged();
    void IsInProgressChanged();
    void IsCompletedChanged();
    void IsReadStartedChanged();
    void IsFavoriteChanged();
    void IsHiddenChanged();
    void IsAvailableInKidsCornerChanged();
    void NoThumbnailColorChanged();
    void IsSelectedChanged();
    void IsThumbnailFailedChanged();

protected:
    void OnDispose() override;
    // What CreateFromBook does to a new tile (subclasses build their own tiles with it).
    void InitializeFromBook(const Model::BookPtr& book);
    Model::BookPtr UnavailabilityBook() const override;

private:
    void SetSubtitle(const QString& value);
    void SetProgress(double value);
    void SetHasThumbnail(bool value);
    void SetImage(const QUrl& value);
    void SetShelfLookImage(const QUrl& value);
    void UpdateXamlHelpers();
    void GetThumbnail();
    Model::BookPtr WantedThumbnailBook() const;
    BookListViewModel* MasterList() const;
    static QCoro::Task<void> MarkAsReadUnguarded(Model::BookPtr book, bool read);

    Model::BookPtr _book;
    Model::ShelfPtr _shelf;
    Mvvm::ItemType _itemType = ItemType::Book;
    QString _title;
    QString _trigramme;
    bool _hasTrigramme = false;
    QString _subtitle;
    Model::BookPtr _backgroundBook;
    double _progress = 0;
    bool _isBig = false;
    bool _hasThumbnail = false;
    QUrl _image;
    QUrl _shelfLookImg;
    bool _isSearchResult = false;
    bool _isSelected = false;
    bool _isThumbnailFailed = false;
    // Set while the tile waits for the library's thumbnail outside any list.
    Framework::Utils::EventSubscription _thumbnailSubscription;
};

} // namespace Quillbeck::Vellix::App::Mvvm
