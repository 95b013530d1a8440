#pragma once
#include "Model/Helpers/AppVersion.h"
#include "Model/Notifications/NotificationItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Quillbeck::Vellix::Model::Notifications {

// One entry of the notification feed: a release note (IsModal) or a text notification.
class Notification
{
public:
    QUuid Id;
    bool IsModal = false;
    QDateTime StartDisplayTime;
    QDateTime EndDisplayTime;
    QString TargetVersion;
    QString TargetPlatform;
    std::optional<QList<NotificationItem>> Content;

    // Whether this installation showed the entry already (local setting "ShownNotifications").
    bool Displayed() const;
    // True records it; false does nothing (a shown entry stays shown).
    void SetDisplayed(bool value);

    // "UWP-Phone" on a phone, "UWP-Desktop" otherwise (a Linux desktop or tablet).
    static QString CurrentPlatform();

    // One feed object to a record, in the user's language; FeedFormatException when the
    // object does not read.
    static Notification CreateFromJson(const QJsonObject& json);
    static Notification CreateFromJson(const QJsonObject& json, const QString& shortLanguage);

    // The showing rules for this platform, version and moment.
    bool ShouldShow() const;
    bool ShouldShow(const QString& platform, const Helpers::PackageVersion& version, const QDateTime& now) const;

    // Seconds since 1970-01-01T00:00:00Z, fractions allowed, as a local time.
    static QDateTime UnixTimeStampToDateTime(double unixTimeStamp);

    // The item's "img" with the display-scale qualifier before its extension; empty when
    // it has none.
    static QUrl GetImageUri(const QJsonObject& obj);
};

// The rules shared by both feeds: platform, version (major.minor.build or "*").
namespace ShowingRules {
bool PlatformMatches(const QString& target, const QString& platform);
bool VersionMatches(const QString& target, const Helpers::PackageVersion& version);
} // namespace ShowingRules

} // namespace Quillbeck::Vellix::Model::Notifications
