#pragma once
#include "Model/Book.h"
#include "Model/Parsers/IBookParser.h"
#include "Model/Settings.h"
#include "Model/Shelf.h"
#include "Platform/IDisplayRequest.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace Quillbeck::Vellix::App::Mvvm {

// What the reading view asks of the model: the parser of a book, its file, its neighbours
// in the library, the saves. The application hands the reading view this object, tests a
// double.
class ReadServices
{
public:
    virtual ~ReadServices();

    virtual Model::Settings& GetSettings();
    virtual QCoro::Task<void> SaveSettings();

    // Shared: the view and its running page loads keep the parser until the last returns.
    virtual std::shared_ptr<Model::Parsers::IBookParser> GetParser(const Model::Book& book);
    virtual QCoro::Task<QString> GetStorageItem(Model::BookPtr book);

    virtual Model::BookPtr GetPrevBook(const Model::BookPtr& book);
    virtual Model::BookPtr GetNextBook(const Model::BookPtr& book);
    virtual Model::ShelfPtr FindShelf(const Model::BookPtr& book);
    virtual bool IsRootShelf(const Model::ShelfPtr& shelf);

    virtual QCoro::Task<void> SetCurrentPage(Model::BookPtr book, int page);
    virtual QCoro::Task<void> SetPageCount(Model::BookPtr book, int count);
    virtual QCoro::Task<void> SaveBook(Model::BookPtr book);
    virtual QCoro::Task<void> SaveScrollOffset(Model::BookPtr book, double x, double y);
    virtual QCoro::Task<void> GenerateLargeThumbnail(Model::BookPtr book);
    virtual QCoro::Task<void> Download(Model::BookPtr book);
    // The application tile shows the book being read.
    virtual QCoro::Task<void> UpdateAppTile(Model::BookPtr book);
    virtual QCoro::Task<void> ClearAppTile();

    virtual std::unique_ptr<Platform::IDisplayRequest> CreateDisplayRequest();
    virtual bool IsPhone();

    // The services of a normal run, and the one tests put in their place.
    static std::shared_ptr<ReadServices> Current();
    static void SetCurrent(std::shared_ptr<ReadServices> services);
};

} // namespace Quillbeck::Vellix::App::Mvvm
