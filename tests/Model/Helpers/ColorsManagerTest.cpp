/*
 * Checks the random colour picker for its set of results and for use from several threads, and the
 * statistics hooks for being harmless to call. The colour tests judge only the returned strings,
 * since the draws themselves can't be predicted.
 */
#include "Model/Helpers/ColorsManager.h"
#include "Model/Helpers/StatsManager.h"
#include "common/TestSupport.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Quillbeck::Vellix::Model::Helpers;

TEST(ColorsManager, DrawsOnlyTheSevenColours)
{
    const QSet<QString> allowed{"#DA3B01", "#E81123", "#0078D7", "#107C10", "#FFB900", "#9A0089", "#515C6B"};
    EXPECT_EQ(ColorsManager::Colors().size(), 7);
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString colour = ColorsManager::GetColor();
        EXPECT_TRUE(allowed.contains(colour)) << colour.toStdString();
        seen.insert(colour);
    }
    // With even draws, the chance that 500 of them miss some colour is about 7 × (6/7)^500, near
    // 10^-33.
    EXPECT_EQ(seen, allowed);
}

TEST(ColorsManager, CallsFromManyThreadsStayValid)
{
    static const QRegularExpression form(QStringLiteral("^#[0-9A-F]{6}$"));
    // Threads only count failures here; the single expectation runs after all have been joined.
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (!form.match(ColorsManager::GetColor()).hasMatch())
                    ++bad;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(StatsManager, HooksDoNothing)
{
    VellixTest::Await(StatsManager::AppLaunched());
    StatsManager::BookOpened();
    StatsManager::StandaloneBookOpened();
    StatsManager::AddedBooksToLibrary();
    StatsManager::ReviewAsked();
    SUCCEED();
}
