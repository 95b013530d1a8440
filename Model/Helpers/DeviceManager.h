#pragma once

namespace Quillbeck::Vellix::Model::Helpers {

// Whether the system runs on a phone, which changes thumbnail sizes, margins and some pages.
// There is no phone build on Linux: the answer is false and fixed for the process; tests
// may set it to cover the phone branches.
class DeviceManager
{
public:
    static bool IsPhone();

    // For tests only.
    static void SetIsPhone(bool isPhone);
};

} // namespace Quillbeck::Vellix::Model::Helpers
