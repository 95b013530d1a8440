/*
 * Hands out a colour picked at random from a fixed list. The list and the generator are
 * function-local statics built on first use, and callers share one generator behind one lock.
 */
#include "Model/Helpers/ColorsManager.h"

#include <chrono>
#include <mutex>
#include <random>

namespace Quillbeck::Vellix::Model::Helpers {

namespace {

struct RandomColor
{
    std::mutex lock;
    std::mt19937 generator{static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count())};
};

RandomColor& Random()
{
    static RandomColor random;
    return random;
}

} // namespace

const QStringList& ColorsManager::Colors()
{
    static const QStringList colors{
        QStringLiteral("#DA3B01"), QStringLiteral("#E81123"), QStringLiteral("#0078D7"), QStringLiteral("#107C10"),
        QStringLiteral("#FFB900"), QStringLiteral("#9A0089"), QStringLiteral("#515C6B"),
    };
    return colors;
}

QString ColorsManager::GetColor()
{
    const QStringList& colors = Colors();
    // Both bounds are inclusive, so seven colours give indexes 0 to 6.
    std::uniform_int_distribution<qsizetype> pick(0, colors.size() - 1);
    auto& random = Random();
    // Drawing changes the generator's state, so two threads must not draw at once.
    std::lock_guard guard(random.lock);
    return colors[pick(random.generator)];
}

} // namespace Quillbeck::Vellix::Model::Helpers
