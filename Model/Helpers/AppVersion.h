#pragma once
#include <QString>
#include <QtGlobal>

namespace Quillbeck::Vellix::Model::Helpers {

struct PackageVersion
{
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Build = 0;
    quint16 Revision = 0;
    bool operator==(const PackageVersion&) const = default;
};

// The version of the installed program, as the build gave it.
class AppVersion
{
public:
    static PackageVersion GetPackageVersion();
    // "major.minor.build"; the revision is left out.
    static QString GetDisplayVersion();
    static QString GetDisplayVersion(const PackageVersion& version);
    // "3.4.1" or "3.4.1.0"; missing numbers are 0, and so is a number that is not one or
    // does not fit in 16 bits.
    static PackageVersion Parse(const QString& text);
};

} // namespace Quillbeck::Vellix::Model::Helpers
