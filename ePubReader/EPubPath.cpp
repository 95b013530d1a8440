/*
 * Turns references found in a book's documents into container paths by pure string work, without
 * looking whether the entry exists. Resolve cuts, decodes and normalises a reference against the
 * folder that FolderOf gives for the document; Fragment recovers the part that Resolve drops.
 */
#include "ePubReader/EPubPath.h"

#include <QStringList>
#include <QUrl>

namespace ePubReader {

QString EPubPath::FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString EPubPath::Fragment(const QString& reference)
{
    const qsizetype hash = reference.indexOf(u'#');
    return hash < 0 ? QString() : reference.mid(hash + 1);
}

namespace {

bool HasScheme(const QString& reference)
{
    // RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" before any "/", "?" or "#".
    if (reference.isEmpty() || !reference.front().isLetter() || reference.front().unicode() > 0x7f)
        return false;
    // A slash before the colon ends the search, so "a/b:c" is a relative path.
    for (qsizetype i = 1; i < reference.size(); ++i) {
        const QChar c = reference[i];
        if (c == u':')
            return true;
        const bool schemeChar = c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        if (!schemeChar)
            return false;
    }
    return false;
}

} // namespace

QString EPubPath::Resolve(const QString& baseFolder, const QString& reference)
{
    QString ref = reference.trimmed();
    const qsizetype cut = ref.indexOf(u'#');
    if (cut >= 0)
        ref.truncate(cut);
    const qsizetype query = ref.indexOf(u'?');
    if (query >= 0)
        ref.truncate(query);
    if (ref.isEmpty() || HasScheme(ref))
        return {};

    // Decoding comes after the cuts, so "a%23b.png" keeps its "#" as part of the name.
    const QString decoded = QUrl::fromPercentEncoding(ref.toUtf8());
    if (decoded.contains(QChar(u'\0')))
        return {};

    QStringList parts;
    if (!decoded.startsWith(u'/'))
        parts = baseFolder.split(u'/', Qt::SkipEmptyParts);
    // From "OEBPS/text", "../img/a.png" drops "text" and gives "OEBPS/img/a.png".
    for (const QString& segment : decoded.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        parts.append(segment);
    }
    return parts.join(u'/');
}

} // namespace ePubReader
