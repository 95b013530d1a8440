#pragma once
#include <QString>
#include <QStringList>

namespace Quillbeck::Vellix::Model::Helpers {

// The accent colours that new shelves (and the books added to them) receive.
class ColorsManager
{
public:
    // One of the seven colours, uniformly at random; safe from any thread.
    static QString GetColor();
    // The seven colours, in their fixed order.
    static const QStringList& Colors();
};

} // namespace Quillbeck::Vellix::Model::Helpers
