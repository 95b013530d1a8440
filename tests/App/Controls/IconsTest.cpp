/*
 * Checks the icon catalogue twice over: as path text through IconPaths, and as pixels through the
 * VectorIcon item in a real window. IconPaths holds one catalogue for the whole process, so a test
 * loads the one it needs before it asks for a path. The IconCatalogue tests may swap in a small
 * file of their own, and the fixture puts the default catalogue back afterwards. The drawing tests
 * prepare an engine, create a Window from inline QML, wait until it is exposed and gives a grab,
 * then count lit pixels.
 */
#include "Common/IconPaths.h"
#include "Common/QmlEngineSetup.h"
#include "Framework/Utils/Exceptions.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using Quillbeck::Vellix::App::Common::IconPaths;

namespace {

class IconCatalogue : public ::testing::Test
{
protected:
    // Loading without a path brings back the default catalogue. TearDown also runs after a failed
    // ASSERT, so a test that loaded its own file or an absent one leaves nothing behind for the
    // next.
    void TearDown() override { IconPaths::LoadResources(); }

    // Each call writes the same icons.json, so a second call replaces the first content. The file
    // is closed when the function returns, which flushes it: the caller can load the path at once.
    QString WriteCatalogue(const QByteArray& json)
    {
        const auto path = _dir.filePath(QStringLiteral("icons.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return path;
    }

    // googletest makes a new fixture object for each test, so the folder is fresh each time and is
    // removed with its files at the end.
    QTemporaryDir _dir;
};

TEST_F(IconCatalogue, EveryNamedIconIsDrawnOnTheGrid)
{
    // GetPath answers a name without a drawing with the fallback, so comparing each path with it
    // finds the gaps. Names() must not list "Fallback" itself, or that comparison would fail.
    IconPaths::LoadResources();
    const auto fallback = IconPaths::GetPath(QStringLiteral("Fallback"));
    // A catalogue that could not be read gives empty paths and no error, so this is what shows
    // that the default one was loaded.
    ASSERT_FALSE(fallback.isEmpty());
    // Path data only: commands and numbers, every absolute coordinate on the 24x24 grid.
    static const QRegularExpression pathSyntax(QStringLiteral("^[MmLlHhVvCcSsQqTtAaZz0-9 .,\\-]+$"));
    // Takes a sign and a bare fraction: "3-4.5.5" splits into 3, -4.5 and .5. Relative steps are
    // matched like absolute coordinates, so they too must stay within 24 in either direction.
    static const QRegularExpression number(QStringLiteral("-?\\d*\\.?\\d+"));
    const auto names = IconPaths::Names();
    // The exact count is meant to change with the catalogue: adding or removing an icon needs a
    // new number here.
    EXPECT_EQ(names.size(), 54);
    for (const auto& name : names) {
        const auto path = IconPaths::GetPath(name);
        EXPECT_NE(path, fallback) << name.toStdString() << " has no drawing of its own";
        EXPECT_TRUE(pathSyntax.match(path).hasMatch()) << name.toStdString();
        EXPECT_TRUE(path.startsWith(u'M')) << name.toStdString();
        for (auto it = number.globalMatch(path); it.hasNext();) {
            const double value = it.next().captured().toDouble();
            EXPECT_LE(std::abs(value), 24.0) << name.toStdString();
        }
    }
}

TEST_F(IconCatalogue, EachIconIsAPropertyOfItsOwnName)
{
    IconPaths::LoadResources();
    auto* paths = IconPaths::create(nullptr, nullptr);
    const auto* meta = paths->metaObject();
    for (const auto& name : IconPaths::Names()) {
        // indexOfProperty gives -1 for an unknown name. The check is fatal because reading
        // property -1 would only add a confusing second failure.
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        ASSERT_GE(index, 0) << name.toStdString();
        EXPECT_EQ(meta->property(index).read(paths).toString(), IconPaths::GetPath(name));
    }
}

TEST_F(IconCatalogue, MissingOrEmptyNamesGiveTheFallbackWithoutCachingIt)
{
    const auto path = WriteCatalogue(R"({"VectorImages": {"Fallback": "M1 1h2", "Home": "M3 3h4", "Empty": ""}})");
    IconPaths::LoadResources(path);
    EXPECT_EQ(IconPaths::GetPath(QStringLiteral("Home")), QStringLiteral("M3 3h4"));
    // An entry that is present but empty counts as missing and gets the fallback.
    EXPECT_EQ(IconPaths::GetPath(QStringLiteral("Empty")), QStringLiteral("M1 1h2"));
    EXPECT_EQ(IconPaths::GetPath(QStringLiteral("Unknown")), QStringLiteral("M1 1h2"));

    // A found path is kept; a missing one is looked up again at the next request.
    IconPaths::LoadResources(WriteCatalogue(R"({"VectorImages": {"Fallback": "M1 1h2", "Home": "M9 9h9", "Unknown": "M5 5v5"}})"),
                             false);
    // With false the paths already found survive the load, so Home stays "M3 3h4" although the
    // file now says "M9 9h9". Unknown had been answered with the fallback, which was not kept, so
    // its new "M5 5v5" comes through.
    EXPECT_EQ(IconPaths::GetPath(QStringLiteral("Home")), QStringLiteral("M3 3h4"));
    EXPECT_EQ(IconPaths::GetPath(QStringLiteral("Unknown")), QStringLiteral("M5 5v5"));

    // The static lookup treats an empty name as a caller's error and throws. Get, which QML
    // bindings call, answers with the fallback instead, so a binding whose name is still empty
    // does not raise an error.
    EXPECT_THROW(IconPaths::GetPath(QString()), Quillbeck::Framework::Utils::ArgumentException);
    EXPECT_EQ(IconPaths::create(nullptr, nullptr)->Get(QString()), QStringLiteral("M1 1h2"));
}

TEST_F(IconCatalogue, AnUnreadableCatalogueDrawsNothingAndDoesNotFail)
{
    // The file is never written. The fallback comes from the catalogue as well, so here the result
    // is empty and not the fallback drawing.
    IconPaths::LoadResources(_dir.filePath(QStringLiteral("absent.json")));
    EXPECT_TRUE(IconPaths::GetPath(QStringLiteral("Home")).isEmpty());
}

// The icon item draws its path in the theme's colour.
TEST(VectorIcon, DrawsThePathInItsColour)
{
    IconPaths::LoadResources();
    QQmlEngine engine;
    Quillbeck::Vellix::App::Common::QmlEngineSetup::Prepare(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Vellix
        Window {
            width: 96; height: 96; visible: true; color: "black"
            VectorIcon { objectName: "icon"; anchors.fill: parent; path: IconPaths.SelectAll; color: "#ff0000" }
        })", QUrl());
    // Declared after the engine and so destroyed before it: QML objects must not outlive the
    // engine that made them.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QImage image;
    // A grab can come back null, so it is repeated until there is an image.
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        image = window->grabWindow();
        return !image.isNull();
    }));
    image = image.convertToFormat(QImage::Format_RGB32);
    int red = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // On black, an antialiased edge of the icon is a dark red such as (100, 0, 0). It
            // falls in neither count, so "other" stays 0 unless some different colour was drawn.
            if (c.red() > 128 && c.green() < 64)
                ++red;
            else if (c.green() > 64 || c.blue() > 64)
                ++other;
        }
    // A square outline with a check, 2/24 of the side wide: a few percent of the area.
    const int area = image.width() * image.height();
    // At one image pixel per unit the area is 96 x 96 = 9216, so red must lie above 184 and below
    // 3072. An empty item fails the first bound, a filled square the second.
    EXPECT_GT(red, area / 50);
    EXPECT_LT(red, area / 3);
    EXPECT_EQ(other, 0);
}

} // namespace

namespace {

// Every icon of the catalogue draws something inside its own cell (a path the SVG parser
// refuses draws nothing). VELLIX_SAVE_GRABS=<folder> keeps the sheet for a look.
TEST(VectorIcon, EveryIconOfTheCatalogueDraws)
{
    IconPaths::LoadResources();
    QQmlEngine engine;
    Quillbeck::Vellix::App::Common::QmlEngineSetup::Prepare(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Vellix
        Window {
            id: w
            property var names: []
            width: 11 * 48; height: Math.ceil(names.length / 11) * 48; visible: true; color: "black"
            Grid {
                columns: 11
                Repeater {
                    model: w.names
                    Item {
                        required property string modelData
                        width: 48; height: 48
                        VectorIcon { anchors.centerIn: parent; width: 32; height: 32; path: IconPaths.Get(parent.modelData) }
                    }
                }
            }
        })", QUrl());
    ASSERT_FALSE(component.isError()) << component.errorString().toStdString();
    // The names are given at creation so that the height binding has them from the start: 54 names
    // in rows of 11 need 5 rows, a window of 528 x 240.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("names"), IconPaths::Names()}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QImage image;
    ASSERT_TRUE(VellixTest::SpinUntil([&] {
        image = window->grabWindow();
        return !image.isNull();
    }));
    // Saved before the checks, so the sheet is there to look at when an icon fails.
    if (const auto folder = qEnvironmentVariable("VELLIX_SAVE_GRABS"); !folder.isEmpty())
        image.save(folder + QStringLiteral("/icons.png"));
    image = image.convertToFormat(QImage::Format_RGB32);
    const auto names = IconPaths::Names();
    // Image pixels per unit as a whole number: a grab 528 wide gives 1, one 1056 wide gives 2.
    const int scale = image.width() / (11 * 48);
    for (int i = 0; i < names.size(); ++i) {
        // Icon 12 is in column 1, row 1, so its cell starts at (48, 48) times the scale. bottom()
        // and right() of a QRect are the last pixels inside it, hence the inclusive loops.
        const QRect cell(QPoint((i % 11) * 48, (i / 11) * 48) * scale, QSize(48, 48) * scale);
        int lit = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                lit += qGray(image.pixel(x, y)) > 128;
        // 40 of the 2304 pixels of a cell at scale 1. The bound grows with the square of the
        // scale, as the lit area does.
        EXPECT_GT(lit, 40 * scale * scale) << names[i].toStdString();
    }
}

} // namespace
