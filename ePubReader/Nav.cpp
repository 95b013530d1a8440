/*
 * Splits a target at its first "#": "a.xhtml#s2" gives source "a.xhtml" and hash "s2"; without
 * "#", hash stays null.
 */
#include "ePubReader/Nav.h"

namespace ePubReader {

Nav::Nav(QString id, QString title, const QString& src, int order, QList<Nav> children)
    : source(src), Id(std::move(id)), Title(std::move(title)), Order(order), Children(std::move(children))
{
    const qsizetype mark = src.indexOf(u'#');
    if (mark >= 0) {
        source = src.left(mark);
        hash = src.mid(mark + 1);
    }
}

} // namespace ePubReader
