/*
 * Looks up icon path strings by name in a JSON catalogue. The catalogue is read at the first
 * lookup, or earlier or again through LoadResources, and is kept in a static object shared by all
 * callers. GetPath puts a cache in front of it and answers unknown names with the "Fallback"
 * entry. Get does the same but accepts an empty name.
 */
#include "IconPaths.h"

#include "Framework/Utils/Exceptions.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIcons, "vellix.icons")

namespace Quillbeck::Vellix::App::Common {

namespace {
// Shared by Resources and LoadResources: once true, Resources no longer reads the default
// catalogue by itself.
bool _loaded = false;

// A file that can't be opened or parsed gives a warning and an empty object, so a bad catalogue
// shows up as missing icons and not as an error to the caller. A missing "VectorImages" object
// gives the same empty result without a warning.
QJsonObject ReadCatalogue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIcons) << "Icon catalogue not readable:" << path;
        return {};
    }
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcIcons) << "Icon catalogue not valid JSON:" << path << error.errorString();
        return {};
    }
    return document.object().value(QStringLiteral("VectorImages")).toObject();
}
} // namespace

IconPaths::IconPaths(QObject* parent) : QObject(parent) {}

IconPaths* IconPaths::create(QQmlEngine*, QJSEngine*)
{
    static IconPaths* instance = new IconPaths();
    // Every engine gets the same static object, so none of them may own and delete it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QJsonObject& IconPaths::Resources()
{
    static QJsonObject resources;
    if (!_loaded) {
        // Set before reading, so a failed read isn't repeated at every lookup; the catalogue then
        // stays empty until LoadResources is called.
        _loaded = true;
        resources = ReadCatalogue(QString::fromLatin1(ResourcePath));
    }
    return resources;
}

QHash<QString, QString>& IconPaths::Cache()
{
    static QHash<QString, QString> cache;
    return cache;
}

void IconPaths::LoadResources(const QString& path, bool clearCache)
{
    // Paths found earlier are answered from the cache, so without clearing it those names keep
    // their old paths after the new catalogue is in.
    if (clearCache)
        Cache().clear();
    // Has to come before the call to Resources below, which would otherwise read the default
    // catalogue first only to have it overwritten.
    _loaded = true;
    // The old catalogue is replaced even if the new one can't be read, which leaves an empty one.
    Resources() = ReadCatalogue(path.isEmpty() ? QString::fromLatin1(ResourcePath) : path);
}

QString IconPaths::Lookup(const QString& name)
{
    // A missing name or a value that isn't a string gives an empty string, which GetPath takes as
    // not found.
    return Resources().value(name).toString();
}

QString IconPaths::GetPath(const QString& name)
{
    if (name.isEmpty())
        throw Framework::Utils::ArgumentNullException("name");
    auto& cache = Cache();
    if (const auto cached = cache.constFind(name); cached != cache.constEnd())
        return cached.value();
    const auto path = Lookup(name);
    // Only real hits are cached. A name answered with the fallback is looked up afresh each time,
    // so a catalogue loaded later can supply it even if the cache was kept.
    if (!path.isEmpty()) {
        cache.insert(name, path);
        return path;
    }
    return Lookup(QStringLiteral("Fallback"));
}

QString IconPaths::Get(const QString& name) const
{
    // Handled here because GetPath throws on an empty name.
    if (name.isEmpty())
        return Lookup(QStringLiteral("Fallback"));
    return GetPath(name);
}

// A fixed list that isn't derived from the catalogue, so a new icon has to be added here by hand
// to be listed. "Fallback" isn't among the names.
QStringList IconPaths::Names()
{
    return {
        QStringLiteral("Back"),
        QStringLiteral("Fullscreen"),
        QStringLiteral("Hamburger"),
        QStringLiteral("Home"),
        QStringLiteral("CurrentlyReading"),
        QStringLiteral("Search"),
        QStringLiteral("ValidateSearch"),
        QStringLiteral("Store"),
        QStringLiteral("Downloads"),
        QStringLiteral("ManageContent"),
        QStringLiteral("Settings"),
        QStringLiteral("EmptyLibrary"),
        QStringLiteral("BookStack"),
        QStringLiteral("Filter"),
        QStringLiteral("ToggleSelection"),
        QStringLiteral("SelectAll"),
        QStringLiteral("SelectNone"),
        QStringLiteral("Favorite"),
        QStringLiteral("Pin"),
        QStringLiteral("MarkRead"),
        QStringLiteral("MarkUnread"),
        QStringLiteral("AvailableOffline"),
        QStringLiteral("OnlineOnly"),
        QStringLiteral("Hide"),
        QStringLiteral("Unhide"),
        QStringLiteral("LocalFolder"),
        QStringLiteral("DropboxFolder"),
        QStringLiteral("OneDriveFolder"),
        QStringLiteral("GoogleDriveFolder"),
        QStringLiteral("DeleteFolder"),
        QStringLiteral("ErrorFolder"),
        QStringLiteral("File"),
        QStringLiteral("Folder"),
        QStringLiteral("ClearDownloads"),
        QStringLiteral("CancelDownload"),
        QStringLiteral("RetryDownload"),
        QStringLiteral("OpenDownload"),
        QStringLiteral("QuestionMarkInCircle"),
        QStringLiteral("CheckInTopRightCorner"),
        QStringLiteral("NightMode"),
        QStringLiteral("NightLight"),
        QStringLiteral("MangaMode"),
        QStringLiteral("PageModeOne"),
        QStringLiteral("PageModeTwo"),
        QStringLiteral("PageModeTwoWithCover"),
        QStringLiteral("FitModeWidth"),
        QStringLiteral("FitModeHeight"),
        QStringLiteral("FitModePage"),
        QStringLiteral("PrevBook"),
        QStringLiteral("NextBook"),
        QStringLiteral("CC_by"),
        QStringLiteral("CC_cc"),
        QStringLiteral("CC_drmFree"),
        QStringLiteral("CC_nc")
    };
}

} // namespace Quillbeck::Vellix::App::Common
