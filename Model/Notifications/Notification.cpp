/*
 * Reads notification entries from feed JSON and decides whether each should be shown here and now.
 * Creation fills the targeting fields first and then the pages in the chosen language; an entry
 * with no usable language is still a valid record, but its Content stays unset and the showing
 * rules reject it. Whether an entry was shown is not held in the record but looked up in the
 * persistent store by Id, so copies of a record agree.
 */
#include "Model/Notifications/Notification.h"

#include "Model/Helpers/AppLanguage.h"
#include "Model/Helpers/DeviceManager.h"
#include "Model/Helpers/ImageHelper.h"
#include "Model/Notifications/FeedJson.h"
#include "Model/Notifications/ShownEntries.h"

#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace Quillbeck::Vellix::Model::Notifications {

namespace ShowingRules {
bool PlatformMatches(const QString& target, const QString& platform)
{
    // The comparison is exact and case-sensitive. "UWP-*" is one accepted literal that matches
    // whatever the platform is, not a pattern, so "UWP-Ph*" would not match "UWP-Phone".
    return target == platform || target == QLatin1String("*") || target == QLatin1String("UWP-*");
}

bool VersionMatches(const QString& target, const Helpers::PackageVersion& version)
{
    if (target == QLatin1String("*"))
        return true;
    // Compared as text, so for 2.1.7 the target must be exactly "2.1.7"; "2.1" and "2.01.7" do not
    // match.
    return target == QStringLiteral("%1.%2.%3").arg(version.Major).arg(version.Minor).arg(version.Build);
}
} // namespace ShowingRules

bool Notification::Displayed() const
{
    return ShownEntries::Contains(ShownEntries::NotificationsKey, Id);
}

void Notification::SetDisplayed(bool value)
{
    if (value)
        ShownEntries::Add(ShownEntries::NotificationsKey, Id);
}

QString Notification::CurrentPlatform()
{
    return Helpers::DeviceManager::IsPhone() ? QStringLiteral("UWP-Phone") : QStringLiteral("UWP-Desktop");
}

QDateTime Notification::UnixTimeStampToDateTime(double unixTimeStamp)
{
    // Infinity and NaN have no integer value to round to, so they are refused before the
    // conversion.
    if (!std::isfinite(unixTimeStamp))
        throw FeedFormatException("a display time is not a number");
    // Scaling before rounding keeps fractions of a second: 1.5 becomes 1500 ms.
    const auto ms = static_cast<qint64>(std::llround(unixTimeStamp * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

QUrl Notification::GetImageUri(const QJsonObject& obj)
{
    const std::optional<QString> img = FeedJson::OptionalString(obj, QStringLiteral("img"));
    if (!img || img->isEmpty())
        return {};
    QString qualifier;
    switch (Helpers::ImageHelper::ResolutionScale()) {
    case 140: qualifier = QStringLiteral("scale-140"); break;
    case 180: qualifier = QStringLiteral("scale-180"); break;
    default: qualifier = QStringLiteral("scale-100"); break;
    }
    QStringList parts = img->split(u'.');
    // The qualifier goes before the last dot-separated part: at scale 140 an address ending in
    // "pic.png" ends in "pic.scale-140.png". Scales other than 140 and 180 use "scale-100".
    parts.insert(parts.size() - 1, qualifier);
    return FeedJson::AbsoluteUrl(parts.join(u'.'), QStringLiteral("img"));
}

Notification Notification::CreateFromJson(const QJsonObject& json)
{
    return CreateFromJson(json, Helpers::AppLanguage::GetShortLanguage());
}

Notification Notification::CreateFromJson(const QJsonObject& json, const QString& shortLanguage)
{
    Notification n;
    n.Id = FeedJson::RequiredId(json);
    n.IsModal = FeedJson::RequiredBool(json, QStringLiteral("modal"));
    n.StartDisplayTime = UnixTimeStampToDateTime(FeedJson::RequiredNumber(json, QStringLiteral("startTime")));
    n.EndDisplayTime = UnixTimeStampToDateTime(FeedJson::RequiredNumber(json, QStringLiteral("endTime")));
    n.TargetVersion = FeedJson::RequiredString(json, QStringLiteral("version"));
    n.TargetPlatform = FeedJson::RequiredString(json, QStringLiteral("platform"));
    // A missing "content" is accepted, but one that is present and not an object fails the entry.
    if (!json.contains(QStringLiteral("content")))
        return n;
    const QJsonObject content = FeedJson::RequiredObject(json, QStringLiteral("content"));
    const std::optional<QString> language = FeedJson::ChooseLanguage(content, shortLanguage);
    if (!language)
        return n;
    const QJsonArray items = FeedJson::Required(content, *language, QJsonValue::Array).toArray();
    QList<NotificationItem> list;
    for (const QJsonValue& value : items) {
        if (!value.isObject())
            throw FeedFormatException("a notification item is not an object");
        const QJsonObject obj = value.toObject();
        NotificationItem item;
        item.ImageUri = GetImageUri(obj);
        item.Title = FeedJson::OptionalString(obj, QStringLiteral("title")).value_or(QString());
        item.Text = FeedJson::RequiredString(obj, QStringLiteral("text"));
        if (const auto url = FeedJson::OptionalString(obj, QStringLiteral("url")); url && !url->isEmpty())
            item.TargetLink = FeedJson::AbsoluteUrl(*url, QStringLiteral("url"));
        list.append(item);
    }
    // Set only after each item has read. An empty array still gives Content a value, so such an
    // entry can pass the showing rules with no pages.
    n.Content = list;
    return n;
}

bool Notification::ShouldShow() const
{
    return ShouldShow(CurrentPlatform(), Helpers::AppVersion::GetPackageVersion(), QDateTime::currentDateTime());
}

bool Notification::ShouldShow(const QString& platform, const Helpers::PackageVersion& version,
                              const QDateTime& now) const
{
    // Both time bounds are exclusive: an entry is not shown at the exact moment it starts or ends.
    // Displayed() stands last because it reads the settings file, which the cheaper tests often
    // make unnecessary.
    return ShowingRules::PlatformMatches(TargetPlatform, platform)
        && ShowingRules::VersionMatches(TargetVersion, version) && Content.has_value() && StartDisplayTime < now
        && EndDisplayTime > now && !Displayed();
}

} // namespace Quillbeck::Vellix::Model::Notifications
