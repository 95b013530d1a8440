/*
 * Exercises atomic file replacement against a real temporary folder. The fixture writes a small
 * file before each test, and the tests then overwrite, fail to overwrite, or move it. Two checks
 * work together: reading the target shows which content survived, and listing the folder shows
 * whether a temporary file was left behind.
 */
#include "Framework/Utils/AtomicFile.h"
#include "Framework/Utils/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Quillbeck::Framework::Utils;

namespace {

// The marker keeps a file that can't be opened apart from an empty one, which reads as no bytes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden and system entries are listed too, so a leftover temporary file can't escape the
// comparison. Sorting by name lets callers compare with a fixed list.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without a usable
        // folder.
        ASSERT_TRUE(_dir.isValid());
        _target = _dir.filePath(QStringLiteral("data.xml"));
        AtomicFile::Write(_target, "old");
    }
    QTemporaryDir _dir;
    QString _target;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNothingElse)
{
    AtomicFile::Write(_target, "new and longer");
    EXPECT_EQ(ReadAll(_target), "new and longer");
    // Empty content is a valid write: the target must exist with no bytes, not vanish.
    AtomicFile::Write(_target, "");
    EXPECT_EQ(ReadAll(_target), "");
    AtomicFile::Write(_target, "made again when lost", Durability::Flushed);
    EXPECT_EQ(ReadAll(_target), "made again when lost");
    AtomicFile::Write(_target, [](QFileDevice& file) {
        file.write("streamed ");
        file.write("in parts");
    });
    EXPECT_EQ(ReadAll(_target), "streamed in parts");
    AtomicFile::Replace(_dir.path(), QStringLiteral("data.xml"), [] { return QByteArray("built"); });
    EXPECT_EQ(ReadAll(_target), "built");
    EXPECT_EQ(Entries(_dir.path()), QStringList{QStringLiteral("data.xml")});
}

// Every way a write can fail keeps the previous content and removes the temporary file.
TEST_F(AtomicFileTest, AFailureKeepsTheOldFileAndRemovesTheTemporaryOne)
{
    EXPECT_THROW(AtomicFile::Replace(_dir.path(), QStringLiteral("data.xml"),
                                     []() -> QByteArray { throw FormatException("cannot build"); }),
                 FormatException);
    // The writer throws after part of the data has been handed over, so neither "half" nor its
    // temporary file may remain.
    EXPECT_THROW(AtomicFile::Write(_target, [](QFileDevice& file) {
                     file.write("half");
                     throw IOException("the source went away");
                 }),
                 IOException);
    EXPECT_EQ(ReadAll(_target), "old");
    EXPECT_EQ(Entries(_dir.path()), QStringList{QStringLiteral("data.xml")});

    // The rename fails: a folder that is not empty stands where the file should go.
    const QString blocked = _dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    EXPECT_THROW(AtomicFile::Write(blocked, "x"), IOException);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(Entries(_dir.path()), (QStringList{QStringLiteral("blocked"), QStringLiteral("data.xml")}));

    EXPECT_THROW(AtomicFile::Write(_dir.filePath(QStringLiteral("missing/data.xml")), "x"), FileNotFoundException);
}

TEST_F(AtomicFileTest, TemporaryNamesAndMovingAside)
{
    EXPECT_TRUE(AtomicFile::IsTemporaryName(QStringLiteral("_0f8fad5b-d9cb-469f-a165-70867728950e")));
    // An underscore alone is not enough, nor is a shortened identifier or one with a letter before
    // the underscore.
    for (const char* name : {"_library.xml", "_settings.xml", "3", "_0f8fad5b", "x_0f8fad5b-d9cb-469f-a165-70867728950e"})
        EXPECT_FALSE(AtomicFile::IsTemporaryName(QString::fromLatin1(name))) << name;

    const QString aside = AtomicFile::MoveAside(_target);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QStringLiteral("data.unreadable-")));
    EXPECT_TRUE(aside.endsWith(QStringLiteral(".xml")));
    EXPECT_EQ(ReadAll(aside), "old");
    EXPECT_FALSE(QFile::exists(_target));
    // The file has already gone, so a second move reports an empty path instead of throwing.
    EXPECT_TRUE(AtomicFile::MoveAside(_target).isEmpty());
}

} // namespace
