// The downloads list: rows from the running downloads, once each, their texts, and clearing.
#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Book.h"
#include "Model/Storage/ConnectorFactory.h"
#include "Mvvm/DownloadItemViewModel.h"
#include "Mvvm/DownloadListViewModel.h"
#include "common/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using namespace Quillbeck::Vellix;
using App::Mvvm::DownloadItemViewModel;
using App::Mvvm::DownloadListViewModel;
using Framework = Quillbeck::Framework::Utils::ThreadHelper;
using Model::Book;
using Model::BookPtr;
using Model::Storage::DownloadingBook;
using VellixTest::Await;

// The name goes into both the id and the title, so two names give two distinct books. The default
// folder type is one that has a connector, which the colour check of a row relies on.
BookPtr Remote(const QString& name, Model::FolderType type = Model::FolderType::OneDrive)
{
    auto book = std::make_shared<Book>(QStringLiteral("id-") + name, name);
    book->IsRemote = true;
    book->FolderType = type;
    return book;
}

// Each test fills Downloads and builds its own list on Slow(). The source captures the fixture, so
// the list must not outlive it; being local to the test body, it is destroyed first.
class DownloadList : public ::testing::Test
{
protected:
    void SetUp() override { App::Common::Strings::LoadTranslations(); }
    // A source that answers after a pause, so that two loadings overlap.
    DownloadListViewModel::Source Slow()
    {
        // The call is counted before the pause and Downloads is read after it. A loading that is
        // already waiting therefore returns what the list holds when the pause ends, not what it
        // held at the start.
        return [this]() -> QCoro::Task<QList<DownloadingBook>> {
            ++Calls;
            co_await Framework::Sleep(30);
            co_return Downloads;
        };
    }
    QList<DownloadingBook> Downloads;
    int Calls = 0;
};

TEST_F(DownloadList, ListsEachDownloadOnceEvenWhenLoadingsOverlap)
{
    DownloadListViewModel list(Slow());
    EXPECT_TRUE(list.NoDownloads()) << "no list before the first loading";
    EXPECT_FALSE(list.ClearCommand()->CanExecute());
    auto a = Remote("A");
    auto b = Remote("B");
    Downloads = {{QUuid::createUuid(), a, 10}, {QUuid::createUuid(), b, -3}};
    // The task is started but not awaited, so it is still in its 30 ms pause when the second
    // loading begins.
    auto first = list.LoadList();
    // In Fatal mode an inconsistent model signal aborts the run, so a wrong row insertion during
    // the overlap cannot pass unnoticed.
    QAbstractItemModelTester tester(list.CurrentDownloads(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto second = list.LoadList();
    Await(std::move(first));
    Await(std::move(second));
    // Two calls prove that both loadings really asked the source. Without this check, a list that
    // skipped the second loading would pass for the wrong reason.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return Calls == 2; }));
    // The condition is never true, so this just runs the event loop for 80 ms. Rows added late
    // would be there before they are counted.
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(80));
    const auto rows = list.Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->Name(), QStringLiteral("A"));
    EXPECT_EQ(rows[1]->DownloadProgress(), 0) << "a negative progress shows as 0";
    EXPECT_FALSE(list.NoDownloads());

    // A folder book listed again under another of its page transfers is the same row.
    Downloads = {{QUuid::createUuid(), a, 0}};
    // Book A comes back under a new id and B is missing from the source. The count stays at 2: A
    // gets no second row, and B is not dropped for being absent.
    Await(list.LoadList());
    EXPECT_EQ(list.Rows().size(), 2);
}

TEST_F(DownloadList, RowTextsFollowTheBooksEvents)
{
    DownloadListViewModel list(Slow());
    auto book = Remote("Saga");
    Downloads = {{QUuid::createUuid(), book, 0}};
    Await(list.LoadList());
    auto* row = list.Rows().value(0);
    ASSERT_TRUE(row);
    QStringList changes;
    // Connected after the loading, so the list holds only the changes made by the steps below.
    QObject::connect(row, &App::Mvvm::ViewModelBase::PropertyChanged, [&](const QString& name) { changes << name; });

    book->UpdateDownloadProgress(42);
    const QString inProgress = App::Common::Strings::Get("Download_DownloadInProgress");
    // The number is formatted with the user's locale, so the expected text is built the same way
    // instead of being written out.
    EXPECT_EQ(row->StatusText(), inProgress + QStringLiteral(" - ") + QLocale().toString(42) + QStringLiteral("%"));
    EXPECT_DOUBLE_EQ(row->ProgressPercent(), 0.42);
    EXPECT_TRUE(changes.contains(QStringLiteral("StatusText")));
    EXPECT_TRUE(row->IsInProgress());

    // A fraction must survive in the text: 99.5 is neither cut to 99 nor rounded up to the
    // completed state.
    row->SetDownloadProgress(99.5);
    EXPECT_TRUE(row->StatusText().contains(QLocale().toString(99.5)));
    row->SetDownloadProgress(100);
    EXPECT_EQ(row->StatusText(), App::Common::Strings::Get("Download_DownloadComplete"));
    EXPECT_TRUE(row->IsDone());
    // The progress is still 100 here, so this shows that an error wins over completion in the text
    // and in IsDone.
    row->SetDownloadError(true);
    EXPECT_EQ(row->StatusText(), App::Common::Strings::Get("Download_ErrorWhileDownload"));
    EXPECT_FALSE(row->IsDone());
    EXPECT_FALSE(row->IsInProgress());

    EXPECT_EQ(row->Color(), QColor(Model::Storage::ConnectorFactory::GetConnector(Model::FolderType::OneDrive)->GetColor()));
    // A local book has no connector colour to show, and asking for one throws instead of returning
    // a default.
    DownloadItemViewModel local(QUuid::createUuid(), Remote("L", Model::FolderType::Local), 0, &list);
    EXPECT_THROW(local.Color(), std::invalid_argument);
}

TEST_F(DownloadList, ClearingKeepsOnlyTheDownloadsStillRunning)
{
    DownloadListViewModel list(Slow());
    // Clearing before the first loading, when there is no list yet, must do no harm.
    list.Clear();
    auto done = Remote("Done");
    auto failed = Remote("Failed");
    auto running = Remote("Running");
    running->IsDownloading = true;
    // The three rows cover the three outcomes: finished at 100, failed at 30 and running at 30.
    // The last two differ only by the error set below and by IsDownloading.
    Downloads = {{QUuid::createUuid(), done, 100}, {QUuid::createUuid(), failed, 30}, {QUuid::createUuid(), running, 30}};
    Await(list.LoadList());
    list.Rows()[1]->SetDownloadError(true);
    ASSERT_TRUE(list.ClearCommand()->CanExecute());
    // The command drops the finished and the failed row and keeps the running one.
    list.ClearCommand()->Execute();
    ASSERT_EQ(list.Rows().size(), 1);
    EXPECT_EQ(list.Rows()[0]->GetBook(), running);
    // Unlike the command, a direct Clear() removes the running row as well, and with no rows left
    // the command is disabled again.
    list.Clear();
    EXPECT_TRUE(list.NoDownloads());
    EXPECT_FALSE(list.ClearCommand()->CanExecute());
}

} // namespace
