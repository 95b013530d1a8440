/*
 * Checked reads that turn one JSON object into typed values for the feed records. The typed
 * readers go through a single lookup that tests presence and then type, and failures here end in
 * one helper that throws with the key's name. Optional values and the choice of language report
 * absence by an empty optional instead of throwing.
 */
#include "Model/Notifications/FeedJson.h"

#include <optional>

namespace Quillbeck::Vellix::Model::Notifications::FeedJson {

namespace {
// Must not return: callers go on to dereference an iterator or return a value right after the
// check that led here.
[[noreturn]] void Fail(const QString& key, const char* what)
{
    throw FeedFormatException(QStringLiteral("feed key \"%1\" %2").arg(key, QLatin1String(what)).toStdString());
}
} // namespace

QJsonValue Required(const QJsonObject& object, const QString& key, QJsonValue::Type type)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        Fail(key, "is missing");
    if (it->type() != type)
        Fail(key, "has the wrong type");
    return *it;
}

QString RequiredString(const QJsonObject& object, const QString& key)
{
    return Required(object, key, QJsonValue::String).toString();
}

bool RequiredBool(const QJsonObject& object, const QString& key)
{
    return Required(object, key, QJsonValue::Bool).toBool();
}

// Qt gives JSON numbers the Double type, so 5 and 5.0 both pass, while "5" in quotes fails.
double RequiredNumber(const QJsonObject& object, const QString& key)
{
    return Required(object, key, QJsonValue::Double).toDouble();
}

QJsonObject RequiredObject(const QJsonObject& object, const QString& key)
{
    return Required(object, key, QJsonValue::Object).toObject();
}

QUuid RequiredId(const QJsonObject& object)
{
    const QString text = RequiredString(object, QStringLiteral("id"));
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        Fail(QStringLiteral("id"), "is not a GUID");
    return id;
}

std::optional<QString> OptionalString(const QJsonObject& object, const QString& key)
{
    // An explicit JSON null counts as absent, unlike in Required, where it is a type mismatch.
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    if (!it->isString())
        Fail(key, "has the wrong type");
    return it->toString();
}

QUrl AbsoluteUrl(const QString& text, const QString& key)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().isEmpty())
        Fail(key, "is not an absolute address");
    return url;
}

std::optional<QString> ChooseLanguage(const QJsonObject& content, const QString& shortLanguage)
{
    // Only the key's presence is tested. If the chosen entry has the wrong type, the caller's
    // later read fails; it does not fall back to "en".
    if (!shortLanguage.isEmpty() && content.contains(shortLanguage))
        return shortLanguage;
    if (content.contains(QStringLiteral("en")))
        return QStringLiteral("en");
    return std::nullopt;
}

} // namespace Quillbeck::Vellix::Model::Notifications::FeedJson
