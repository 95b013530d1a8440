/*
 * Checks that the shared dialog service shows one dialog at a time, queues the others in order and
 * gives each waiting coroutine its own answer. Both tests use the same singleton, so each one must
 * leave it closed for the next.
 */
#include "Common/DialogService.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::App::Common;

namespace {

// `title` is taken by value so that it survives the suspension; `answers` is a reference and must
// outlive the task. The last argument to ShowAsync names the command that Dismiss will answer
// with.
QCoro::Task<void> Ask(QString title, QStringList& answers)
{
    QList<DialogCommand> commands;
    commands.append(DialogCommand{QStringLiteral("Yes"), QStringLiteral("yes")});
    commands.append(DialogCommand{QStringLiteral("No"), QStringLiteral("no")});
    const QString id = co_await DialogService::Instance()->ShowAsync(QStringLiteral("Sure?"), title,
                                                                      std::move(commands), QStringLiteral("no"));
    answers << title + QLatin1Char('=') + id;
}

TEST(DialogService, OneAtATimeInOrderEachCallerGetsItsOwnAnswer)
{
    auto* dialogs = DialogService::Instance();
    QStringList answers;
    auto first = Ask(QStringLiteral("first"), answers);
    auto second = Ask(QStringLiteral("second"), answers);
    auto third = Ask(QStringLiteral("third"), answers);

    // The three calls have already run up to their suspension. The pending count leaves out the
    // open dialog, hence 2 and not 3.
    ASSERT_TRUE(dialogs->IsOpen());
    EXPECT_EQ(dialogs->Title(), QStringLiteral("first"));
    EXPECT_EQ(dialogs->PendingCount(), 2);
    EXPECT_EQ(dialogs->Commands().size(), 2);

    dialogs->Choose(QStringLiteral("yes"));
    EXPECT_EQ(dialogs->Title(), QStringLiteral("second"));
    dialogs->Dismiss(); // Escape picks the cancelling command
    EXPECT_EQ(dialogs->Title(), QStringLiteral("third"));
    dialogs->Choose(QStringLiteral("yes"));
    EXPECT_FALSE(dialogs->IsOpen());

    // The answers are compared only after all three coroutines have finished.
    VellixTest::Await(std::move(first));
    VellixTest::Await(std::move(second));
    VellixTest::Await(std::move(third));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("first=yes"), QStringLiteral("second=no"),
                                    QStringLiteral("third=yes")}));
    // Choosing with nothing open changes nothing.
    dialogs->Choose(QStringLiteral("yes"));
    EXPECT_FALSE(dialogs->IsOpen());
}

TEST(DialogService, GenericErrorCarriesTheMessageAfterALineBreak)
{
    auto* dialogs = DialogService::Instance();
    dialogs->ShowGenericError(QStringLiteral("the disk is full"));
    ASSERT_TRUE(dialogs->IsOpen());
    // Only the ending is checked, so the wording in front of the line break is free to change.
    EXPECT_TRUE(dialogs->Content().endsWith(QStringLiteral("\nthe disk is full")));
    ASSERT_EQ(dialogs->Commands().size(), 1);
    dialogs->Dismiss();
    EXPECT_FALSE(dialogs->IsOpen());
}

} // namespace
