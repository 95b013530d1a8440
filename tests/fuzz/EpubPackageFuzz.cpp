// Feeds arbitrary bytes to the EPUB package reader as a whole container, then walks what it
// read the way the EPUB parser does. Any failure must be an exception, never a crash, a
// hang or unbounded memory.
#include "ePubReader/Epub.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ePubReader::ZipLimits limits;
    limits.MaxEntries = 2000;
    limits.MaxEntryBytes = 8 * 1024 * 1024;
    limits.MaxTotalBytes = 32 * 1024 * 1024;
    try {
        ePubReader::Epub epub(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
        const ePubReader::Package& package = epub.Package();
        for (const ePubReader::ItemRef& ref : package.Spine) {
            for (const ePubReader::Item& item : package.Manifest) {
                if (item.Id != ref.Idref)
                    continue;
                if (item.MediaType.startsWith(u"image/")) {
                    (void)epub.GetImageContent(item.Href);
                } else if (auto content = epub.GetContent(item.Href)) {
                    for (const ePubReader::Item& image : package.Manifest)
                        (void)epub.PageContainsImage(*content, image.Href);
                }
                break;
            }
        }
        (void)epub.Cover();
        (void)epub.Author();
        (void)epub.Published();
    } catch (const std::exception&) {
    }
    return 0;
}
