/*
 * Opens a ZIP archive through libzip, indexes its entry names once and inflates whole entries on
 * request. Both factories pass the raw archive handle to the private constructor, which builds the
 * name list and two lookup tables. A position in that list is also libzip's entry index, so the
 * result of a lookup can go straight to Read. Read checks sizes against the limits before
 * allocating and keeps a running total across calls. Closing empties the index as well, so later
 * lookups find nothing and reads throw.
 */
#include "ePubReader/ZipContainer.h"

#include "Framework/Utils/Exceptions.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Quillbeck::Framework::Utils;

namespace ePubReader {

namespace {

std::string ErrorText(zip_error_t* error)
{
    return zip_error_strerror(error);
}

// Sorts libzip codes by cause: a missing file, a failure of input, output or memory, and otherwise
// content that is not an acceptable archive.
[[noreturn]] void ThrowOpenError(int code, const QString& what)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text is copied before zip_error_fini, which may release the string it came from.
    const std::string message = "Can't open " + what.toStdString() + " as a ZIP container: " + ErrorText(&error);
    zip_error_fini(&error);
    switch (code) {
    case ZIP_ER_NOENT:
        throw FileNotFoundException(message);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_MEMORY:
        throw IOException(message);
    default:
        throw FormatException(message);
    }
}

} // namespace

ZipContainer::ZipContainer(zip* archive, QByteArray data, ZipLimits limits)
    : _zip(archive), _data(std::move(data)), _limits(limits)
{
    // A destructor does not run for an object whose constructor throws, so the archive has to be
    // released here.
    try {
        BuildIndex();
    } catch (...) {
        Close();
        throw;
    }
}

ZipContainer ZipContainer::OpenFile(const QString& path, ZipLimits limits)
{
    if (path.isEmpty())
        throw ArgumentException("path can't be null or empty");
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        ThrowOpenError(code, path);
    return ZipContainer(archive, {}, limits);
}

ZipContainer ZipContainer::OpenBytes(QByteArray data, ZipLimits limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer still needs a valid pointer for libzip.
    static const char empty = 0;
    // The archive reads from this buffer without copying or owning it (the 0 passed below). Moving
    // `data` into the container keeps the same buffer alive, so the pointer stays valid.
    const void* bytes = data.isEmpty() ? static_cast<const void*>(&empty) : data.constData();
    zip_source_t* source = zip_source_buffer_create(bytes, zip_uint64_t(data.size()), 0, &error);
    if (!source) {
        const std::string message = ErrorText(&error);
        zip_error_fini(&error);
        throw IOException("Can't read the ZIP container: " + message);
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        // libzip takes over the source only when the open succeeds; after a failure it still
        // belongs to this function.
        zip_source_free(source);
        ThrowOpenError(code, QStringLiteral("the data"));
    }
    zip_error_fini(&error);
    return ZipContainer(archive, std::move(data), limits);
}

// The source object is left with a null handle, so its destructor does not discard the archive
// that now belongs here.
ZipContainer::ZipContainer(ZipContainer&& other) noexcept
    : _zip(std::exchange(other._zip, nullptr)),
      _data(std::move(other._data)),
      _limits(other._limits),
      _bytesRead(other._bytesRead),
      _names(std::move(other._names)),
      _exact(std::move(other._exact)),
      _folded(std::move(other._folded))
{
}

ZipContainer& ZipContainer::operator=(ZipContainer&& other) noexcept
{
    // Without this test, a self-move would close the archive and then keep nothing.
    if (this != &other) {
        Close();
        _zip = std::exchange(other._zip, nullptr);
        _data = std::move(other._data);
        _limits = other._limits;
        _bytesRead = other._bytesRead;
        _names = std::move(other._names);
        _exact = std::move(other._exact);
        _folded = std::move(other._folded);
    }
    return *this;
}

ZipContainer::~ZipContainer()
{
    Close();
}

void ZipContainer::Close()
{
    if (_zip) {
        // Discarding closes the archive without writing changes. It comes before _data is cleared
        // because an in-memory archive still refers to that buffer.
        zip_discard(_zip);
        _zip = nullptr;
    }
    _data.clear();
    _names.clear();
    _exact.clear();
    _folded.clear();
}

void ZipContainer::BuildIndex()
{
    const zip_int64_t count = zip_get_num_entries(_zip, 0);
    if (count < 0)
        throw FormatException("The ZIP container's directory can't be read.");
    // Checked before the list is reserved, so an excessive count costs no memory here. A count
    // equal to the limit is accepted.
    if (zip_uint64_t(count) > _limits.MaxEntries)
        throw FormatException("The ZIP container holds " + std::to_string(count) + " entries, more than the "
                              + std::to_string(_limits.MaxEntries) + " accepted.");
    _names.reserve(qsizetype(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // An entry whose name can't be fetched still takes a slot, otherwise every later position
        // would stop matching libzip's index.
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        const qsizetype index = _names.size();
        _names.append(name);
        // The first of several equal names wins in both tables. With "A.txt" at 0 and "a.txt" at
        // 1, an exact search for "a.txt" gives 1, while the search ignoring case gives 0.
        if (!_exact.contains(name))
            _exact.insert(name, index);
        const QString folded = name.toCaseFolded();
        if (!_folded.contains(folded))
            _folded.insert(folded, index);
    }
}

std::optional<qsizetype> ZipContainer::FindExact(const QString& name) const
{
    const auto it = _exact.constFind(name);
    if (it == _exact.cend())
        return std::nullopt;
    return *it;
}

std::optional<qsizetype> ZipContainer::FindIgnoreCase(const QString& name) const
{
    const auto it = _folded.constFind(name.toCaseFolded());
    if (it == _folded.cend())
        return std::nullopt;
    return *it;
}

std::optional<qsizetype> ZipContainer::Find(const QString& name) const
{
    // The exact table goes first so that names differing only in case can each be reached.
    if (auto exact = FindExact(name))
        return exact;
    return FindIgnoreCase(name);
}

QByteArray ZipContainer::Read(qsizetype index, std::uint64_t maxBytes)
{
    if (!_zip)
        throw InvalidOperationException("The ZIP container is closed.");
    if (index < 0 || index >= _names.size())
        throw ArgumentOutOfRangeException("entry index out of range");
    const std::string entryName = _names[index].toStdString();

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be marked as known, because the checks and the allocation below depend on it.
    if (zip_stat_index(_zip, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw FormatException("The ZIP entry '" + entryName + "' can't be read: " + zip_strerror(_zip));
    const std::uint64_t declared = stat.size;
    // A caller can lower the limit but not raise it: with a container limit of 256 MiB, asking for
    // 512 MiB still gives 256 MiB.
    const std::uint64_t entryLimit = maxBytes ? std::min(maxBytes, _limits.MaxEntryBytes) : _limits.MaxEntryBytes;
    if (declared > entryLimit)
        throw FormatException("The ZIP entry '" + entryName + "' inflates to " + std::to_string(declared)
                              + " bytes, more than the " + std::to_string(entryLimit) + " accepted.");
    // Repeated reads of one entry count each time. Under the default limits four reads of 256 MiB
    // reach the total exactly and pass, and any further read of a non-empty entry fails.
    if (_bytesRead + declared > _limits.MaxTotalBytes)
        throw FormatException("The ZIP container inflates to more than the " + std::to_string(_limits.MaxTotalBytes)
                              + " bytes accepted.");

    // The smart pointer closes the entry on every exit, including the exceptions below.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(_zip, zip_uint64_t(index), 0),
                                                          &zip_fclose);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(_zip));
        const std::string message = "The ZIP entry '" + entryName + "' can't be opened: " + zip_strerror(_zip);
        // Encryption and unsupported compression are reported apart from damage, since such an
        // entry may be perfectly well formed.
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP
            || code == ZIP_ER_COMPNOTSUPP)
            throw NotSupportedException(message);
        throw FormatException(message);
    }

    QByteArray bytes;
    bytes.resize(qsizetype(declared));
    std::uint64_t filled = 0;
    // One call may return fewer bytes than asked for, so reading goes on until the declared size
    // is filled or the data ends.
    while (filled < declared) {
        const zip_int64_t n = zip_fread(file.get(), bytes.data() + filled, declared - filled);
        if (n < 0)
            throw FormatException("The ZIP entry '" + entryName + "' is damaged: "
                                  + zip_error_strerror(zip_file_get_error(file.get())));
        if (n == 0)
            break;
        filled += std::uint64_t(n);
    }
    if (filled != declared)
        throw FormatException("The ZIP entry '" + entryName + "' is shorter than its directory says.");
    // Reading on to the end lets libzip check the entry's CRC and catch data beyond its size.
    char extra = 0;
    const zip_int64_t tail = zip_fread(file.get(), &extra, 1);
    if (tail < 0)
        throw FormatException("The ZIP entry '" + entryName + "' is damaged: "
                              + zip_error_strerror(zip_file_get_error(file.get())));
    if (tail > 0)
        throw FormatException("The ZIP entry '" + entryName + "' is longer than its directory says.");
    // Only a read that passed every check counts towards the total.
    _bytesRead += declared;
    return bytes;
}

} // namespace ePubReader
