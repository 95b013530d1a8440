/*
 * Plain record of two strings; equality compares the text exactly.
 */
#pragma once
#include <QString>

namespace ePubReader {

struct Date
{
    QString Name;
    QString DateTime;

    bool operator==(const Date&) const = default;
};

} // namespace ePubReader
