/*
 * Forwards the reading view's requests to the settings, the library, the parser factory and the
 * book itself. The forwarding methods are virtual and the current instance can be swapped, so a
 * test can replace them. The one piece of state is the pointer behind CurrentServices, which
 * Current fills on demand and SetCurrent replaces. Asynchronous calls take their book by value, so
 * the coroutine frame holds its own pointer while suspended.
 */
#include "Mvvm/ReadServices.h"

#include "Common/StartScreenManager.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Helpers/DeviceManager.h"
#include "Model/Library.h"
#include "Model/Parsers/BookParserFactory.h"
#include "Platform/DisplayRequest.h"

namespace Quillbeck::Vellix::App::Mvvm {

namespace {
// Returns a reference to the static pointer, so callers can replace it as well as read it; it
// starts out empty.
std::shared_ptr<ReadServices>& CurrentServices()
{
    static std::shared_ptr<ReadServices> services;
    return services;
}
} // namespace

ReadServices::~ReadServices() = default;

std::shared_ptr<ReadServices> ReadServices::Current()
{
    if (!CurrentServices())
        CurrentServices() = std::make_shared<ReadServices>();
    return CurrentServices();
}

// Passing null makes the next Current call create the default services again; whoever holds the
// former object keeps it alive.
void ReadServices::SetCurrent(std::shared_ptr<ReadServices> services)
{
    CurrentServices() = std::move(services);
}

Model::Settings& ReadServices::GetSettings()
{
    return Model::Settings::Instance();
}

// Goes through the same Settings::Instance as GetSettings, so changes made through that reference
// need no handing over before the save.
QCoro::Task<void> ReadServices::SaveSettings()
{
    co_await Model::Settings::Instance().Save();
}

std::shared_ptr<Model::Parsers::IBookParser> ReadServices::GetParser(const Model::Book& book)
{
    return std::shared_ptr<Model::Parsers::IBookParser>(Model::Parsers::BookParserFactory::GetParser(book));
}

QCoro::Task<QString> ReadServices::GetStorageItem(Model::BookPtr book)
{
    auto item = book->GetStorageItem();
    co_return co_await std::move(item);
}

Model::BookPtr ReadServices::GetPrevBook(const Model::BookPtr& book)
{
    return Model::Library::Instance().GetPrevBook(book);
}

Model::BookPtr ReadServices::GetNextBook(const Model::BookPtr& book)
{
    return Model::Library::Instance().GetNextBook(book);
}

Model::ShelfPtr ReadServices::FindShelf(const Model::BookPtr& book)
{
    return Model::Library::Instance().FindShelf(book);
}

// A null shelf counts as the root, and is settled before the library is asked.
bool ReadServices::IsRootShelf(const Model::ShelfPtr& shelf)
{
    return !shelf || shelf == Model::Library::Instance().Shelf;
}

QCoro::Task<void> ReadServices::SetCurrentPage(Model::BookPtr book, int page)
{
    co_await book->SetCurrentPage(page);
}

QCoro::Task<void> ReadServices::SetPageCount(Model::BookPtr book, int count)
{
    co_await book->SetPageCount(count);
}

QCoro::Task<void> ReadServices::SaveBook(Model::BookPtr book)
{
    co_await book->Save();
}

QCoro::Task<void> ReadServices::SaveScrollOffset(Model::BookPtr book, double x, double y)
{
    co_await book->SaveScrollOffset(x, y);
}

QCoro::Task<void> ReadServices::GenerateLargeThumbnail(Model::BookPtr book)
{
    // The wait is bounded through TimeoutAfter; an exception from it passes on to whoever awaits
    // this task.
    auto generating = Framework::Utils::ThreadHelper::TimeoutAfter(Model::Library::Instance().GenerateThumbnail(book), 20000);
    co_await std::move(generating);
}

QCoro::Task<void> ReadServices::UpdateAppTile(Model::BookPtr book)
{
    co_await App::Common::StartScreenManager::UpdateAppTile(std::move(book));
}

QCoro::Task<void> ReadServices::ClearAppTile()
{
    co_await App::Common::StartScreenManager::ClearAppTile();
}

QCoro::Task<void> ReadServices::Download(Model::BookPtr book)
{
    co_await book->Download();
}

std::unique_ptr<Platform::IDisplayRequest> ReadServices::CreateDisplayRequest()
{
    return Platform::DisplayRequest::Create();
}

bool ReadServices::IsPhone()
{
    return Model::Helpers::DeviceManager::IsPhone();
}

} // namespace Quillbeck::Vellix::App::Mvvm
