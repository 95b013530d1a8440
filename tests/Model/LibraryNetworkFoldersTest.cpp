// Whether a library book lies on a network share is answered from its folder's state, decided
// once per folder on the pool: the command bars ask it for every selected tile.
#include "Model/Helpers/CustomPath.h"

#include <QStringList>

#include <gtest/gtest.h>

using Quillbeck::Vellix::Model::Helpers::CustomPath;

namespace {

TEST(LibraryNetworkFolders, BooksOfALibraryFolderTakeItsStateWithoutTheFileSystem)
{
    // Neither folder exists: a probe would find the local root file system.
    const QString share = QStringLiteral("/nonexistent-share/comics");
    const QString local = QStringLiteral("/nonexistent-local/comics");
    EXPECT_EQ(CustomPath::SetLibraryFolders({share, local}), (QStringList{share, local}));
    CustomPath::SetNetworkState(share, true);
    CustomPath::SetNetworkState(local, false);
    struct Case
    {
        QString path;
        bool network;
    };
    const Case cases[] = {
        {share + QStringLiteral("/Series/a.cbz"), true},
        {share, true},
        {local + QStringLiteral("/Series/b.cbz"), false},
        {QStringLiteral("/nonexistent-share/comics-other/c.cbz"), false},
        {QStringLiteral("\\\\server\\comics\\d.cbz"), true},
        {QStringLiteral("smb://server/comics/e.cbz"), true},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomPath::IsNetworkPath(c.path), c.network) << c.path.toStdString();

    // Listed again: the states stay; a new folder is undecided (not network) until probed.
    const QString added = QStringLiteral("/nonexistent-added");
    EXPECT_EQ(CustomPath::SetLibraryFolders({share, added}), QStringList{added});
    EXPECT_TRUE(CustomPath::IsNetworkPath(share + QStringLiteral("/a.cbz")));
    EXPECT_FALSE(CustomPath::IsNetworkPath(added + QStringLiteral("/a.cbz")));
    CustomPath::SetLibraryFolders({});
}

} // namespace
