#pragma once
#include <QMarginsF>
#include <QString>
#include <QUrl>

namespace Quillbeck::Vellix::Model::Notifications {

// One page of a notification: a release note's page, or a toast's text.
struct NotificationItem
{
    QUrl ImageUri;     // empty: no picture; otherwise the display-scale qualifier is in it
    QString Title;     // may be empty
    QString Text;
    QUrl TargetLink;   // empty: leads nowhere

    // Layout of the release-notes pages, the same on every device.
    static constexpr int TitleFontSize = 24;
    static constexpr int TextFontSize = 20;
    static constexpr int TextLineHeight = 30;
    static constexpr int PanelMaxWidth = 560;
    static QMarginsF TitlePadding() { return {0, 8, 0, 0}; }
};

} // namespace Quillbeck::Vellix::Model::Notifications
