/*
 * Turns a picker dialog into an awaitable call. Ask publishes the request's kind and filters,
 * signals it and suspends; Complete or Cancel reaches Finish, which stores the result and wakes
 * the waiting coroutine. The open request is shared state, and it is cleared before anyone is
 * told, so handlers may start another. The remaining methods choose between choosers and convert
 * paths.
 */
#include "Common/PickerService.h"

#include "Common/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcPickers, "vellix.pickers")

namespace Quillbeck::Vellix::App::Common {

// Each request has its own signal object, so answering one can never resume another.
class PickerRequestSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void Finished();
};

// Shared by the service and the waiting coroutine, so the result outlives the moment Finish lets
// go of the request.
struct PickerService::Request
{
    PickedLocation Result;
    std::unique_ptr<PickerRequestSignal> Signal = std::make_unique<PickerRequestSignal>();
};

PickerService::PickerService(QObject* parent) : QObject(parent) {}

PickerService* PickerService::Instance()
{
    // The first call fixes the parent, so the application object must exist by then to own the
    // service.
    static PickerService* instance = new PickerService(QCoreApplication::instance());
    return instance;
}

PickerService* PickerService::create(QQmlEngine*, QJSEngine*)
{
    auto* instance = Instance();
    // Without this the QML engine would take ownership of the singleton and delete it along with
    // itself, while C++ code still uses it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QCoro::Task<PickedLocation> PickerService::PickFolderAsync()
{
    return Ask(FolderRequest, {});
}

QCoro::Task<PickedLocation> PickerService::PickFileAsync(QStringList extensions)
{
    QStringList patterns;
    // ".cbz" and ".cbr" become "*.cbz *.cbr" inside the parentheses of one filter, the form that
    // ExtensionPatterns takes apart again.
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*") + extension;
    QStringList filters;
    filters << Strings::Get("ManageContent_BookFilesFilter") + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                   + QLatin1Char(')');
    return Ask(FileRequest, filters);
}

QCoro::Task<PickedLocation> PickerService::Ask(RequestKind kind, QStringList filters)
{
    if (_current)
        Finish({});
    auto request = std::make_shared<Request>();
    // Everything is stored before the signals go out, because listeners read the kind and filters
    // and may answer at once.
    _current = request;
    _kind = kind;
    _nameFilters = std::move(filters);
    QPointer<PickerRequestSignal> signal = request->Signal.get();
    Q_EMIT RequestChanged();
    Q_EMIT Requested(kind);
    // A handler may have answered during the emits. Finish has then released the signal object,
    // and waiting for it would never end; the result is already stored, so it is returned
    // directly.
    if (request->Signal && _current == request)
        co_await qCoro(signal.data(), &PickerRequestSignal::Finished);
    co_return request->Result;
}

QUrl PickerService::FolderStart() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

QUrl PickerService::FileStart() const
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents folder does not exist.
    return QUrl::fromLocalFile(QFileInfo::exists(documents) ? documents
                                                            : QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

void PickerService::Complete(const QUrl& url)
{
    PickedLocation result;
    // An empty or invalid URL counts as no choice, though it still closes the request.
    result.Picked = url.isValid() && !url.isEmpty();
    result.Url = url;
    if (url.isLocalFile())
        result.LocalPath = url.toLocalFile();
    Finish(result);
}

void PickerService::Cancel()
{
    Finish({});
}

void PickerService::Finish(const PickedLocation& result)
{
    // A second answer, or a cancel after the choice, finds no open request and is dropped.
    if (!_current)
        return;
    // Clearing the service's state before the emits keeps a request started by a handler from
    // being wiped here; the local pointer keeps the old one alive.
    auto closing = std::exchange(_current, nullptr);
    closing->Result = result;
    _kind = NoRequest;
    _nameFilters.clear();
    Q_EMIT RequestChanged();
    qCInfo(lcPickers) << "Picker closed" << (result.Picked ? "with a choice" : "without a choice");
    Q_EMIT closing->Signal->Finished();
    // Deletion waits for the event loop, since slots of this object may still be running.
    // Releasing it also leaves the null pointer that Ask tests.
    closing->Signal.release()->deleteLater();
}

namespace {

const char* const PortalTheme = "xdgdesktopportal";

bool PortalThemeInstalled()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes");
    return !QDir(folder).entryList({QStringLiteral("*xdgdesktopportal*")}, QDir::Files).isEmpty();
}

} // namespace

QStringList PickerService::ExtensionPatterns() const
{
    QStringList patterns;
    for (const QString& filter : _nameFilters) {
        // The last pair of parentheses is used, since the label may hold its own: "Books (all)
        // (*.cbz *.cbr)" yields "*.cbz" and "*.cbr".
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        if (open >= 0 && close > open)
            patterns << filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return patterns;
}

bool PickerService::UseDesktopChooser() const
{
    const QByteArray theme = qgetenv("QT_QPA_PLATFORMTHEME");
    if (theme.isEmpty())
        return false;
    // Only the portal theme is checked for its plugin; any other non-empty name is enough by
    // itself.
    return theme != PortalTheme || PortalThemeInstalled();
}

void PickerService::PrepareDesktopChooser()
{
    // A theme already set in the environment is kept, and without a session bus address the portal
    // is not selected.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    if (PortalThemeInstalled())
        qputenv("QT_QPA_PLATFORMTHEME", PortalTheme);
}

QString PickerService::LocalPathOf(const QUrl& url)
{
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
}

QUrl PickerService::UrlOfPath(const QString& path)
{
    QString text = path.trimmed();
    // "~/Books" becomes the home path plus "/Books"; "~name/Books" is not expanded.
    if (text.startsWith(QLatin1String("~/")) || text == QLatin1String("~"))
        text = QDir::homePath() + text.mid(1);
    if (text.startsWith(QLatin1String("file:")))
        return QUrl(text);
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::fromNativeSeparators(text)));
}

bool PickerService::IsFolder(const QUrl& url)
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}

bool PickerService::IsFile(const QUrl& url)
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile();
}

QString PickerService::SizeText(qint64 bytes)
{
    // Units step by 1024 with one decimal, so 1536 bytes read as 1.5 kB in an English locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace Quillbeck::Vellix::App::Common

#include "PickerService.moc"
