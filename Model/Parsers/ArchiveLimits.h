#pragma once
#include <QtGlobal>


namespace Quillbeck::Vellix::Model::Parsers {

// Bounds on what reading one book may decompress, so that a damaged archive or a
// decompression bomb ends in a clear FormatException instead of exhausted memory or disk.
// Sizes count decompressed bytes as they come out, not what the headers claim.
struct ArchiveLimits
{
    // Entries of one archive (files and folders alike).
    int MaxEntries = 50000;
    // One page (archive entry or image file).
    qint64 MaxEntryBytes = qint64(256) << 20;
    // Everything a solid archive decompresses at Open.
    qint64 MaxTotalBytes = qint64(4) << 30;
    // The pages of a solid archive stay in memory up to this; the rest goes to a folder in
    // the application's cache folder that lives as long as the parser.
    qint64 SolidMemoryBudget = qint64(192) << 20;

    static ArchiveLimits Current();
    // For tests and for hosts with other needs; applies to parsers opened afterwards.
    static void Set(const ArchiveLimits& limits);
};

} // namespace Quillbeck::Vellix::Model::Parsers

#include "Framework/Utils/Exceptions.h"

namespace Quillbeck::Vellix::Model::Parsers {

// A book went past one of the ArchiveLimits. A FormatException for callers; kept apart so
// that a second reader is not tried on an archive that was read well but is too large.
struct ArchiveLimitException : Framework::Utils::FormatException {
    using FormatException::FormatException;
};

} // namespace Quillbeck::Vellix::Model::Parsers
