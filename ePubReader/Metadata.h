/*
 * Plain record of the package's descriptive fields, filled by PackageReader::LoadMetadata and read
 * through Epub's getters.
 */
#pragma once
#include "ePubReader/Creator.h"
#include "ePubReader/Date.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ePubReader {

struct Metadata
{
    QString Namespace;
    // Replaced by the matching identifier's text, if one is found.
    QString UniqueIdentifier = QStringLiteral("unique-identifier");
    QString Identifier;
    QString Title;
    QStringList Subjects;
    QStringList Descriptions;
    QStringList Publishers;
    QString Language = QStringLiteral("en");
    QList<Creator> Creators;
    QList<Creator> Contributors;
    QString Type;
    QList<Date> Dates;
    QString Format;
    QStringList Sources;
    QString Relation;
    QString Coverage;
    // Id of the cover's manifest item, not a path.
    QString CoverContent;
    QString Rights;
};

} // namespace ePubReader
