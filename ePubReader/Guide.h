#pragma once
#include "ePubReader/Reference.h"

#include <QList>
#include <QMap>
#include <QString>

namespace ePubReader {

// The package's guide: references stored by type; a later one of a type replaces the earlier.
class Guide
{
public:
    // The reference of that type, or an empty one.
    Reference Get(const QString& type) const { return references.value(type); }
    void Set(const QString& type, const Reference& reference) { references.insert(type, reference); }
    bool Contains(const QString& type) const { return references.contains(type); }
    QList<Reference> References() const { return references.values(); }

private:
    QMap<QString, Reference> references;
};

} // namespace ePubReader
