// The downloads of the last run are resumed behind the start: the start never waits for
// the services, and a failure of theirs never reaches it.
#include "Common/ModelAppServices.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/CloudDoubles.h"
#include "Model/Folder.h"
#include "Model/Library.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillbeck::Vellix;

// Plays a slow service and an offline one in turn. A failing call throws into its task before the
// first wait and leaves Answered as it was.
class SlowConnector : public VellixTest::FakeConnector
{
public:
    using FakeConnector::FakeConnector;
    QCoro::Task<QList<Model::Storage::DownloadingBook>> GetAllDownloads() override
    {
        if (Fail)
            throw std::runtime_error("offline");
        // The 300 ms keep the answer pending past the first check of Answered in the test; without
        // them the query could be done by then.
        co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(300);
        Answered = true;
        co_return QList<Model::Storage::DownloadingBook>{};
    }
    bool Fail = false;
    bool Answered = false;
};

TEST(ResumeAtStart, TheStartDoesNotWaitForTheServicesNorFailWithThem)
{
    auto& library = Model::Library::Instance();
    library.Folders.push_back(std::make_shared<Model::Folder>(QStringLiteral("cloud"), Model::FolderType::OneDrive));
    auto connector = std::make_shared<SlowConnector>(Model::FolderType::OneDrive);
    Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, connector);
    {
        App::Common::ModelAppServices services;
        VellixTest::Await(services.ResumeAllDownloads());
        EXPECT_FALSE(connector->Answered) << "the start went on before the service answered";
        // Lets the query that still runs behind the start finish, so that it does not overlap with
        // the failing one below.
        EXPECT_TRUE(VellixTest::SpinUntil([&] { return connector->Answered; }));

        connector->Fail = true;
        EXPECT_NO_THROW(VellixTest::Await(services.ResumeAllDownloads()));
        // The condition is never met, so this spends the whole 50 ms, time for a late failure to
        // show while the services still exist.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    // Connector, downloads and folders are held behind static calls and would otherwise outlast
    // this test.
    Model::Storage::ConnectorFactory::SetConnector(Model::FolderType::OneDrive, nullptr);
    Model::Storage::CloudServices::SetDownloads(nullptr);
    library.Folders.clear();
}

} // namespace
