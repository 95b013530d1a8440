#include "ArchiveFixtures.h"
#include "common/TestSupport.h"

#include "Framework/Utils/Exceptions.h"
#include "Model/Parsers/ArchiveLimits.h"
#include "Model/Parsers/ArchiveReader.h"
#include "Model/Parsers/Rar5Headers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <locale.h>
#include <memory>
#include <thread>

using namespace Quillbeck::Vellix::Model::Parsers;
using namespace VellixFixtures;

namespace {

void AppendLe(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A stored one-entry ZIP whose ZIP64 field claims `claimed` uncompressed bytes. The low 32
// bits match the real size, which is all a ZIP reader can check.
QByteArray ZipClaimingSize(const QByteArray& name, const QByteArray& data, quint64 claimed)
{
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    QByteArray extra;
    AppendLe(extra, 0x0001, 2);
    AppendLe(extra, 8, 2);
    AppendLe(extra, claimed, 8);
    const auto header = [&](bool central) {
        QByteArray h;
        AppendLe(h, central ? 0x02014b50 : 0x04034b50, 4);
        if (central)
            AppendLe(h, 45, 2); // made by
        AppendLe(h, 45, 2);     // needed
        AppendLe(h, 0, 2);      // flags
        AppendLe(h, 0, 2);      // stored
        AppendLe(h, 0, 4);      // time, date
        AppendLe(h, crc, 4);
        AppendLe(h, quint64(data.size()), 4);
        AppendLe(h, 0xFFFFFFFF, 4); // uncompressed size: see the ZIP64 field
        AppendLe(h, quint64(name.size()), 2);
        AppendLe(h, quint64(extra.size()), 2);
        if (central) {
            AppendLe(h, 0, 2); // comment
            AppendLe(h, 0, 2); // disk
            AppendLe(h, 0, 2); // internal attributes
            AppendLe(h, 0, 4); // external attributes
            AppendLe(h, 0, 4); // local header offset
        }
        return h + name + extra;
    };
    QByteArray zip = header(false) + data;
    const QByteArray central = header(true);
    const auto centralAt = quint64(zip.size());
    zip += central;
    AppendLe(zip, 0x06054b50, 4);
    AppendLe(zip, 0, 4);
    AppendLe(zip, 1, 2);
    AppendLe(zip, 1, 2);
    AppendLe(zip, quint64(central.size()), 4);
    AppendLe(zip, centralAt, 4);
    AppendLe(zip, 0, 2);
    return zip;
}

// An entry is judged by the bytes that come out of it: a header claiming 4 GiB for a page
// of a few bytes neither reserves that memory nor trips the limit.
TEST(ArchiveReaderTest, ADeclaredSizeIsOnlyAHint)
{
    QTemporaryDir dir;
    const QByteArray data("a page that is small");
    const QString path = dir.filePath(QStringLiteral("claims.cbz"));
    WriteFile(path, ZipClaimingSize("page1.jpg", data, (quint64(1) << 32) + quint64(data.size())));
    ArchiveReader reader(path);
    ASSERT_TRUE(reader.NextEntry());
    EXPECT_EQ(reader.EntryName(), QStringLiteral("page1.jpg"));
    const QByteArray bytes = reader.ReadEntry(qint64(1) << 20);
    EXPECT_EQ(bytes, data);
    EXPECT_LE(bytes.capacity(), qint64(1) << 20);

    // Real bytes past the limit still end in the limit's error.
    const QByteArray big(300 * 1024, 'x');
    const QString bigPath = dir.filePath(QStringLiteral("big.cbz"));
    WriteFile(bigPath, MakeArchive(Kind::ZipDeflate, {{QStringLiteral("big.jpg"), big}}));
    ArchiveReader bigReader(bigPath);
    ASSERT_TRUE(bigReader.NextEntry());
    EXPECT_THROW(bigReader.ReadEntry(100 * 1024), ArchiveLimitException);
    ArchiveReader whole(bigPath);
    ASSERT_TRUE(whole.NextEntry());
    EXPECT_EQ(whole.ReadEntry(big.size()), big);
}

// A loop reads page after page into one buffer: no new memory while the pages fit in what
// the buffer has, and nothing of a longer earlier page stays behind.
TEST(ArchiveReaderTest, ReadingIntoABufferReusesItsMemory)
{
    QTemporaryDir dir;
    const QByteArray big = MakeImage(400, 600, "JPEG", 1, 100);
    const QByteArray small = MakeImage(40, 60, "JPEG", 2);
    const QByteArray medium = MakeImage(300, 500, "JPEG", 3, 95);
    ASSERT_GT(big.size(), medium.size());
    for (const Kind kind : {Kind::ZipStore, Kind::ZipDeflate, Kind::Tar}) {
        SCOPED_TRACE(KindName(kind));
        const QString path = dir.filePath(QStringLiteral("book.") + QString::fromLatin1(KindName(kind)));
        WriteFile(path, MakeArchive(kind, {{"a.jpg", big}, {"b.jpg", small}, {"c.jpg", medium}}));
        ArchiveReader reader(path);
        QByteArray buffer;
        ASSERT_TRUE(reader.NextEntry());
        EXPECT_EQ(reader.ReadEntryInto(buffer, qint64(1) << 24), big.size());
        EXPECT_EQ(buffer, big);
        const char* memory = buffer.constData();
        for (const QByteArray& expected : {small, medium}) {
            ASSERT_TRUE(reader.NextEntry());
            EXPECT_EQ(reader.ReadEntryInto(buffer, qint64(1) << 24), expected.size());
            EXPECT_EQ(buffer, expected);
            EXPECT_EQ(buffer.constData(), memory);
        }
        // The limit still counts what comes out, whatever the buffer already has.
        ArchiveReader again(path);
        ASSERT_TRUE(again.NextEntry());
        EXPECT_THROW(again.ReadEntryInto(buffer, big.size() - 1), ArchiveLimitException);
    }
}

// The reader's UTF-8 switch lasts for each call only, on the calling thread: a reader made
// on one pool thread and dropped on another leaves both threads' locales as they were.
TEST(ArchiveReaderTest, TheLocaleSwitchIsScopedToEachCall)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.cbz"));
    WriteFile(path, MakeArchive(Kind::ZipDeflate, ComicPages(2)));

    std::unique_ptr<ArchiveReader> reader;
    bool madeKeepsLocale = false;
    bool readKeepsLocale = false;
    std::thread maker([&] {
        const locale_t before = uselocale(locale_t(nullptr));
        reader = std::make_unique<ArchiveReader>(path);
        madeKeepsLocale = uselocale(locale_t(nullptr)) == before;
        reader->NextEntry();
        reader->ReadEntry(qint64(1) << 20);
        readKeepsLocale = uselocale(locale_t(nullptr)) == before;
    });
    maker.join();
    EXPECT_TRUE(madeKeepsLocale);
    EXPECT_TRUE(readKeepsLocale);

    bool droppedKeepsLocale = false;
    std::thread dropper([&] {
        locale_t own = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        uselocale(own);
        EXPECT_TRUE(reader->NextEntry());
        reader.reset();
        droppedKeepsLocale = uselocale(locale_t(nullptr)) == own;
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(own);
    });
    dropper.join();
    EXPECT_TRUE(droppedKeepsLocale);
}

QStringList ReaderNames(const QString& path)
{
    QStringList names;
    ArchiveReader reader(path);
    while (reader.NextEntry())
        names.append(reader.EntryName());
    return names;
}

QStringList HeaderNames(const QList<Rar5Headers::Entry>& entries)
{
    QStringList names;
    for (const auto& entry : entries)
        names.append(entry.Name);
    return names;
}

// The block headers of RAR 5 give the same entries as the archive reader, without
// decompressing; anything the walk cannot vouch for gives nothing.
TEST(Rar5HeadersTest, ListsWhatTheArchiveReaderListsOrNothing)
{
    QTemporaryDir dir;
    std::vector<Entry> entries = {{QStringLiteral("a/"), {}, true},
                                  {QStringLiteral("a/page 2.jpg"), QByteArray(300, 'x')},
                                  {QString::fromUtf8("caf\xc3\xa9/1.png"), QByteArray(10, 'y')},
                                  {QStringLiteral("notes.txt"), QByteArray("n")}};
    const QByteArray rar = MakeRar5Stored(entries, true);
    const QString path = dir.filePath(QStringLiteral("book.cbr"));
    WriteFile(path, rar);
    const auto listed = Rar5Headers::List(path, 100);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(HeaderNames(*listed), ReaderNames(path));
    ASSERT_EQ(listed->size(), 4);
    EXPECT_TRUE(listed->at(0).IsDirectory);
    EXPECT_FALSE(listed->at(1).IsDirectory);
    EXPECT_FALSE(listed->at(1).IsEncrypted);

    EXPECT_FALSE(Rar5Headers::List(path, 3).has_value()) << "more entries than allowed";
    const auto nothing = [&](const QByteArray& bytes) {
        WriteFile(path, bytes);
        return !Rar5Headers::List(path, 100).has_value();
    };
    EXPECT_TRUE(nothing(rar.left(rar.size() - 12))) << "cut short";
    EXPECT_TRUE(nothing(MakeArchive(Kind::ZipStore, entries)));
    EXPECT_TRUE(nothing(QByteArray("Rar!\x1a\x07\x01\x00\xff\xff\xff\xff\xff\xff\xff", 15)));

    for (const char* name : {"rar/test_read_format_rar5_solid.rar", "rar/test_read_format_rar5_multiple_files_solid.rar",
                             "rar/test_read_format_rar5_unicode.rar", "rar/test_read_format_rar5_compressed.rar"}) {
        const QString sample = VellixTest::SharedFixture(QString::fromLatin1(name));
        if (sample.isEmpty())
            continue;
        const auto sampleEntries = Rar5Headers::List(sample, 1000);
        ASSERT_TRUE(sampleEntries.has_value()) << name;
        EXPECT_EQ(HeaderNames(*sampleEntries), ReaderNames(sample)) << name;
    }
}

} // namespace
