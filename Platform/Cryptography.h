#pragma once
#include <QString>

namespace Quillbeck::Vellix::Platform {

class Cryptography
{
public:
    // Lower-case hexadecimal MD5 of the UTF-8 bytes. Used for lookup tokens only.
    static QString ComputeMD5(const QString& str);
};

} // namespace Quillbeck::Vellix::Platform
