/*
 * Writes and reads "key=value" text joined by "&", not quite symmetrically: a blank is written as
 * "%20", while both "%20" and "+" are read as one.
 */
#include "Model/Storage/Cloud/FormEncoding.h"

#include <QUrl>

namespace Quillbeck::Vellix::Model::Storage {

QByteArray FormEncoding::Encode(const Pairs& pairs)
{
    QByteArray body;
    for (const auto& [key, value] : pairs) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<QMap<QString, QString>> FormEncoding::Parse(const QString& text)
{
    QMap<QString, QString> values;
    const QStringList pieces = text.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            return std::nullopt;
        // The "+" has to be replaced before the percent-decoding: "a%2Bb+c" gives "a+b c", while
        // the other order would turn the escaped plus into a blank as well.
        auto decode = [](QString part) {
            part.replace(QLatin1Char('+'), QLatin1Char(' '));
            return QUrl::fromPercentEncoding(part.toUtf8());
        };
        const QString key = decode(piece.left(equals));
        if (values.contains(key))
            return std::nullopt;
        values.insert(key, decode(piece.mid(equals + 1)));
    }
    return values;
}

} // namespace Quillbeck::Vellix::Model::Storage
