// Secondary tiles as desktop launchers, their escaping, and the content kept for each tile.
#include "Framework/Utils/Exceptions.h"
#include "Platform/DesktopEntry.h"
#include "Platform/DesktopTileService.h"
#include "Platform/MemoryTileService.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Quillbeck::Vellix::Platform;
using Quillbeck::Framework::Utils::ArgumentException;

const QString Program = QStringLiteral("/opt/vellix/bin/vellix");
const QString BookTile = QStringLiteral("tile-3f2504e0-4f89-11d3-9a0c-0305e82c3301");
const QString BookArgument = QStringLiteral("book-3f2504e0-4f89-11d3-9a0c-0305e82c3301");

// The keys of a launcher, as a desktop reads them: one per line, "[group]" lines apart.
QMap<QString, QString> ReadKeys(const QString& path, int* lineCount = nullptr)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Group lines are counted although they give no key; empty lines are not.
    if (lineCount)
        *lineCount = int(lines.size());
    for (const QString& line : lines) {
        if (line.startsWith(u'['))
            continue;
        // Only the first equals sign separates, so a value may hold more of them. A line without
        // one gives -1 and an empty key gives 0; both fail the check below.
        const qsizetype eq = line.indexOf(u'=');
        EXPECT_GT(eq, 0) << "not a key line: " << line.toStdString();
        // The map would silently overwrite the earlier value, so a second Exec line could go
        // unnoticed without this check.
        EXPECT_FALSE(keys.contains(line.left(eq))) << "key twice: " << line.left(eq).toStdString();
        keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

class DesktopTileServiceTest : public ::testing::Test
{
protected:
    QString Applications() const { return _dir.path() + QStringLiteral("/data/applications"); }
    QString Content() const { return _dir.path() + QStringLiteral("/local/tiles"); }
    // Each call builds a new service over the same two folders, so whatever a second one knows it
    // has read from disk.
    DesktopTileService Service(const QString& program = Program) const
    {
        return DesktopTileService(Applications(), Content(), program);
    }
    QTemporaryDir _dir;
};

TEST(DesktopEntryTest, ValuesCannotAddKeysLinesOrArguments)
{
    // readBack differs from value where characters are dropped instead of escaped.
    struct Case
    {
        QString value;
        QString written;
        QString readBack;
    };
    // A line break becomes a backslash and n, so the text stays on one line. A backslash already
    // in the text is doubled; otherwise a literal backslash and n would read back as a line break.
    // The leading space is escaped while the inner ones of "Tom & Jerry" stay. Control characters
    // without an escape and U+2028 are left out, so those two cases read back shorter than they
    // went in.
    const QList<Case> cases{
        {QStringLiteral("Tom & Jerry"), QStringLiteral("Tom & Jerry"), QStringLiteral("Tom & Jerry")},
        {QStringLiteral("Evil\nExec=rm -rf ~"), QStringLiteral("Evil\\nExec=rm -rf ~"), QStringLiteral("Evil\nExec=rm -rf ~")},
        {QStringLiteral("a\\nb"), QStringLiteral("a\\\\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral(" lead\ttab\rcr"), QStringLiteral("\\slead\\ttab\\rcr"), QStringLiteral(" lead\ttab\rcr")},
        {QStringLiteral("bell\x07" "del\x7f" "nul") + QChar(0) + QStringLiteral("x"), QStringLiteral("belldelnulx"),
         QStringLiteral("belldelnulx")},
        {QStringLiteral("line") + QChar(0x2028) + QStringLiteral("sep"), QStringLiteral("linesep"), QStringLiteral("linesep")},
    };
    for (const Case& c : cases) {
        const QString written = DesktopEntry::EscapeValue(c.value);
        EXPECT_EQ(written, c.written) << c.value.toStdString();
        EXPECT_FALSE(written.contains(u'\n') || written.contains(u'\r')) << c.value.toStdString();
        EXPECT_EQ(DesktopEntry::UnescapeValue(written), c.readBack) << c.value.toStdString();
    }
}

TEST(DesktopEntryTest, ExecArgumentsComeBackAsTheyWereGiven)
{
    // These cover spaces, shell characters, quotes, backslashes, percent signs, a line break and
    // an empty argument. The empty one has to be written in some visible form, or splitting would
    // return one argument fewer.
    const QList<QStringList> commands{
        {Program, BookArgument},
        {QStringLiteral("/home/a b/Vellix App/vellix"), QStringLiteral("shelf-1")},
        {QStringLiteral("/tmp/$HOME/`id`/\"q\"/back\\slash/vellix"), QStringLiteral("100%")},
        {QStringLiteral("/tmp/x;rm -rf ~/vellix"), QStringLiteral("a b\nc"), QStringLiteral("%f"), QString()},
    };
    for (const QStringList& command : commands) {
        const QString value = DesktopEntry::ExecValue(command.constFirst(), command.mid(1));
        EXPECT_FALSE(value.contains(u'\n'));
        // The program is part of the comparison: splitting returns it as the first item, ahead of
        // the arguments.
        EXPECT_EQ(DesktopEntry::SplitExecValue(value), command) << value.toStdString();
    }
    // A plain argument is written as it is, so the launcher stays readable.
    EXPECT_EQ(DesktopEntry::ExecValue(Program, {BookArgument}), Program + u' ' + BookArgument);
    // A field code in an argument is not one: it cannot pull in the files a desktop drops.
    EXPECT_EQ(DesktopEntry::QuoteExecArgument(QStringLiteral("%f")), QStringLiteral("%%f"));
}

TEST_F(DesktopTileServiceTest, APinnedTileIsALauncherThatStartsTheProgramWithItsArgument)
{
    DesktopTileService service = Service(QStringLiteral("/opt/my apps/vellix"));
    const QString logo = _dir.path() + QStringLiteral("/thumbnails/large.jpg");
    EXPECT_FALSE(service.SecondaryTileExists(BookTile));
    // The name holds a line break followed by what looks like an Exec key. Written unescaped it
    // would give the launcher a second command line.
    EXPECT_TRUE(VellixTest::Await(service.RequestCreate({BookTile, QStringLiteral("Evil\nExec=/bin/sh -c boom"),
                                                         BookArgument, logo},
                                                        QRectF())));

    const QString launcher = Applications() + QStringLiteral("/vellix-") + BookTile + QStringLiteral(".desktop");
    ASSERT_EQ(service.LauncherPath(BookTile), launcher);
    EXPECT_TRUE(service.SecondaryTileExists(BookTile));
    int lines = 0;
    const auto keys = ReadKeys(launcher, &lines);
    EXPECT_EQ(lines, 10) << "a name adds no line";
    EXPECT_EQ(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(DesktopEntry::UnescapeValue(keys.value(QStringLiteral("Name"))), QStringLiteral("Evil\nExec=/bin/sh -c boom"));
    EXPECT_EQ(DesktopEntry::SplitExecValue(keys.value(QStringLiteral("Exec"))),
              (QStringList{QStringLiteral("/opt/my apps/vellix"), BookArgument}));
    // The picture is never created, so the path is written as given without a look at the disk.
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), logo);

    // The list is built from the launchers, so id, argument and name must all survive the way
    // through escaping and back.
    const QList<SecondaryTile> tiles = service.FindAllSecondaryTiles();
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles[0].TileId, BookTile);
    EXPECT_EQ(tiles[0].Arguments, BookArgument);
    EXPECT_EQ(tiles[0].DisplayName, QStringLiteral("Evil\nExec=/bin/sh -c boom"));

    EXPECT_TRUE(VellixTest::Await(service.RequestDelete(BookTile, QRectF())));
    EXPECT_FALSE(QFile::exists(launcher));
    EXPECT_FALSE(service.SecondaryTileExists(BookTile));
    EXPECT_FALSE(VellixTest::Await(service.RequestDelete(BookTile, QRectF()))) << "nothing left to remove";
}

TEST_F(DesktopTileServiceTest, TheLauncherFolderFollowsXdgDataHome)
{
    // The variable belongs to the whole process, so it is put back at the end for the tests that
    // follow.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", (_dir.path() + QStringLiteral("/xdg")).toUtf8());
    EXPECT_EQ(DesktopTileService().LauncherPath(BookTile),
              _dir.path() + QStringLiteral("/xdg/applications/vellix-") + BookTile + QStringLiteral(".desktop"));
    // A relative value is ignored, and the folder falls back to the one under the home directory.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(DesktopTileService::UserApplicationsFolder(), QDir::homePath() + QStringLiteral("/.local/share/applications"));
    qputenv("XDG_DATA_HOME", saved);
}

TEST_F(DesktopTileServiceTest, TileIdsThatAreNotPlainNamesAreRefused)
{
    DesktopTileService service = Service();
    // An id becomes part of a file name in both the launcher and the content folder. The first id
    // would climb out of them; the others are a nested path, an empty name, a hidden file, a space
    // and a line break.
    for (const QString& id : {QStringLiteral("../../autostart/x"), QStringLiteral("a/b"), QString(),
                              QStringLiteral(".hidden"), QStringLiteral("tile id"), QStringLiteral("tile-\n")}) {
        EXPECT_THROW(VellixTest::Await(service.RequestCreate({id, QStringLiteral("x"), BookArgument, {}}, QRectF())),
                     ArgumentException)
            << id.toStdString();
        // The query answers false for such an id, while the calls that would write a file throw.
        EXPECT_FALSE(service.SecondaryTileExists(id));
        EXPECT_THROW(VellixTest::Await(service.Update(id, QStringLiteral("<tile/>"))), ArgumentException);
    }
    // isEmpty() is also true for a folder that does not exist, so this holds whether or not the
    // service made the folder before refusing.
    EXPECT_TRUE(QDir(Applications()).isEmpty());
    // "App" is a plain name but is taken: it is the id of the application's own tile, whose
    // content lies in a file of that name. A pinned tile with this id would share that file.
    EXPECT_THROW(VellixTest::Await(service.RequestCreate({QStringLiteral("App"), QStringLiteral("x"), {}, {}}, QRectF())),
                 ArgumentException);
}

TEST_F(DesktopTileServiceTest, OnlyOurOwnLaunchersAreTiles)
{
    QDir().mkpath(Applications());
    // The foreign launcher has the same prefix and ending as ours, so the file name alone cannot
    // decide what is a tile.
    QFile other(Applications() + QStringLiteral("/vellix-tile-notes.desktop"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
    // Closing flushes the text, so the service sees the complete launcher and not an empty file.
    other.close();
    DesktopTileService service = Service();
    VellixTest::Await(service.RequestCreate({BookTile, QStringLiteral("Book"), BookArgument, {}}, QRectF()));
    const QList<SecondaryTile> tiles = service.FindAllSecondaryTiles();
    ASSERT_EQ(tiles.size(), 1);
    EXPECT_EQ(tiles[0].TileId, BookTile);
}

TEST_F(DesktopTileServiceTest, TheContentIsKeptInTheLocalDataFolder)
{
    DesktopTileService service = Service();
    const QString app = ITileService::ApplicationTileId;
    VellixTest::Await(service.Update(app, QStringLiteral("<tile>1</tile>")));
    VellixTest::Await(service.Update(app, QStringLiteral("<tile>2</tile>")));
    EXPECT_EQ(service.Notifications(app), QStringList{QStringLiteral("<tile>2</tile>")}) << "without the queue it replaces";
    EXPECT_TRUE(QFile::exists(Content() + QStringLiteral("/App")));

    service.EnableNotificationQueue(app, true);
    // Six updates come on top of the second one already kept. The limit of five leaves 4 to 8, and
    // 2 and 3 fall out at the old end.
    for (int i = 3; i <= 8; ++i)
        VellixTest::Await(service.Update(app, QStringLiteral("<tile>%1</tile>").arg(i)));
    QStringList expected;
    for (int i = 4; i <= 8; ++i)
        expected << QStringLiteral("<tile>%1</tile>").arg(i);
    EXPECT_EQ(service.Notifications(app), expected) << "the newest five, oldest first";
    // A new service has nothing in memory, so an equal list must come from the content folder.
    EXPECT_EQ(DesktopTileService(Applications(), Content(), Program).Notifications(app), expected) << "kept on disk";

    VellixTest::Await(service.Clear(app));
    EXPECT_TRUE(service.Notifications(app).isEmpty());

    // Unpinning takes the tile's content along.
    VellixTest::Await(service.RequestCreate({BookTile, QStringLiteral("Book"), BookArgument, {}}, QRectF()));
    VellixTest::Await(service.Update(BookTile, QStringLiteral("<tile/>")));
    VellixTest::Await(service.RequestDelete(BookTile, QRectF()));
    EXPECT_TRUE(service.Notifications(BookTile).isEmpty());
    // The file itself goes, not only its entries; a later tile with the same id starts without old
    // content.
    EXPECT_FALSE(QFile::exists(Content() + u'/' + BookTile));
}

// The in-memory service stands in for the desktop one, so it must keep the same rules: the queue
// limit, false for a second removal, and the refusal of ids that are not plain names.
TEST(MemoryTileServiceTest, BehavesLikeTheDesktopOne)
{
    MemoryTileService service;
    EXPECT_TRUE(VellixTest::Await(service.RequestCreate({BookTile, QStringLiteral("Book"), BookArgument, {}}, QRectF(1, 2, 3, 4))));
    EXPECT_TRUE(service.SecondaryTileExists(BookTile));
    service.EnableNotificationQueue(BookTile, true);
    // Seven updates go in, which is more than the queue holds, so the oldest must be dropped here
    // as well.
    for (int i = 0; i < 7; ++i)
        VellixTest::Await(service.Update(BookTile, QString::number(i)));
    EXPECT_EQ(service.Notifications(BookTile).size(), ITileService::MaxQueueLength);
    EXPECT_TRUE(VellixTest::Await(service.RequestDelete(BookTile, QRectF())));
    EXPECT_FALSE(VellixTest::Await(service.RequestDelete(BookTile, QRectF())));
    EXPECT_THROW(VellixTest::Await(service.RequestCreate({QStringLiteral("../x"), {}, {}, {}}, QRectF())), ArgumentException);
}

} // namespace
