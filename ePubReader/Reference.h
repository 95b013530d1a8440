/*
 * Holds three strings and compares them member by member, validating nothing itself.
 */
#pragma once
#include <QString>

namespace ePubReader {

struct Reference
{
    QString Type;
    QString Title;
    QString Href;

    bool operator==(const Reference&) const = default;
};

} // namespace ePubReader
