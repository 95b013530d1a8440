#pragma once
#include <QSet>
#include <QString>
#include <QStringList>

namespace ePubReader {

// A content document as the reader needs it: title, style sheets, body text, and the
// container paths of the images its body refers to.
struct Content
{
    QString Title;
    QStringList Styles;
    QString Body;
    // The document's own container path.
    QString Path;
    // Container paths named by src attributes, SVG image hrefs and url(...) in the body.
    QSet<QString> ImageReferences;
};

} // namespace ePubReader
