/*
 * Checks the looping extension on a live QML list in a small window. With looping on, the list
 * shows a wrapper model that has a copy of the last item in front and of the first behind, so
 * three items become five and the real ones sit at indexes 1 to 3. Selecting a copy must move the
 * selection to the real item. The tests cover these jumps, switching looping off and a source
 * model that changes while wrapped.
 */
#include "Common/FlipViewExtensions.h"
#include "Common/QmlEngineSetup.h"
#include "common/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringListModel>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::App;
using Common::FlipViewExtensions;
using Common::FlipViewList;

namespace {

// A plain horizontal list of one-screen items, as a flip view is built.
class LoopingList : public ::testing::Test
{
protected:
    // `model` is pasted into the QML source as it stands, so it must be a valid QML expression
    // such as an array literal or null.
    void Load(const QByteArray& model, bool looping)
    {
        Common::QmlEngineSetup::Prepare(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vellix\nWindow { width: 100; height: 100; visible: true\n"
                          "ListView { objectName: \"flip\"; anchors.fill: parent; orientation: ListView.Horizontal\n"
                          "snapMode: ListView.SnapOneItem; highlightRangeMode: ListView.StrictlyEnforceRange\n"
                          "model: " + model + "\nFlipViewExtensions.isLooping: " + (looping ? "true" : "false") + "\n"
                          "delegate: Item { width: 100; height: 100 } } }",
                          QUrl(QStringLiteral("qrc:/test/Looping.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        flip = window->findChild<QQuickItem*>(QStringLiteral("flip"));
        ASSERT_TRUE(flip);
    }
    int Count() const { return flip->property("count").toInt(); }
    int Current() const { return flip->property("currentIndex").toInt(); }
    void Select(int index)
    {
        flip->setProperty("currentIndex", index);
        // The condition is never true, so the event loop runs for the full 20 ms and a deferred
        // jump has time to happen.
        VellixTest::SpinUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    QVariant Shown() const
    {
        // Gives an invalid value when the list is not on the wrapper model. The role named
        // "modelData" is used if there is one, otherwise the display role.
        auto* list = flip->property("model").value<FlipViewList*>();
        return list ? list->index(Current()).data(list->roleNames().key("modelData", Qt::DisplayRole)) : QVariant();
    }

    // Declared before the window so that it is destroyed after it; `flip` belongs to the window
    // and is not deleted separately.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* flip = nullptr;
};

} // namespace

TEST_F(LoopingList, FlippingPastEitherEndLandsOnTheOtherEnd)
{
    Load(R"(["a", "b", "c"])", true);
    ASSERT_TRUE(FlipViewExtensions::GetIsLooping(flip));
    EXPECT_EQ(Count(), 5) << "a copy of the last item in front, of the first behind";
    EXPECT_EQ(Current(), 1) << "the real first item";
    EXPECT_EQ(Shown().toString(), "a");
    struct Step
    {
        int select;
        int lands;
        const char* shows;
    };
    // The wrapped list reads c, a, b, c, a. Index 0 is the front copy and jumps to 3, index 4 is
    // the rear copy and jumps to 1, index 2 is real and stays, and -1 goes to the first real item.
    const Step steps[] = {{0, 3, "c"}, {4, 1, "a"}, {2, 2, "b"}, {-1, 1, "a"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.select);
        Select(step.select);
        EXPECT_EQ(Current(), step.lands);
        EXPECT_EQ(Shown().toString(), step.shows);
    }
}

TEST_F(LoopingList, TurnedOffTheListIsItsOwnAgainAndOffByDefault)
{
    Load(R"(["a", "b", "c"])", false);
    EXPECT_FALSE(FlipViewExtensions::GetIsLooping(flip));
    EXPECT_EQ(Count(), 3);

    FlipViewExtensions::SetIsLooping(flip, true);
    EXPECT_EQ(Count(), 5);
    // Wrapped index 3 is index 2 in the list's own model, because the front copy shifts everything
    // by one.
    Select(3); // "c"
    FlipViewExtensions::SetIsLooping(flip, false);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(flip->property("model").toList(), (QVariantList{"a", "b", "c"}));
    EXPECT_EQ(Current(), 2) << "the same item stays selected";
    // Index 0 would have been a copy under looping; now it is the real "a" and must stay selected.
    Select(0);
    EXPECT_EQ(Current(), 0) << "no jumps once off";
}

TEST_F(LoopingList, AModelSourceIsFollowedAndAnEmptyOneLeftAlone)
{
    QStringListModel model;
    Load("null", false);
    flip->setProperty("model", QVariant::fromValue<QObject*>(&model));
    FlipViewExtensions::SetIsLooping(flip, true);
    EXPECT_EQ(Count(), 0) << "an empty source is left as it is";

    model.setStringList({"x", "y"});
    EXPECT_EQ(Count(), 4) << "the list follows its source";
    // Two items wrap to y, x, y, x, so the front copy at 0 jumps to the real "y" at 2.
    Select(0);
    EXPECT_EQ(Current(), 2);
    auto* list = flip->property("model").value<FlipViewList*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->index(0).data(Qt::DisplayRole).toString(), "y");
    EXPECT_EQ(list->index(3).data(Qt::DisplayRole).toString(), "x");
    {
        // The tester watches the wrapper's change signals while the source is replaced and aborts
        // on an inconsistency. The block ends its life before looping is switched off.
        QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setStringList({"x", "y", "z"});
        EXPECT_EQ(Count(), 5);
        EXPECT_EQ(list->index(0).data(Qt::DisplayRole).toString(), "z");
    }

    FlipViewExtensions::SetIsLooping(flip, false);
    // Switching off must hand back the very same source object, not a copy of its rows.
    EXPECT_EQ(flip->property("model").value<QObject*>(), &model);
    EXPECT_EQ(Current(), 1);
}
