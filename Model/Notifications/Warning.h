#pragma once
#include "Model/Helpers/AppVersion.h"
#include "Model/Notifications/WarningText.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace Quillbeck::Vellix::Model::Notifications {

// One entry of the warning feed: a message about a known problem, shown in a dialog until
// the user confirms it.
class Warning
{
public:
    QUuid Id;
    QString TargetVersion;
    QString TargetPlatform;
    std::optional<WarningText> Content;

    // Local setting "ShownWarnings".
    bool Displayed() const;
    void SetDisplayed(bool value);

    static QString CurrentPlatform();

    static Warning CreateFromJson(const QJsonObject& json);
    static Warning CreateFromJson(const QJsonObject& json, const QString& shortLanguage);

    bool ShouldShow() const;
    bool ShouldShow(const QString& platform, const Helpers::PackageVersion& version) const;
};

} // namespace Quillbeck::Vellix::Model::Notifications
