#pragma once
#include <QByteArray>
#include <QVariantList>

namespace Quillbeck::Vellix::Model::Notifications {

// The change log of the maker's site, as the about tab shows it.
class ChangeLog
{
public:
    // The releases, in document order, each a map of "key" (the version) and "value" (the
    // notes): every release up to the first that is not one; `complete` tells whether all were.
    static QVariantList Parse(const QByteArray& body, bool* complete = nullptr);
};

} // namespace Quillbeck::Vellix::Model::Notifications
