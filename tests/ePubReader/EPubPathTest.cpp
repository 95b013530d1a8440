/*
 * Pins down how a reference inside a book becomes a path in its container. The table drives one
 * parameterized test of Resolve, where an empty result means the reference is refused; a plain
 * test covers FolderOf and Fragment.
 */
#include "ePubReader/EPubPath.h"

#include <gtest/gtest.h>

using ePubReader::EPubPath;

namespace {

struct ResolveCase
{
    const char* base;
    const char* reference;
    const char* expected;
};

// GoogleTest finds this by argument type and uses it to show the case in its output instead of raw
// bytes.
void PrintTo(const ResolveCase& c, std::ostream* os)
{
    *os << '"' << c.base << "\" + \"" << c.reference << '"';
}

class EPubPathResolve : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P(EPubPathResolve, NamesTheWholeContainerPath)
{
    const ResolveCase& c = GetParam();
    EXPECT_EQ(EPubPath::Resolve(QString::fromUtf8(c.base), QString::fromUtf8(c.reference)), QString::fromUtf8(c.expected))
        << c.base << " + " << c.reference;
}

// Fragment and query are cut before decoding, so "a%23b.jpg" keeps its "#". Parent steps may reach
// the container root but not pass it: from "OEBPS", "../p1.jpg" gives "p1.jpg", while a second
// ".." gives nothing. An encoded slash counts as a separator in that check.
INSTANTIATE_TEST_SUITE_P(
    Cases, EPubPathResolve,
    ::testing::Values(ResolveCase{"OEBPS", "Images/p1.jpg", "OEBPS/Images/p1.jpg"},
                      ResolveCase{"OEBPS/Text", "../Images/p%201.jpg", "OEBPS/Images/p 1.jpg"},
                      ResolveCase{"OEBPS", "img.jpg#frag", "OEBPS/img.jpg"},
                      ResolveCase{"OEBPS", "img.jpg?v=2", "OEBPS/img.jpg"},
                      ResolveCase{"OEBPS", "a%23b.jpg", "OEBPS/a#b.jpg"},
                      ResolveCase{"OEBPS", "caf%C3%A9.jpg", "OEBPS/café.jpg"},
                      ResolveCase{"OEBPS", "./a/./b//c.jpg", "OEBPS/a/b/c.jpg"},
                      ResolveCase{"", "/abs/x.jpg", "abs/x.jpg"},
                      ResolveCase{"OEBPS/Text", "/x.jpg", "x.jpg"},
                      ResolveCase{"", "p1.jpg", "p1.jpg"},
                      ResolveCase{"OEBPS", "../p1.jpg", "p1.jpg"},
                      // Nothing outside the container, nothing remote, nothing empty.
                      ResolveCase{"OEBPS", "../../etc/passwd", ""},
                      ResolveCase{"", "..%2Fsecret", ""},
                      ResolveCase{"OEBPS", "http://example.com/x.jpg", ""},
                      ResolveCase{"OEBPS", "data:image/png;base64,AAAA", ""},
                      ResolveCase{"OEBPS", "#only-a-fragment", ""},
                      ResolveCase{"OEBPS", "", ""},
                      ResolveCase{"OEBPS", "x%00.jpg", ""}));

TEST(EPubPath, FolderAndFragment)
{
    EXPECT_EQ(EPubPath::FolderOf(QStringLiteral("OEBPS/content.opf")), QStringLiteral("OEBPS"));
    // A file at the container root has an empty folder, which Resolve accepts as its base.
    EXPECT_EQ(EPubPath::FolderOf(QStringLiteral("content.opf")), QString());
    EXPECT_EQ(EPubPath::Fragment(QStringLiteral("a.xhtml#p2")), QStringLiteral("p2"));
    EXPECT_EQ(EPubPath::Fragment(QStringLiteral("a.xhtml")), QString());
}

} // namespace
