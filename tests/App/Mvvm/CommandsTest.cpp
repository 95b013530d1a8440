/*
 * Checks the commands that buttons bind to and the base class of the view models. Synchronous
 * commands run at once and turn a failure into a dialog; asynchronous ones are disabled from their
 * start until an execution ends, and pass a failure to whoever awaits them or, without an awaiter,
 * to a dialog. Coroutines are held at a gate or a short sleep so that the state in between can be
 * seen. The dialog service is shared by the tests, so open dialogs are closed after each one.
 */
#include "Common/DialogService.h"
#include "Common/Strings.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Mvvm/AsyncRelayCommand.h"
#include "Mvvm/RelayCommand.h"
#include "Mvvm/ViewModelBase.h"
#include "common/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

using namespace Quillbeck::Vellix::App;
using namespace Quillbeck::Vellix::App::Mvvm;
using Quillbeck::Framework::Utils::ArgumentNullException;

namespace {

// Holds a coroutine at a known point until the test calls Open. The signal is not remembered, so
// the coroutine must already be waiting when it is sent.
class Gate : public QObject
{
    Q_OBJECT
public:
    void Open() { Q_EMIT Opened(); }
Q_SIGNALS:
    void Opened();
};

class CloseDialogs : public ::testing::Test
{
protected:
    void TearDown() override
    {
        auto* dialogs = Common::DialogService::Instance();
        // A loop, because closing one dialog may bring up another that was queued behind it.
        while (dialogs->IsOpen())
            dialogs->Dismiss();
    }
};

using Commands = CloseDialogs;

TEST_F(Commands, RelayCommandsNeedAnAction)
{
    try {
        RelayCommand command{std::function<void()>()};
        FAIL() << "no failure";
    } catch (const ArgumentNullException& error) {
        // The exception's text is the name of the missing parameter.
        EXPECT_STREQ(error.what(), "execute");
    }
    EXPECT_THROW(RelayCommandOf<int>{std::function<void(int)>()}, ArgumentNullException);
    // The asynchronous command makes no check; executing it later shows the error instead.
    EXPECT_NO_THROW(AsyncRelayCommand{AsyncRelayCommand::Action()});
}

TEST_F(Commands, PredicatesDecideAndParametersConvert)
{
    int runs = 0;
    RelayCommand always([&] { ++runs; });
    EXPECT_TRUE(always.CanExecute());
    // A command without a parameter accepts an argument and drops it.
    always.Execute(QStringLiteral("ignored"));
    EXPECT_EQ(runs, 1);

    bool allowed = false;
    RelayCommand guarded([&] { ++runs; }, [&] { return allowed; });
    EXPECT_FALSE(guarded.CanExecute());
    // The predicate is asked on every call, so the new value counts without any notification.
    allowed = true;
    EXPECT_TRUE(guarded.CanExecute());

    int received = 0;
    RelayCommandOf<int> typed([&](int value) { received = value; }, [](int value) { return value > 2; });
    EXPECT_FALSE(typed.CanExecute(QVariant(2)));
    // The text "5" is converted to the command's int type before the predicate sees it, and 5 > 2
    // holds.
    EXPECT_TRUE(typed.CanExecute(QStringLiteral("5")));
    typed.Execute(QVariant(7));
    EXPECT_EQ(received, 7);

    QSignalSpy changed(&typed, &ICommand::CanExecuteChanged);
    typed.RaiseCanExecuteChanged();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Commands, AFailingSynchronousActionIsShownNotThrown)
{
    RelayCommand failing([] { throw std::runtime_error("broken"); });
    EXPECT_NO_THROW(failing.Execute());
    auto* dialogs = Common::DialogService::Instance();
    // The dialog may open after Execute has returned, so it is awaited.
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    EXPECT_TRUE(dialogs->Content().contains(QStringLiteral("broken")));
}

TEST_F(Commands, AsyncCommandIsDisabledWhileItRuns)
{
    Gate gate;
    AsyncRelayCommand command([&](QVariant) -> QCoro::Task<void> { co_await qCoro(&gate, &Gate::Opened); });
    QSignalSpy changed(&command, &ICommand::CanExecuteChanged);
    EXPECT_TRUE(command.CanExecute());
    // The action runs at once up to its first wait, so the disabled state can be checked on the
    // next line.
    command.Execute();
    EXPECT_FALSE(command.CanExecute());
    EXPECT_EQ(changed.count(), 1);
    gate.Open();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return command.CanExecute(); }));
    // One notification for becoming busy and one for becoming idle.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(Commands, AsyncFailureReachesTheAwaiterAndLeavesTheCommandIdle)
{
    AsyncRelayCommand command([](QVariant) -> QCoro::Task<void> {
        co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(1);
        throw std::runtime_error("no network");
    });
    QSignalSpy changed(&command, &ICommand::CanExecuteChanged);
    // ExecuteAsync hands the exception to its awaiter, and the command is ready again by the time
    // it arrives.
    EXPECT_THROW(VellixTest::Await(command.ExecuteAsync({})), std::runtime_error);
    EXPECT_TRUE(command.CanExecute());
    EXPECT_EQ(changed.count(), 2);
}

// A button's Execute must never let the failure into the event loop: Qt would end the process.
TEST_F(Commands, AsyncFailureFromAButtonIsLoggedAndShown)
{
    AsyncRelayCommand command([](QVariant) -> QCoro::Task<void> {
        co_await Quillbeck::Framework::Utils::ThreadHelper::Sleep(1);
        throw std::runtime_error("disk full");
    });
    command.Execute();
    auto* dialogs = Common::DialogService::Instance();
    ASSERT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    EXPECT_EQ(dialogs->Title(), Common::Strings::Get("Error_GenericErrorTitle"));
    // Only the end is compared: the error's own text stands on the last line, after a general
    // message.
    EXPECT_TRUE(dialogs->Content().endsWith(QStringLiteral("\ndisk full")));
    EXPECT_TRUE(command.CanExecute());

    // No action at all ends the same way.
    AsyncRelayCommand empty{AsyncRelayCommand::Action()};
    // The first dialog is closed so that the wait below can only be met by the second failure.
    dialogs->Dismiss();
    empty.Execute();
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return dialogs->IsOpen(); }));
    EXPECT_TRUE(empty.CanExecute());
}

TEST_F(Commands, ASecondExecutionIsNotRefusedAndTheFirstToEndSetsIdle)
{
    Gate first, second;
    int started = 0;
    AsyncRelayCommand command([&](QVariant which) -> QCoro::Task<void> {
        ++started;
        if (which.toInt() == 1)
            co_await qCoro(&first, &Gate::Opened);
        else
            co_await qCoro(&second, &Gate::Opened);
    });
    command.Execute(1);
    // Execute does not ask CanExecute itself; the disabled state is a hint to the button, not a
    // lock.
    command.Execute(2);
    EXPECT_EQ(started, 2);
    EXPECT_FALSE(command.CanExecute());
    first.Open();
    // The command counts as idle although the second execution is still held at its gate.
    EXPECT_TRUE(VellixTest::SpinUntil([&] { return command.CanExecute(); }));
    // Lets the second coroutine end while its gate still exists; its ending must not disturb the
    // idle state.
    second.Open();
    VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(command.CanExecute());
}

// A minimal view model: SetCount gives the base class only the property's name, and the base has
// to find and send CountChanged from it.
class Sample : public ViewModelBase
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)
public:
    int Count() const { return _count; }
    void SetCount(int value)
    {
        _count = value;
        OnPropertyChanged(QStringLiteral("Count"));
    }
    int disposed = 0;
Q_SIGNALS:
    void CountChanged();

protected:
    // Counts the calls and then passes on to the base, as an override has to.
    void OnDispose() override
    {
        ++disposed;
        ViewModelBase::OnDispose();
    }

private:
    int _count = 0;
};

TEST(ViewModelBase, RaisesTheNamedAndTheGenericChangeInOrder)
{
    Sample vm;
    QStringList names;
    QObject::connect(&vm, &ViewModelBase::PropertyChanged, [&](const QString& name) { names << name; });
    QSignalSpy count(&vm, &Sample::CountChanged);
    vm.SetCount(3);
    vm.SetDisplayName(QStringLiteral("Shelf"));
    vm.SetDisplayName(QStringLiteral("Shelf"));
    // Setting the same display name twice is announced once, so the list holds two names for three
    // calls.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Count"), QStringLiteral("DisplayName")}));
    EXPECT_EQ(count.count(), 1);
}

TEST(ViewModelBase, DisposesOnce)
{
    Sample vm;
    vm.Dispose();
    // The second call must do nothing, so OnDispose may rely on running once.
    vm.Dispose();
    EXPECT_EQ(vm.disposed, 1);
    EXPECT_TRUE(vm.IsDisposed());
}

} // namespace

#include "CommandsTest.moc"
