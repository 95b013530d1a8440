#pragma once
#include "Framework/Utils/Exceptions.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace Quillbeck::Vellix::Model::Notifications {

// A feed that does not read: not a JSON array, an entry that is not an object, a required
// key missing or of another JSON type, an identifier that is not a GUID, an address that is
// not absolute. The whole fetch fails with it.
struct FeedFormatException : Framework::Utils::FormatException
{
    using FormatException::FormatException;
};

// Typed reads of one feed object; each fails with FeedFormatException naming the key.
namespace FeedJson {

QJsonValue Required(const QJsonObject& object, const QString& key, QJsonValue::Type type);
QString RequiredString(const QJsonObject& object, const QString& key);
bool RequiredBool(const QJsonObject& object, const QString& key);
double RequiredNumber(const QJsonObject& object, const QString& key);
QJsonObject RequiredObject(const QJsonObject& object, const QString& key);
// The GUID of "id", in any form QUuid reads.
QUuid RequiredId(const QJsonObject& object);
// An optional string key; a present key of another type is a failure.
std::optional<QString> OptionalString(const QJsonObject& object, const QString& key);
// An absolute address; anything else is a failure naming `key`.
QUrl AbsoluteUrl(const QString& text, const QString& key);
// The language the feeds are written in for this user: the first two letters of the
// user's language when the content has them, otherwise "en", otherwise none.
std::optional<QString> ChooseLanguage(const QJsonObject& content, const QString& shortLanguage);

} // namespace FeedJson

} // namespace Quillbeck::Vellix::Model::Notifications
