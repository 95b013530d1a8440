#pragma once
#include <QString>
#include <QStringList>

namespace ePubReader {

// One manifest entry of the package. Strings are null when their attribute is missing.
struct Item
{
    QString Id;
    QString Href;
    QString MediaType;
    QString Fallback;
    QStringList Properties;
    // The container path the href names, resolved against the package document; empty when
    // it names nothing inside the container.
    QString Path;

    bool operator==(const Item&) const = default;
};

} // namespace ePubReader
