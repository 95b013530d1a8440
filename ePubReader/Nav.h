#pragma once
#include <QList>
#include <QString>

#include <utility>

namespace ePubReader {

// One entry of the table of contents. `source` is the container path the entry points at
// (resolved against the navigation document), `hash` the fragment after "#".
class Nav
{
public:
    Nav() = default;
    Nav(QString id, QString title, const QString& src, int order, QList<Nav> children);
    Nav(QString id, QString title, const QString& src, QList<Nav> children)
        : Nav(std::move(id), std::move(title), src, 0, std::move(children))
    {
    }

    QString source;
    QString hash;
    QString Id;
    QString Title;
    int Order = 0;
    QList<Nav> Children;
};

} // namespace ePubReader
