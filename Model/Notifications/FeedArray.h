#pragma once
#include "Model/Notifications/FeedJson.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>

namespace Quillbeck::Vellix::Model::Notifications {

// A feed body: a JSON array of objects, each made a record; the records that pass their
// showing rules are kept.
template <typename Record>
QList<Record> ParseFeed(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw FeedFormatException("the feed is not a JSON array");
    QList<Record> kept;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            throw FeedFormatException("a feed entry is not an object");
        Record record = Record::CreateFromJson(value.toObject());
        if (record.ShouldShow())
            kept.append(std::move(record));
    }
    return kept;
}

template <typename Record>
QList<Record> NotDisplayed(const QList<Record>& records)
{
    QList<Record> pending;
    for (const Record& record : records)
        if (!record.Displayed())
            pending.append(record);
    return pending;
}

} // namespace Quillbeck::Vellix::Model::Notifications
