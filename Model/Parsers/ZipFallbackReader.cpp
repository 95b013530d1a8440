/*
 * Opens a ZIP file with libzip and hands out its entries by index, read only. The constructor
 * settles that the path is a readable archive and caches the entry count, so the methods work on
 * one open handle until the destructor releases it. FindEntry turns a name into the index that
 * ReadEntry takes.
 */
#include "Model/Parsers/ZipFallbackReader.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"
#include "Model/Parsers/ArchiveLimits.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <string>

namespace Quillbeck::Vellix::Model::Parsers {

using namespace Quillbeck::Framework::Utils;

// The destructor does not run when a constructor throws, which is fine here: at each throw no
// archive handle is open.
ZipFallbackReader::ZipFallbackReader(const QString& path) : _path(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw FileNotFoundException("book file not found: " + path.toStdString());
    if (info.isDir())
        throw ArgumentException("not a file: " + path.toStdString(), "path");
    int error = 0;
    _zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!_zip) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        // Copied into a std::string because zip_error_fini frees the text that zip_error_strerror
        // returned.
        const std::string reason = zip_error_strerror(&details);
        zip_error_fini(&details);
        // Failing to open or read the file is an input/output problem, so it goes through
        // FileErrors and is not reported as a bad format.
        if (error == ZIP_ER_OPEN || error == ZIP_ER_READ)
            FileErrors::Throw(path, QStringLiteral("cannot open the book file"));
        throw FormatException("not a readable archive: " + path.toStdString() + ": " + reason);
    }
    _count = zip_get_num_entries(_zip, 0);
    if (_count < 0)
        _count = 0;
}

ZipFallbackReader::~ZipFallbackReader()
{
    // Closes the archive without writing anything back.
    if (_zip)
        zip_discard(_zip);
}

QString ZipFallbackReader::EntryName(qint64 index) const
{
    const char* name = zip_get_name(_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

qint64 ZipFallbackReader::FindEntry(const QString& name) const
{
    for (qint64 i = 0; i < _count; ++i) {
        if (EntryName(i) == name)
            return i;
    }
    return -1;
}

// An index of -1, FindEntry's miss, becomes a huge unsigned value that libzip rejects, so it ends
// as FormatException.
QByteArray ZipFallbackReader::ReadEntry(qint64 index, qint64 maxBytes) const
{
    const QString name = EntryName(index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(_zip, zip_uint64_t(index), 0, &st) != 0)
        throw FormatException("damaged archive entry \"" + name.toStdString() + "\" in " + _path.toStdString());
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw NotSupportedException("the archive is encrypted: " + _path.toStdString());
    const auto tooLarge = [&] {
        return ArchiveLimitException("the entry \"" + name.toStdString() + "\" is larger than the limit of "
                                     + std::to_string(maxBytes) + " bytes");
    };
    if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > maxBytes)
        throw tooLarge();
    zip_file_t* file = zip_fopen_index(_zip, zip_uint64_t(index), 0);
    if (!file)
        throw FormatException("cannot open the archive entry \"" + name.toStdString()
                              + "\": " + zip_strerror(_zip));
    QByteArray bytes;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(file, chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0) {
            // Taken before zip_fclose, which destroys the handle that owns the message.
            const std::string reason = zip_file_strerror(file);
            zip_fclose(file);
            throw FormatException("cannot decompress the archive entry \"" + name.toStdString() + "\": " + reason);
        }
        if (got == 0)
            break;
        // Checked again on the real output, since the size in the directory may be absent or
        // wrong. With a limit of 100000, the first 65536 bytes pass and a second full chunk would
        // make 131072, so it throws before appending; exactly 100000 bytes are accepted.
        if (bytes.size() + got > maxBytes) {
            zip_fclose(file);
            throw tooLarge();
        }
        bytes.append(chunk.constData(), got);
    }
    zip_fclose(file);
    return bytes;
}

} // namespace Quillbeck::Vellix::Model::Parsers
