/*
 * Reads entries of the warning feed and decides whether each applies to this installation. It
 * shares the platform and version rules with notifications but has no display period, so a
 * matching warning stays due until it is recorded as displayed. An entry without content in a
 * usable language reads without error and is then held back by the showing rules.
 */
#include "Model/Notifications/Warning.h"

#include "Model/Helpers/AppLanguage.h"
#include "Model/Notifications/FeedJson.h"
#include "Model/Notifications/Notification.h"
#include "Model/Notifications/ShownEntries.h"

namespace Quillbeck::Vellix::Model::Notifications {

bool Warning::Displayed() const
{
    // Warnings have their own key, so an id shown as a notification does not count as shown here.
    return ShownEntries::Contains(ShownEntries::WarningsKey, Id);
}

void Warning::SetDisplayed(bool value)
{
    // False leaves the store untouched; a recorded warning cannot be withdrawn this way.
    if (value)
        ShownEntries::Add(ShownEntries::WarningsKey, Id);
}

QString Warning::CurrentPlatform()
{
    return Notification::CurrentPlatform();
}

Warning Warning::CreateFromJson(const QJsonObject& json)
{
    return CreateFromJson(json, Helpers::AppLanguage::GetShortLanguage());
}

Warning Warning::CreateFromJson(const QJsonObject& json, const QString& shortLanguage)
{
    Warning w;
    w.Id = FeedJson::RequiredId(json);
    w.TargetVersion = FeedJson::RequiredString(json, QStringLiteral("version"));
    w.TargetPlatform = FeedJson::RequiredString(json, QStringLiteral("platform"));
    if (!json.contains(QStringLiteral("content")))
        return w;
    const QJsonObject content = FeedJson::RequiredObject(json, QStringLiteral("content"));
    const std::optional<QString> language = FeedJson::ChooseLanguage(content, shortLanguage);
    if (!language)
        return w;
    // Here a language holds one object of texts, not an array of pages as in notifications. All
    // four strings must be present, though they may be empty.
    const QJsonObject text = FeedJson::RequiredObject(content, *language);
    WarningText value;
    value.Html = FeedJson::RequiredString(text, QStringLiteral("html"));
    value.Title = FeedJson::RequiredString(text, QStringLiteral("title"));
    value.ButtonText = FeedJson::RequiredString(text, QStringLiteral("buttonText"));
    value.ContactText = FeedJson::RequiredString(text, QStringLiteral("contactText"));
    w.Content = value;
    return w;
}

bool Warning::ShouldShow() const
{
    return ShouldShow(CurrentPlatform(), Helpers::AppVersion::GetPackageVersion());
}

bool Warning::ShouldShow(const QString& platform, const Helpers::PackageVersion& version) const
{
    return ShowingRules::PlatformMatches(TargetPlatform, platform)
        && ShowingRules::VersionMatches(TargetVersion, version) && Content.has_value() && !Displayed();
}

} // namespace Quillbeck::Vellix::Model::Notifications
