/*
 * Turns a book's reading status into one line of text and back, and applies a status that was read
 * to a local book. Writing goes from a Book through TokenOf into an item and out through AsCsv,
 * after CanBeWritten has accepted it. Reading goes from ParseText through ParseLine to the
 * five-field constructor, where a bad field throws and ParseLine turns that into a skipped line.
 * ReadToken defines the page field for both the parser and SynchronizeBook, which changes the
 * book, saves it and undoes the change if saving fails.
 */
#include "Model/Storage/Sync/BookSyncItem.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/ThreadHelper.h"
#include "Model/Storage/Sync/RoamingStatusFile.h"

#include <limits>

namespace Quillbeck::Vellix::Model::Storage::Sync {

using Framework::Utils::ArgumentNullException;
using Framework::Utils::FormatException;
using Framework::Utils::ThreadHelper;

namespace {

// Plain decimal digits only (no sign, no blanks), at most `max`.
std::optional<int64_t> ReadNumber(QStringView text, int64_t max)
{
    // An int64 holds at most 19 digits, so longer text is refused unread, even if it is only
    // padded with leading zeros.
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so the value cannot overflow. With max 2147483647 and
        // 214748364 read so far, a next digit 7 gives the limit 214748364 and passes, while 8
        // gives 214748363 and is refused.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool HasLineBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// Must stay in step with ReadToken. A book in progress on zero-based page 3 of 10 gives "3/10";
// for the other two states the page numbers are not written at all.
QString TokenOf(const Book& book)
{
    switch (book.Status()) {
    case BookStatus::NotRead: return QStringLiteral("_");
    case BookStatus::Completed: return QStringLiteral("*");
    case BookStatus::InProgress: break;
    }
    return QString::number(book.CurrentPage) + u'/' + QString::number(book.PageCount);
}

} // namespace

// The time is that of construction, not of the later push, so the item should be made when the
// status is current. The caller passes the size in because measuring it is asynchronous.
BookSyncItem::BookSyncItem(const Book& book, int32_t size)
    : SyncedAt(QDateTime::currentDateTimeUtc()),
      Type(book.Type == BookType::Folder ? BookSyncItemType::Folder : BookSyncItemType::File),
      Name(book.FileName),
      Size(size),
      CurrentPage(TokenOf(book))
{
}

BookSyncItem::BookSyncItem(QDateTime syncedAt, BookSyncItemType type, QString name, int32_t size, QString currentPage)
    : SyncedAt(std::move(syncedAt)), Type(type), Name(std::move(name)), Size(size), CurrentPage(std::move(currentPage))
{
}

// The fields are checked first and assigned afterwards. Throwing is the way to refuse a record
// here; ParseLine catches it.
BookSyncItem::BookSyncItem(QStringView syncedAt, QStringView currentPage, QStringView type, QStringView name,
                           QStringView size)
{
    const auto seconds = ReadNumber(syncedAt, MaxSeconds);
    if (!seconds)
        throw FormatException("the time of a status is not a number of seconds");
    // Sizes of 2 GiB and more arrive as their low 32 bits, read as a signed number.
    const bool negative = size.startsWith(u'-');
    // The sign is cut off and the magnitude checked against its own limit, because -2147483648 is
    // valid while +2147483648 is not. A 3 GiB book, 3221225472 bytes, arrives as -1073741824.
    const auto bytes = ReadNumber(negative ? size.mid(1) : size,
                                  negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                           : int64_t(std::numeric_limits<int32_t>::max()));
    if (!bytes)
        throw FormatException("the size of a status is not a number");
    if (name.isEmpty())
        throw FormatException("a status has no name");
    if (type != u"0" && type != u"1")
        throw FormatException("a status is neither for a file nor for a folder");
    // Called for its check alone; the result is dropped and the text kept. An item built from a
    // record therefore holds a token that SynchronizeBook can read again.
    ReadToken(currentPage);
    // Moves the origin from year 1 to 1970: 62135596801 becomes 1970-01-01 00:00:01 UTC.
    SyncedAt = QDateTime::fromSecsSinceEpoch(*seconds - EpochSeconds, Qt::UTC);
    Type = type == u"0" ? BookSyncItemType::File : BookSyncItemType::Folder;
    Name = name.toString();
    Size = static_cast<int32_t>(negative ? -*bytes : *bytes);
    CurrentPage = currentPage.toString();
}

int64_t BookSyncItem::SyncedAtSeconds() const
{
    // Counts in ticks of 100 ns, 10000 to a millisecond, and the division then drops the fraction:
    // 1970-01-01 00:00:01.500 gives 62135596801. At MaxSeconds the ticks are about 3.2e18, which
    // still fits in an int64.
    const int64_t ticks = SyncedAt.toMSecsSinceEpoch() * 10000 + EpochSeconds * _secondsToTicksRatio;
    return ticks / _secondsToTicksRatio;
}

QString BookSyncItem::AsCsv() const
{
    return QString::number(SyncedAtSeconds()) + u':' + CurrentPage + u':'
         + (Type == BookSyncItemType::File ? u'0' : u'1') + u':' + Name + u':' + QString::number(Size);
}

bool BookSyncItem::CanBeWritten() const
{
    // Validity comes first because the seconds of an invalid date mean nothing. The range is the
    // one the reading constructor accepts, so a time written here can be read back.
    return SyncedAt.isValid() && !Name.isEmpty() && !HasLineBreak(Name) && !HasLineBreak(CurrentPage) && SyncedAtSeconds() >= 0
        && SyncedAtSeconds() <= MaxSeconds;
}

bool BookSyncItem::IsEqualTo(const BookSyncItem& other) const
{
    // Time, page and kind are left out, so a newer status of the same book equals the older one
    // and can replace it in the queue.
    return this == &other || (Name == other.Name && Size == other.Size);
}

bool BookSyncItem::IsForKindOf(const Book& book) const
{
    return (book.Type == BookType::Folder) == (Type == BookSyncItemType::Folder);
}

BookSyncItem::PageToken BookSyncItem::ReadToken(QStringView token)
{
    if (token == u"_")
        return {BookStatus::NotRead, 0, 0};
    if (token == u"*")
        return {BookStatus::Completed, 0, 0};
    // Splits at the first slash; in "3/4/5" the rest, "4/5", is no number and the token is
    // refused.
    const qsizetype slash = token.indexOf(u'/');
    if (slash < 0)
        throw FormatException("a page position has no page count");
    const auto page = ReadNumber(token.left(slash), std::numeric_limits<int32_t>::max());
    const auto count = ReadNumber(token.mid(slash + 1), std::numeric_limits<int32_t>::max());
    if (!page || !count)
        throw FormatException("a page position is not a pair of numbers");
    // Pages count from zero, so "9/10" is the last page of ten, while "10/10" and "0/0" are
    // refused.
    if (*page >= *count)
        throw FormatException("a page position lies beyond the book's pages");
    return {BookStatus::InProgress, static_cast<int32_t>(*page), static_cast<int32_t>(*count)};
}

std::optional<BookSyncItem> BookSyncItem::ParseLine(QStringView line)
{
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    const qsizetype first = line.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : line.indexOf(u':', first + 1);
    const qsizetype third = second < 0 ? -1 : line.indexOf(u':', second + 1);
    // The first three colons are sought from the left and the last from the right, which leaves
    // colons in the name alone. In "62135596801:3/10:0:Part 1: Start:2048" they are at 11, 16, 18
    // and 32, and the name is "Part 1: Start".
    const qsizetype last = line.lastIndexOf(u':');
    // With only three colons the last is the third, so a field is missing.
    if (third < 0 || last <= third)
        return std::nullopt;
    try {
        return BookSyncItem(line.left(first), line.mid(first + 1, second - first - 1),
                            line.mid(second + 1, third - second - 1), line.mid(third + 1, last - third - 1),
                            line.mid(last + 1));
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

QList<BookSyncItem> BookSyncItem::ParseText(QStringView text)
{
    QList<BookSyncItem> items;
    // A byte order mark left in place would become part of the first record's time and make that
    // record unreadable.
    if (text.startsWith(QChar::ByteOrderMark))
        text = text.mid(1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(start, end - start);
        if (!line.isEmpty() && line != u"\r") {
            if (auto item = ParseLine(line))
                items.append(std::move(*item));
        }
        // When the last line has no line break, end is the text size, so start passes it and the
        // loop ends.
        start = end + 1;
    }
    return items;
}

QCoro::Task<QList<BookSyncItem>> BookSyncItem::Parse(QString filePath)
{
    auto read = ThreadHelper::RunOnPool(&RoamingStatusFile::ReadRecords, filePath);
    co_return co_await std::move(read);
}

QCoro::Task<void> BookSyncItem::SynchronizeBook(BookPtr book, BookSyncItem item)
{
    if (!book)
        throw ArgumentNullException("book can't be null");
    // Read before the book is touched, so a bad token throws while there is nothing to undo.
    const PageToken token = ReadToken(item.CurrentPage);

    const auto previousSaveDate = book->LocalSaveDate;
    const auto previousStatus = book->StoredStatus();
    const int32_t previousPage = book->CurrentPage;
    const int32_t previousCount = book->PageCount;

    // The book now carries the record's time, so the same record is not applied again.
    book->LocalSaveDate = item.SyncedAt;
    book->SetStatus(token.Status);
    // The zeros that come with "_" and "*" are placeholders, not a position, so they must not be
    // copied into the book.
    if (token.Status == BookStatus::InProgress) {
        book->CurrentPage = token.CurrentPage;
        book->PageCount = token.PageCount;
    }
    try {
        auto save = book->Save();
        co_await std::move(save);
    } catch (...) {
        // Restoring the old save date matters most: with the record's date left in place, the next
        // pull would take the status as already applied and skip it.
        book->LocalSaveDate = previousSaveDate;
        book->SetStatus(previousStatus);
        book->CurrentPage = previousPage;
        book->PageCount = previousCount;
        throw;
    }
}

} // namespace Quillbeck::Vellix::Model::Storage::Sync
