#pragma once
#include <QString>
#include <QStringList>

namespace ePubReader {

// One spine entry: a reference to a manifest item by id, in reading order.
struct ItemRef
{
    QString Idref;
    QString Id = QStringLiteral("");
    bool Linear = true;
    QStringList Properties;

    bool operator==(const ItemRef&) const = default;
};

} // namespace ePubReader
