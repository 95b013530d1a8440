// Feeds arbitrary bytes to the XML record reader: every input must end in a record, nothing
// or a FormatException, never a crash or another failure. A library that reads must also
// write a text that reads again.
#include "Framework/Utils/Exceptions.h"
#include "Model/Storage/LegacyXmlReader.h"
#include "Model/Storage/LegacyXmlWriter.h"
#include "Model/Storage/LibraryFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Quillbeck::Vellix::Model::Storage;
using Quillbeck::Framework::Utils::ArgumentException;
using Quillbeck::Framework::Utils::FormatException;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the document kind, so one corpus covers the three readers.
    const QByteArray document(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        switch (data[0] % 3) {
        case 0:
            if (auto library = LegacyXmlReader::ReadLibrary(document)) {
                const QByteArray text = LibraryFile::BuildText(*library).toUtf8();
                if (!LegacyXmlReader::ReadLibrary(text))
                    std::abort();
            }
            break;
        case 1:
            if (auto settings = LegacyXmlReader::ReadSettings(document)) {
                // Every member read is one the writer can write again.
                if (!LegacyXmlReader::ReadSettings(LegacyXmlWriter::WriteSettings(*settings)))
                    std::abort();
            }
            break;
        default:
            LegacyXmlReader::ReadBook(document);
            break;
        }
    } catch (const FormatException&) {
    }
    return 0;
}
