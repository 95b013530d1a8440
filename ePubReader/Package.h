/*
 * Bundles the version, metadata, manifest, spine and guide of a parsed package document into one
 * value, which PackageReader builds and Epub keeps.
 */
#pragma once
#include "ePubReader/Guide.h"
#include "ePubReader/Item.h"
#include "ePubReader/ItemRef.h"
#include "ePubReader/Metadata.h"

#include <QList>

namespace ePubReader {

class Package
{
public:
    Package() = default;
    Package(double version, ePubReader::Metadata metadata, QList<Item> manifest, QList<ItemRef> spine,
            ePubReader::Guide guide)
        : Version(version), Metadata(std::move(metadata)), Manifest(std::move(manifest)), Spine(std::move(spine)),
          Guide(std::move(guide))
    {
    }

    // The integer part of the version: 3 for EPUB 3, 2 otherwise.
    int MajorVersion() const { return int(Version); }

    double Version = 2.0;
    // The type is qualified because this member takes the same name inside the class.
    ePubReader::Metadata Metadata;
    QList<Item> Manifest;
    QList<ItemRef> Spine;
    ePubReader::Guide Guide;
};

} // namespace ePubReader
