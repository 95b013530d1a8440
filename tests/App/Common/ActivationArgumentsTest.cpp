/*
 * Pins down how launch arguments and command lines are classified. A table feeds single strings to
 * the parser and checks the kind, whether an identifier was found and whether an address may be
 * opened. The second test works on whole command lines and first creates real files under the test
 * data root, because the same sort of name becomes a file activation when the file exists and a
 * plain launch when it does not.
 */
#include "Common/ActivationArguments.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Quillbeck::Vellix::App::Common;

namespace {

// The rows marked as having a valid identifier all spell this one, for books and shelves alike, so
// a single comparison serves them.
const QString BookId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// One row of the table: the input and what parsing must give. A null `url` beside the kind OpenUrl
// means the argument is recognised but its address is refused.
struct LaunchCase
{
    const char* argument;
    LaunchArgument::Kind kind;
    bool validId;
    const char* url; // the openable address, or nullptr
};

TEST(LaunchArgument, Grammar)
{
    // The dashed, braced and undashed spellings must all give the same identifier. Rows that add
    // one character, a suffix or another case show that the match covers the whole string and is
    // case-sensitive.
    const LaunchCase cases[] = {
        {"", LaunchArgument::Kind::None, false, nullptr},
        {"book-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::Book, true, nullptr},
        {"book-{0f8fad5b-d9cb-469f-a165-70867728950e}", LaunchArgument::Kind::Book, true, nullptr},
        {"book-0f8fad5bd9cb469fa16570867728950e", LaunchArgument::Kind::Book, true, nullptr},
        {"shelf-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::Shelf, true, nullptr},
        // Only the exact form names a book or a shelf.
        {"book-not-a-guid", LaunchArgument::Kind::None, false, nullptr},
        {"shelf-book-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::None, false, nullptr},
        {"my-book-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::None, false, nullptr},
        {"book-0f8fad5b-d9cb-469f-a165-70867728950e.cbz", LaunchArgument::Kind::None, false, nullptr},
        {" book-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::None, false, nullptr},
        {"Book-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::None, false, nullptr},
        {"/home/reader/book-club/shelf-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::None, false,
         nullptr},
        {"openUrl:https://www.example.org/news?id=3", LaunchArgument::Kind::OpenUrl, false,
         "https://www.example.org/news?id=3"},
        // The prefix is tested first: an address may hold the markers.
        {"openUrl:https://example.com/book-club", LaunchArgument::Kind::OpenUrl, false,
         "https://example.com/book-club"},
        {"openUrl:https://example.com/book-0f8fad5b-d9cb-469f-a165-70867728950e", LaunchArgument::Kind::OpenUrl,
         false, "https://example.com/book-0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"openUrl:https://example.com/shelf-life", LaunchArgument::Kind::OpenUrl, false,
         "https://example.com/shelf-life"},
        {"openUrl:http://example.org", LaunchArgument::Kind::OpenUrl, false, "http://example.org"},
        // Without the colon it is no web-address argument at all, and the address is not cut.
        {"openUrlXhttps://www.example.org", LaunchArgument::Kind::None, false, nullptr},
        {"openUrl", LaunchArgument::Kind::None, false, nullptr},
        // Only absolute http and https addresses can be opened.
        {"openUrl:file:///etc/passwd", LaunchArgument::Kind::OpenUrl, false, nullptr},
        {"openUrl:javascript:alert(1)", LaunchArgument::Kind::OpenUrl, false, nullptr},
        {"openUrl:/relative/path", LaunchArgument::Kind::OpenUrl, false, nullptr},
        {"openUrl:https://", LaunchArgument::Kind::OpenUrl, false, nullptr},
        {"anything else", LaunchArgument::Kind::None, false, nullptr},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, since all rows share the same assertions.
        SCOPED_TRACE(c.argument);
        const auto parsed = LaunchArgument::Parse(QString::fromUtf8(c.argument));
        EXPECT_EQ(parsed.ArgumentKind, c.kind);
        // Checked for every row, so a rejected argument must also leave the identifier null.
        EXPECT_EQ(!parsed.Id.isNull(), c.validId);
        if (c.validId) {
            EXPECT_EQ(parsed.Id, QUuid::fromString(BookId));
        }
        // Also checked for every row: book, shelf and unrecognised arguments must never report an
        // address to open.
        EXPECT_EQ(parsed.HasOpenableUrl(), c.url != nullptr);
        if (c.url) {
            EXPECT_EQ(parsed.Url, QUrl(QString::fromUtf8(c.url)));
        }
    }
}

TEST(Activation, CommandLineKinds)
{
    const QString folder = VellixTest::DataRoot() + QStringLiteral("/activation");
    QDir().mkpath(folder);
    // The file stays empty, so its kind can't be judged from its content, and the space in its
    // name must not split the argument.
    QFile book(folder + QStringLiteral("/My Comic.cbz"));
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    book.close();

    // No such file exists in the folder, so the argument passes through unchanged as a launch,
    // together with the previous execution state.
    auto launch = Activation::FromCommandLine({QStringLiteral("book-") + BookId}, folder,
                                              ApplicationExecutionState::Running);
    EXPECT_EQ(launch.ActivationKind, Activation::Kind::Launch);
    EXPECT_EQ(launch.Launch.Arguments, QStringLiteral("book-") + BookId);
    EXPECT_EQ(launch.Launch.PreviousExecutionState, ApplicationExecutionState::Running);

    // The bare name is resolved against the folder given as second argument, and the result
    // carries the full path.
    auto relative = Activation::FromCommandLine({QStringLiteral("My Comic.cbz")}, folder,
                                                ApplicationExecutionState::NotRunning);
    EXPECT_EQ(relative.ActivationKind, Activation::Kind::File);
    EXPECT_EQ(relative.File.Files, QStringList{folder + QStringLiteral("/My Comic.cbz")});

    // The working folder is "/" here, so only the path inside the file address can lead to the
    // book.
    auto url = Activation::FromCommandLine({QUrl::fromLocalFile(book.fileName()).toString()}, QStringLiteral("/"),
                                           ApplicationExecutionState::NotRunning);
    EXPECT_EQ(url.ActivationKind, Activation::Kind::File);

    // These sign-in redirects differ in form: parameters after "#" or "?", and one or two slashes
    // after the scheme. Each must arrive as a protocol activation with its address intact.
    for (const char* redirect : {"vellix-dropbox://auth#access_token=x&state=y", "vellix.gdrive:/oauth?code=1",
                                 "vellix.onedrive://auth?code=2&state=3"}) {
        auto protocol = Activation::FromCommandLine({QString::fromUtf8(redirect)}, folder,
                                                    ApplicationExecutionState::Running);
        EXPECT_EQ(protocol.ActivationKind, Activation::Kind::Protocol) << redirect;
        EXPECT_EQ(protocol.Protocol.Uri, QUrl(QString::fromUtf8(redirect)));
    }

    // A file whose name merely begins with a marker is a file.
    QFile club(folder + QStringLiteral("/book-club.cbz"));
    ASSERT_TRUE(club.open(QIODevice::WriteOnly));
    club.close();
    // "book-club.cbz" starts with "book-", but "club.cbz" is no identifier and the file exists, so
    // it opens as a file.
    auto clubFile = Activation::FromCommandLine({QStringLiteral("book-club.cbz")}, folder,
                                                ApplicationExecutionState::NotRunning);
    EXPECT_EQ(clubFile.ActivationKind, Activation::Kind::File);
    EXPECT_EQ(clubFile.File.Files, QStringList{folder + QStringLiteral("/book-club.cbz")});

    // The same kind of name without a file behind it falls back to a launch instead of failing.
    auto missing = Activation::FromCommandLine({QStringLiteral("missing.cbz")}, folder,
                                               ApplicationExecutionState::NotRunning);
    EXPECT_EQ(missing.ActivationKind, Activation::Kind::Launch);
    // An empty command line is accepted too and gives empty launch arguments.
    EXPECT_TRUE(Activation::FromCommandLine({}, folder, ApplicationExecutionState::NotRunning).Launch.Arguments.isEmpty());
}

} // namespace
