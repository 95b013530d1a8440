#pragma once
#include <QString>

namespace Quillbeck::Vellix::Model::Notifications {

// The text of a warning in the user's language. Html is the maker's fragment, shown as
// rich text (never run, never formatted into).
struct WarningText
{
    QString Html;
    QString Title;
    QString ButtonText;
    QString ContactText;
};

} // namespace Quillbeck::Vellix::Model::Notifications
