#pragma once
#include <QString>

#include <optional>

namespace Quillbeck::Vellix::App::Common {

// The phone's kids corner profile does not exist on Linux: the answer is always "not in it".
class KidsCornerHelper
{
public:
    static bool IsRunningInKidsCornerEvaluate();
    static bool IsRunningInKidsCorner();
    static void SetKidsCorner();
    static bool HasChangedKidsCornerMode();
    // The kids corner's name in the given language (the application language when empty).
    static QString GetKidsCornerLabel(const QString& language = {});

private:
    static std::optional<bool> _isKidsCorner;
    static bool _hasChanged;
};

} // namespace Quillbeck::Vellix::App::Common
