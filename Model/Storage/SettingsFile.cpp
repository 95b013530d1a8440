/*
 * Saves the settings record as XML and reads it back. Read keeps two kinds of failure apart: a
 * file that cannot be opened or read stays where it is, while one whose text does not parse is
 * moved aside.
 */
#include "Model/Storage/SettingsFile.h"

#include "Framework/Utils/Exceptions.h"
#include "Framework/Utils/FileErrors.h"
#include "Model/Storage/AtomicFileWriter.h"
#include "Model/Storage/LegacyXmlReader.h"
#include "Model/Storage/LegacyXmlWriter.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettingsFile, "vellix.storage.settings")

namespace Quillbeck::Vellix::Model::Storage {

using namespace Framework::Utils;

void SettingsFile::Write(const QString& folder, const Settings& settings)
{
    AtomicFileWriter::Replace(folder, FileName, [&] { return LegacyXmlWriter::WriteSettings(settings); });
}

std::optional<Settings> SettingsFile::Read(const QString& folder)
{
    const QString path = folder + u'/' + FileName;
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            FileErrors::Throw(file, QStringLiteral("cannot open the settings file"));
        bytes = file.readAll();
        // readAll returns whatever it got without reporting a failure. Unchecked, a cut-off text
        // could fail to parse and get an intact file moved aside.
        if (file.error() != QFileDevice::NoError)
            FileErrors::Throw(file, QStringLiteral("cannot read the settings file"));
    }
    try {
        return LegacyXmlReader::ReadSettings(bytes);
    } catch (const FormatException& e) {
        const QString aside = AtomicFileWriter::MoveAside(path);
        qCWarning(lcSettingsFile) << "the settings file does not read:" << e.what() << "- kept as" << aside;
        // Rethrown so that the caller learns no settings were loaded.
        throw;
    }
}

} // namespace Quillbeck::Vellix::Model::Storage
