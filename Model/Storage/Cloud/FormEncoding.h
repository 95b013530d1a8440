#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace Quillbeck::Vellix::Model::Storage {

// application/x-www-form-urlencoded bodies and the answers of sign-in redirects.
class FormEncoding
{
public:
    using Pairs = QList<QPair<QString, QString>>;

    // Every key and value percent-encoded (only unreserved characters stay as they are).
    static QByteArray Encode(const Pairs& pairs);
    // The pairs of a query or fragment (without its leading "?" or "#"): the value is
    // everything after the first "=", percent-decoded ("+" read as a blank). A piece
    // without "=", or a key given twice, makes the whole text malformed: nothing.
    static std::optional<QMap<QString, QString>> Parse(const QString& text);
};

} // namespace Quillbeck::Vellix::Model::Storage
