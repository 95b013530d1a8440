/*
 * Builds the JSON bodies the feed tests use. The entry functions return plain objects that a test
 * can still change, and Feed turns them into the bytes of a response. The defaults describe an
 * entry that is due now for the running version, so a test alters just the field it is about.
 */
#pragma once
#include "Model/Helpers/AppVersion.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace VellixTest {

// Feed entries as the maker writes them.
inline QString ThisVersion()
{
    return Quillbeck::Vellix::Model::Helpers::AppVersion::GetDisplayVersion();
}

// The window runs from about an hour ago to about a day ahead, with fractions of a second: for now
// = 1000000 it is 996399.5 to 1086400.25.
inline QJsonObject NotificationEntry(const QUuid& id, bool modal, const QJsonArray& items,
                                     const QString& version = ThisVersion(), const QString& platform = QStringLiteral("*"))
{
    const double now = double(QDateTime::currentSecsSinceEpoch());
    return QJsonObject{{"id", id.toString(QUuid::WithoutBraces)},
                       {"modal", modal},
                       {"startTime", now - 3600.5},
                       {"endTime", now + 86400.25},
                       {"version", version},
                       {"platform", platform},
                       {"content", QJsonObject{{"en", items}}}};
}

// Empty optional values leave their key out altogether, while text is written even when empty.
inline QJsonObject Item(const QString& text, const QString& title = {}, const QString& url = {},
                        const QString& img = {})
{
    QJsonObject item{{"text", text}};
    if (!title.isEmpty())
        item.insert("title", title);
    if (!url.isEmpty())
        item.insert("url", url);
    if (!img.isEmpty())
        item.insert("img", img);
    return item;
}

// Has no modal flag and no time window. The id is written with braces here and without them in
// NotificationEntry, so both spellings get parsed.
inline QJsonObject WarningEntry(const QUuid& id, const QString& html, const QString& version = ThisVersion(),
                                const QString& platform = QStringLiteral("UWP-*"))
{
    return QJsonObject{{"id", id.toString()},
                       {"version", version},
                       {"platform", platform},
                       {"content", QJsonObject{{"en", QJsonObject{{"html", html},
                                                                   {"title", "Known problem"},
                                                                   {"buttonText", "Understood"},
                                                                   {"contactText", "Contact us"}}}}}};
}

// Takes any JSON values, so a test can also slip in a bare number; no entries give "[]".
inline QByteArray Feed(const QJsonArray& entries)
{
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

} // namespace VellixTest
