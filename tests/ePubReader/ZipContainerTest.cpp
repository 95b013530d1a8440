/*
 * Checks ZipContainer on archives built in memory: name lookup, the limits on entries and inflated
 * bytes, and damaged data. The number of entries is judged on opening, while inflated size and
 * content damage come up in Read, so most tests open the archive outside the checked call. ErrorOf
 * turns a FormatException into its text for the tests that look for a phrase. The last test passes
 * limits through Epub to show that they reach the archive.
 */
#include "ePubReader/Epub.h"
#include "ePubReader/ZipContainer.h"
#include "EPubTestBuilder.h"

#include "Framework/Utils/Exceptions.h"

#include <gtest/gtest.h>

using namespace ePubReader;
using namespace VellixTest;
using Quillbeck::Framework::Utils::FormatException;

namespace {

// If the action ends normally, the fixed text returned contains none of the phrases searched for,
// so the caller's check fails. Exceptions of other types pass through and fail the test by
// themselves.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FormatException& e) {
        return e.what();
    }
    return "no FormatException";
}

TEST(ZipContainer, FindsEntriesExactlyThenIgnoringCaseInDirectoryOrder)
{
    ZipContainer zip = ZipContainer::OpenBytes(
        ZipBuilder().Add(QStringLiteral("A/b.txt"), "first").Add(QStringLiteral("a/B.txt"), "second").Bytes());
    EXPECT_EQ(zip.EntryNames(), (QStringList{QStringLiteral("A/b.txt"), QStringLiteral("a/B.txt")}));
    // Entry 0 also matches when case is ignored, so the result 1 shows that an exact match wins
    // over an earlier loose one.
    EXPECT_EQ(zip.Find(QStringLiteral("a/B.txt")), 1);
    // No entry has exactly this name and both match without case, so the first in the directory is
    // taken.
    EXPECT_EQ(zip.Find(QStringLiteral("a/b.TXT")), 0);
    EXPECT_FALSE(zip.Find(QStringLiteral("a/c.txt")).has_value());
    EXPECT_EQ(zip.Read(1), QByteArray("second"));
}

TEST(ZipContainer, AnInflationBombEndsInAClearError)
{
    // 64 MiB of zeros compress to a few tens of kilobytes.
    const QByteArray bomb = ZipBuilder().Add(QStringLiteral("zeros"), QByteArray(64 * 1024 * 1024, '\0')).Bytes();
    // Makes sure the archive itself is small, so the error below can only be about the inflated
    // size.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    ZipLimits limits;
    // 8 * 1024 * 1024 is the 8388608 quoted in the expected message; change both together.
    limits.MaxEntryBytes = 8 * 1024 * 1024;
    ZipContainer zip = ZipContainer::OpenBytes(bomb, limits);
    EXPECT_NE(ErrorOf([&] { zip.Read(0); }).find("more than the 8388608 accepted"), std::string::npos);
}

TEST(ZipContainer, TotalInflatedBytesAreBounded)
{
    ZipBuilder builder;
    for (int i = 0; i < 4; ++i)
        builder.Add(QStringLiteral("part%1").arg(i), QByteArray(1000, 'x'));
    ZipLimits limits;
    // The total runs across reads: two parts make 2000 bytes and fit, the third would make 3000.
    // Each part alone is far below the limit.
    limits.MaxTotalBytes = 2500;
    ZipContainer zip = ZipContainer::OpenBytes(builder.Bytes(), limits);
    zip.Read(0);
    zip.Read(1);
    EXPECT_NE(ErrorOf([&] { zip.Read(2); }).find("inflates to more than"), std::string::npos);
}

TEST(ZipContainer, TooManyEntriesEndInAClearError)
{
    ZipBuilder builder;
    for (int i = 0; i < 20; ++i)
        builder.Add(QStringLiteral("e%1").arg(i), "x");
    ZipLimits limits;
    limits.MaxEntries = 10;
    // The count is refused while opening, before any entry is read, and the message gives the
    // number found, not the limit.
    EXPECT_NE(ErrorOf([&] { ZipContainer::OpenBytes(builder.Bytes(), limits); }).find("20 entries"), std::string::npos);
}

TEST(ZipContainer, ADamagedEntryFailsOnlyWhenRead)
{
    // The 30-byte header and the five characters of "a.txt" end at offset 35, so changes from
    // offset 40 leave both intact and the archive can still be opened.
    QByteArray bytes = ZipBuilder().Add(QStringLiteral("a.txt"), QByteArray(4000, 'a') + QByteArray(4000, 'b')).Bytes();
    // Flip bytes inside the deflated data (after the 30-byte local header and the name).
    for (int i = 40; i < 60; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    ZipContainer zip = ZipContainer::OpenBytes(bytes);
    EXPECT_THROW(zip.Read(0), FormatException);
}

TEST(ZipContainer, ABadChecksumIsReported)
{
    // Stored without compression, so the text can be found and altered in the raw bytes.
    QByteArray bytes = ZipBuilder().Add(QStringLiteral("a.txt"), QByteArray("stored content"), true).Bytes();
    const qsizetype at = bytes.indexOf("stored content");
    ASSERT_GT(at, 0);
    // Swapping one letter keeps the length, and stored data has no structure to break, so the
    // checksum is what gives the change away.
    bytes[at] = 'S';
    ZipContainer zip = ZipContainer::OpenBytes(bytes);
    EXPECT_NE(ErrorOf([&] { zip.Read(0); }).find("damaged"), std::string::npos);
}

TEST(ZipContainer, EpubReaderAppliesTheLimits)
{
    ZipBuilder zip = EPubSkeleton(QStringLiteral("a.opf"));
    // Spaces inside the root element are legal XML, so the 3 MiB package is turned down for
    // exceeding the 1 MiB entry limit and not for its syntax.
    zip.Add(QStringLiteral("a.opf"), QByteArray("<package>") + QByteArray(3 * 1024 * 1024, ' ') + "</package>");
    ZipLimits limits;
    limits.MaxEntryBytes = 1024 * 1024;
    EXPECT_NE(ErrorOf([&] { Epub(zip.Bytes(), limits); }).find("accepted"), std::string::npos);
}

} // namespace
