/*
 * Plain record of three strings, compared field by field for equality.
 */
#pragma once
#include <QString>

namespace ePubReader {

struct Creator
{
    QString Name;
    QString Role;
    QString FileAs;

    bool operator==(const Creator&) const = default;
};

} // namespace ePubReader
