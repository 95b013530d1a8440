#pragma once
#include <cstdint>

namespace ePubReader {

// Bounds on what one opened container may inflate, so that a crafted archive (a "zip bomb",
// millions of entries) ends in a clear error instead of exhausting memory.
struct ZipLimits
{
    std::uint64_t MaxEntries = 100'000;
    std::uint64_t MaxEntryBytes = 256ull * 1024 * 1024;
    std::uint64_t MaxTotalBytes = 1024ull * 1024 * 1024;
};

} // namespace ePubReader
