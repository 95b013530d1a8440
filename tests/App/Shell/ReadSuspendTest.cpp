#include "ShellFixture.h"

#include "Common/FolderPickerNavigationData.h"
#include "Framework/Utils/ThreadHelper.h"

using namespace ShellTest;
using Common::PageNames::Read;

namespace {

// A reading page whose scroll offsets take until the test lets them go.
class SlowReadPage : public FakeReadPage
{
public:
    bool released = false;
    QCoro::Task<void> MemorizeScrollOffsets() override
    {
        calls << QStringLiteral("Memorize");
        while (!released)
            co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(5);
    }
};

} // namespace

TEST(LifeCycle, AWindowShownAgainWhileHidingStillPreloads)
{
    Shell shell(true);
    shell.Launch();
    SlowReadPage reader;
    shell.Frame()->Navigate(Read, QVariant::fromValue(shell.services->AddBook(QStringLiteral("Open"))));
    shell.Frame()->SetContent(&reader);

    // Hidden, and shown again before the offsets are saved.
    Quillbeck::Framework::Utils::ThreadHelper::FireAndForget(shell.Code()->OnWindowHidden(), "hiding");
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return reader.calls.contains(QStringLiteral("Memorize")); }));
    VellixTest::Await(shell.Code()->App_Resuming());
    ASSERT_TRUE(reader.calls.contains(QStringLiteral("Resume")));
    reader.released = true;
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(100));

    // Nothing of the hiding lands after the resume.
    EXPECT_LT(reader.calls.lastIndexOf(QStringLiteral("Preload off")), reader.calls.indexOf(QStringLiteral("Resume")))
        << reader.calls.join(QStringLiteral(", ")).toStdString();
    shell.Frame()->SetContent(nullptr);
}

