#include "Model/Storage/ConnectorFactory.h"

#include <array>

namespace Quillbeck::Vellix::Model::Storage {

namespace {

using Framework::Utils::NotSupportedException;

// Answers for a drive whose connector is not installed: nothing is downloading, and any
// transfer or listing fails plainly instead of waiting forever.
class StandInConnector final : public IConnector
{
public:
    explicit StandInConnector(Model::FolderType type) : _type(type) {}

    QString GetVellixSchemePrefix() const override { return {}; }
    void ClearCredentials() override {}
    QCoro::Task<void> DownloadBook(BookPtr) override
    {
        throw NotSupportedException("This cloud drive is not available.");
        co_return;
    }
    QCoro::Task<void> ResumeDownloadBook(BookPtr) override
    {
        throw NotSupportedException("This cloud drive is not available.");
        co_return;
    }
    QCoro::Task<bool> IsDownloadingBook(BookPtr) override { co_return false; }
    QCoro::Task<void> CancelDownload(BookPtr) override { co_return; }
    QCoro::Task<RemoteFolderData> GetFolderContent(QString, QString) override
    {
        throw NotSupportedException("This cloud drive is not available.");
        co_return RemoteFolderData{};
    }
    QCoro::Task<QList<DownloadingBook>> GetAllDownloads() override { co_return QList<DownloadingBook>{}; }
    void CancelAllDownloads() override {}
    Model::FolderType GetFolderType() const override { return _type; }
    QString GetColor() const override { return QStringLiteral("#515C6B"); }
    bool IsLoggedIn() const override { return false; }
    QCoro::Task<int64_t> GetSyncSize(BookPtr) override
    {
        throw NotSupportedException("This cloud drive is not available.");
        co_return 0;
    }

private:
    Model::FolderType _type;
};

std::shared_ptr<IConnector>& Slot(Model::FolderType type)
{
    static std::array<std::shared_ptr<IConnector>, 4> slots;
    return slots[static_cast<size_t>(type)];
}

bool HasConnector(Model::FolderType type)
{
    return type == Model::FolderType::OneDrive || type == Model::FolderType::Dropbox
        || type == Model::FolderType::GoogleDrive;
}

} // namespace

std::shared_ptr<IConnector> ConnectorFactory::GetConnector(Model::FolderType type)
{
    if (!HasConnector(type))
        throw UnsupportedFolderTypeException();
    auto& slot = Slot(type);
    if (!slot)
        slot = std::make_shared<StandInConnector>(type);
    return slot;
}

std::shared_ptr<IConnector> ConnectorFactory::GetConnector(const Book& book)
{
    return GetConnector(book.FolderType);
}

void ConnectorFactory::SetConnector(Model::FolderType type, std::shared_ptr<IConnector> connector)
{
    if (!HasConnector(type))
        throw UnsupportedFolderTypeException();
    Slot(type) = std::move(connector);
}

} // namespace Quillbeck::Vellix::Model::Storage
