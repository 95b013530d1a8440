/*
 * Reads the build's dotted version text into four 16-bit fields and formats the first three for
 * display.
 */
#include "Model/Helpers/AppVersion.h"

#include "Platform/BuildSettings.h"

#include <QStringList>

namespace Quillbeck::Vellix::Model::Helpers {

PackageVersion AppVersion::Parse(const QString& text)
{
    PackageVersion version;
    quint16* fields[] = {&version.Major, &version.Minor, &version.Build, &version.Revision};
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    // Parts beyond the fourth are ignored. A part that is no number or exceeds 65535 becomes 0
    // without spoiling the others: "1.70000.x.4" gives 1, 0, 0, 4, displayed as "1.0.0".
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        *fields[i] = ok && value <= 0xFFFF ? static_cast<quint16>(value) : 0;
    }
    return version;
}

PackageVersion AppVersion::GetPackageVersion()
{
    return Parse(Platform::BuildSettings::PackageVersion());
}

QString AppVersion::GetDisplayVersion(const PackageVersion& version)
{
    return QStringLiteral("%1.%2.%3").arg(version.Major).arg(version.Minor).arg(version.Build);
}

QString AppVersion::GetDisplayVersion()
{
    return GetDisplayVersion(GetPackageVersion());
}

} // namespace Quillbeck::Vellix::Model::Helpers
