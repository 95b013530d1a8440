#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace Quillbeck::Vellix::App::Common {

// What the user picked: nothing (cancelled), or a location. A picked location may have no
// file-system path (a portal or network URL); LocalPath is then empty.
struct PickedLocation
{
    bool Picked = false;
    QUrl Url;
    QString LocalPath;
};

// The folder and file pickers, one at a time. A coroutine asks and awaits the user's choice;
// the window's picker host (PickerHost.qml) opens the dialog for the request and answers
// with Complete or Cancel. A second request while one is open cancels the first.
class PickerService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int Kind READ Kind NOTIFY RequestChanged)
    Q_PROPERTY(QStringList NameFilters READ NameFilters NOTIFY RequestChanged)
    // Where the dialogs open: the home folder, and the documents folder for a file.
    Q_PROPERTY(QUrl FolderStart READ FolderStart CONSTANT)
    Q_PROPERTY(QUrl FileStart READ FileStart CONSTANT)
    // The patterns of the name filters ("*.cbz" ...), for our own chooser.
    Q_PROPERTY(QStringList ExtensionPatterns READ ExtensionPatterns NOTIFY RequestChanged)
    // The desktop has a chooser of its own (its platform theme, or the XDG desktop portal).
    Q_PROPERTY(bool UseDesktopChooser READ UseDesktopChooser CONSTANT)
public:
    enum RequestKind { NoRequest = 0, FolderRequest = 1, FileRequest = 2 };
    Q_ENUM(RequestKind)

    static PickerService* Instance();
    static PickerService* create(QQmlEngine*, QJSEngine*);

    QCoro::Task<PickedLocation> PickFolderAsync();
    // `extensions` like ".cbz"; the dialog shows one filter of them all.
    QCoro::Task<PickedLocation> PickFileAsync(QStringList extensions);

    int Kind() const { return _kind; }
    QStringList NameFilters() const { return _nameFilters; }
    QUrl FolderStart() const;
    QUrl FileStart() const;

    Q_INVOKABLE void Complete(const QUrl& url);
    Q_INVOKABLE void Cancel();

    QStringList ExtensionPatterns() const;
    bool UseDesktopChooser() const;
    // Before the application object exists: where the XDG desktop portal runs and Qt has its
    // platform theme for it, the dialogs go through the portal (the desktop's own chooser).
    static void PrepareDesktopChooser();
    // For our own chooser: paths as the user reads and types them, sizes of files.
    Q_INVOKABLE static QString LocalPathOf(const QUrl& url);
    Q_INVOKABLE static QUrl UrlOfPath(const QString& path);
    Q_INVOKABLE static bool IsFolder(const QUrl& url);
    Q_INVOKABLE static bool IsFile(const QUrl& url);
    Q_INVOKABLE static QString SizeText(qint64 bytes);

Q_SIGNALS:
    void RequestChanged();
    // Raised for each new request (tests answer it in place of a dialog).
    void Requested(int kind);

private:
    struct Request;
    explicit PickerService(QObject* parent = nullptr);
    QCoro::Task<PickedLocation> Ask(RequestKind kind, QStringList filters);
    void Finish(const PickedLocation& result);

    std::shared_ptr<Request> _current;
    int _kind = NoRequest;
    QStringList _nameFilters;
};

} // namespace Quillbeck::Vellix::App::Common
