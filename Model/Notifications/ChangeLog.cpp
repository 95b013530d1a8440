/*
 * Turns a change log body into key/value maps for display. Parsing stops at the first malformed
 * release and hands back what was read before it, so a partial list is a normal result.
 */
#include "Model/Notifications/ChangeLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace Quillbeck::Vellix::Model::Notifications {

QVariantList ChangeLog::Parse(const QByteArray& body, bool* complete)
{
    // Cleared first so that each early return reports an incomplete read; an empty "release" array
    // still ends as complete with no blocks.
    if (complete)
        *complete = false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue releases = document.object().value(QStringLiteral("release"));
    if (!releases.isArray())
        return {};
    QVariantList blocks;
    for (const QJsonValue& value : releases.toArray()) {
        const QJsonObject release = value.toObject();
        const QJsonValue version = release.value(QStringLiteral("version"));
        const QJsonValue notes = release.value(QStringLiteral("notes"));
        // With releases good, bad, good, the caller gets one block and `complete` stays false.
        if (!value.isObject() || !version.isString() || !notes.isString())
            return blocks;
        blocks.append(QVariantMap{{QStringLiteral("key"), version.toString()}, {QStringLiteral("value"), notes.toString()}});
    }
    if (complete)
        *complete = true;
    return blocks;
}

} // namespace Quillbeck::Vellix::Model::Notifications
