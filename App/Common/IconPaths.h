/*
 * Gives QML pages and C++ code one place to get icon outlines as path strings, looked up by name.
 * A page reads a constant property, whose READ accessor is a static method that hands a fixed key
 * to GetPath; a name known only at run time goes through Get instead. Catalogue and cache belong
 * to the class and not to the singleton object, so C++ callers need neither an instance nor an
 * engine. The properties have no change signal, so a binding evaluated before LoadResources swaps
 * the catalogue keeps the path it already has.
 */
#pragma once
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// These stay outside the namespace below, because Qt declares both classes globally. Declared
// inside it they would name new, unrelated types, and create would no longer have the signature
// the QML engine looks for. Pointers are all this header needs, so the full Qt headers can wait
// for the source file.
class QQmlEngine;
class QJSEngine;

namespace Quillbeck::Vellix::App::Common {

// The catalogue of icon path data (SVG path syntax on a 24x24 grid), read from the
// "VectorImages" object of Assets/VectorImages.json and drawn by VectorIcon.qml. Each icon is
// also a constant property, so a page writes `IconPaths.Back`.
class IconPaths : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString Back READ Back CONSTANT)
    Q_PROPERTY(QString Fullscreen READ Fullscreen CONSTANT)
    Q_PROPERTY(QString Hamburger READ Hamburger CONSTANT)
    Q_PROPERTY(QString Home READ Home CONSTANT)
    Q_PROPERTY(QString CurrentlyReading READ CurrentlyReading CONSTANT)
    Q_PROPERTY(QString Search READ Search CONSTANT)
    Q_PROPERTY(QString ValidateSearch READ ValidateSearch CONSTANT)
    Q_PROPERTY(QString Store READ Store CONSTANT)
    Q_PROPERTY(QString Downloads READ Downloads CONSTANT)
    Q_PROPERTY(QString ManageContent READ ManageContent CONSTANT)
    Q_PROPERTY(QString Settings READ Settings CONSTANT)
    Q_PROPERTY(QString EmptyLibrary READ EmptyLibrary CONSTANT)
    Q_PROPERTY(QString BookStack READ BookStack CONSTANT)
    Q_PROPERTY(QString Filter READ Filter CONSTANT)
    Q_PROPERTY(QString ToggleSelection READ ToggleSelection CONSTANT)
    Q_PROPERTY(QString SelectAll READ SelectAll CONSTANT)
    Q_PROPERTY(QString SelectNone READ SelectNone CONSTANT)
    Q_PROPERTY(QString Favorite READ Favorite CONSTANT)
    Q_PROPERTY(QString Pin READ Pin CONSTANT)
    Q_PROPERTY(QString MarkRead READ MarkRead CONSTANT)
    Q_PROPERTY(QString MarkUnread READ MarkUnread CONSTANT)
    Q_PROPERTY(QString AvailableOffline READ AvailableOffline CONSTANT)
    Q_PROPERTY(QString OnlineOnly READ OnlineOnly CONSTANT)
    Q_PROPERTY(QString Hide READ Hide CONSTANT)
    Q_PROPERTY(QString Unhide READ Unhide CONSTANT)
    Q_PROPERTY(QString LocalFolder READ LocalFolder CONSTANT)
    Q_PROPERTY(QString DropboxFolder READ DropboxFolder CONSTANT)
    Q_PROPERTY(QString OneDriveFolder READ OneDriveFolder CONSTANT)
    Q_PROPERTY(QString GoogleDriveFolder READ GoogleDriveFolder CONSTANT)
    Q_PROPERTY(QString DeleteFolder READ DeleteFolder CONSTANT)
    Q_PROPERTY(QString ErrorFolder READ ErrorFolder CONSTANT)
    Q_PROPERTY(QString File READ File CONSTANT)
    Q_PROPERTY(QString Folder READ Folder CONSTANT)
    Q_PROPERTY(QString ClearDownloads READ ClearDownloads CONSTANT)
    Q_PROPERTY(QString CancelDownload READ CancelDownload CONSTANT)
    Q_PROPERTY(QString RetryDownload READ RetryDownload CONSTANT)
    Q_PROPERTY(QString OpenDownload READ OpenDownload CONSTANT)
    Q_PROPERTY(QString QuestionMarkInCircle READ QuestionMarkInCircle CONSTANT)
    Q_PROPERTY(QString CheckInTopRightCorner READ CheckInTopRightCorner CONSTANT)
    Q_PROPERTY(QString NightMode READ NightMode CONSTANT)
    Q_PROPERTY(QString NightLight READ NightLight CONSTANT)
    Q_PROPERTY(QString MangaMode READ MangaMode CONSTANT)
    Q_PROPERTY(QString PageModeOne READ PageModeOne CONSTANT)
    Q_PROPERTY(QString PageModeTwo READ PageModeTwo CONSTANT)
    Q_PROPERTY(QString PageModeTwoWithCover READ PageModeTwoWithCover CONSTANT)
    Q_PROPERTY(QString FitModeWidth READ FitModeWidth CONSTANT)
    Q_PROPERTY(QString FitModeHeight READ FitModeHeight CONSTANT)
    Q_PROPERTY(QString FitModePage READ FitModePage CONSTANT)
    Q_PROPERTY(QString PrevBook READ PrevBook CONSTANT)
    Q_PROPERTY(QString NextBook READ NextBook CONSTANT)
    Q_PROPERTY(QString CC_by READ CC_by CONSTANT)
    Q_PROPERTY(QString CC_cc READ CC_cc CONSTANT)
    Q_PROPERTY(QString CC_drmFree READ CC_drmFree CONSTANT)
    Q_PROPERTY(QString CC_nc READ CC_nc CONSTANT)
public:
    // The leading ":/" makes this a path in Qt's resource system, not on disk. It has to follow
    // the place where the build packages the JSON, so moving the asset or changing the resource
    // prefix means changing this string too.
    static constexpr const char* ResourcePath = ":/qt/qml/Vellix/Assets/VectorImages.json";

    // The engine calls this factory to obtain the singleton, and recognises it by its name and
    // these two parameter types. By Qt's rules the engine owns the object it gets back unless C++
    // ownership is set on it, which matters if one instance is ever to serve several engines.
    static IconPaths* create(QQmlEngine*, QJSEngine*);

    // The path of the named icon, or the "Fallback" path (not cached) when the catalogue lacks
    // it or holds an empty string. An empty name fails with ArgumentException.
    static QString GetPath(const QString& name);
    // The same for QML: never throws, an empty name gives the fallback.
    Q_INVOKABLE QString Get(const QString& name) const;

    // Every icon name the pages may ask for, in catalogue order.
    static QStringList Names();
    // Replaces the catalogue (tests); an empty path reads the packaged resource again.
    static void LoadResources(const QString& path = {}, bool clearCache = true);

    // The key is repeated as a string in each accessor, and the compiler compares it neither with
    // the method name nor with the JSON. A misspelt key still builds and merely draws the fallback
    // icon. A new icon therefore needs matching entries in three places: property, accessor and
    // catalogue. Reading IconPaths.Back, for example, runs Back(), which asks GetPath for "Back".
    static QString Back() { return GetPath(QStringLiteral("Back")); }
    // QStringLiteral lays out the key at compile time, so a binding that reads an icon does not
    // allocate a string just to name it.
    static QString Fullscreen() { return GetPath(QStringLiteral("Fullscreen")); }
    static QString Hamburger() { return GetPath(QStringLiteral("Hamburger")); }
    static QString Home() { return GetPath(QStringLiteral("Home")); }
    static QString CurrentlyReading() { return GetPath(QStringLiteral("CurrentlyReading")); }
    static QString Search() { return GetPath(QStringLiteral("Search")); }
    static QString ValidateSearch() { return GetPath(QStringLiteral("ValidateSearch")); }
    static QString Store() { return GetPath(QStringLiteral("Store")); }
    static QString Downloads() { return GetPath(QStringLiteral("Downloads")); }
    static QString ManageContent() { return GetPath(QStringLiteral("ManageContent")); }
    static QString Settings() { return GetPath(QStringLiteral("Settings")); }
    static QString EmptyLibrary() { return GetPath(QStringLiteral("EmptyLibrary")); }
    static QString BookStack() { return GetPath(QStringLiteral("BookStack")); }
    static QString Filter() { return GetPath(QStringLiteral("Filter")); }
    static QString ToggleSelection() { return GetPath(QStringLiteral("ToggleSelection")); }
    static QString SelectAll() { return GetPath(QStringLiteral("SelectAll")); }
    static QString SelectNone() { return GetPath(QStringLiteral("SelectNone")); }
    static QString Favorite() { return GetPath(QStringLiteral("Favorite")); }
    static QString Pin() { return GetPath(QStringLiteral("Pin")); }
    static QString MarkRead() { return GetPath(QStringLiteral("MarkRead")); }
    // The property is spelled MarkUnRead, while this accessor and its key are MarkUnread. A page
    // writes IconPaths.MarkUnRead, but a call to Get has to pass "MarkUnread", since QJsonObject
    // and QHash compare keys case-sensitively.
    static QString MarkUnread() { return GetPath(QStringLiteral("MarkUnread")); }
    static QString AvailableOffline() { return GetPath(QStringLiteral("AvailableOffline")); }
    static QString OnlineOnly() { return GetPath(QStringLiteral("OnlineOnly")); }
    static QString Hide() { return GetPath(QStringLiteral("Hide")); }
    static QString Unhide() { return GetPath(QStringLiteral("Unhide")); }
    static QString LocalFolder() { return GetPath(QStringLiteral("LocalFolder")); }
    static QString DropboxFolder() { return GetPath(QStringLiteral("DropboxFolder")); }
    static QString OneDriveFolder() { return GetPath(QStringLiteral("OneDriveFolder")); }
    static QString GoogleDriveFolder() { return GetPath(QStringLiteral("GoogleDriveFolder")); }
    static QString DeleteFolder() { return GetPath(QStringLiteral("DeleteFolder")); }
    static QString ErrorFolder() { return GetPath(QStringLiteral("ErrorFolder")); }
    static QString File() { return GetPath(QStringLiteral("File")); }
    static QString Folder() { return GetPath(QStringLiteral("Folder")); }
    static QString ClearDownloads() { return GetPath(QStringLiteral("ClearDownloads")); }
    static QString CancelDownload() { return GetPath(QStringLiteral("CancelDownload")); }
    static QString RetryDownload() { return GetPath(QStringLiteral("RetryDownload")); }
    static QString OpenDownload() { return GetPath(QStringLiteral("OpenDownload")); }
    static QString QuestionMarkInCircle() { return GetPath(QStringLiteral("QuestionMarkInCircle")); }
    static QString CheckInTopRightCorner() { return GetPath(QStringLiteral("CheckInTopRightCorner")); }
    static QString NightMode() { return GetPath(QStringLiteral("NightMode")); }
    static QString NightLight() { return GetPath(QStringLiteral("NightLight")); }
    static QString MangaMode() { return GetPath(QStringLiteral("MangaMode")); }
    static QString PageModeOne() { return GetPath(QStringLiteral("PageModeOne")); }
    static QString PageModeTwo() { return GetPath(QStringLiteral("PageModeTwo")); }
    static QString PageModeTwoWithCover() { return GetPath(QStringLiteral("PageModeTwoWithCover")); }
    static QString FitModeWidth() { return GetPath(QStringLiteral("FitModeWidth")); }
    static QString FitModeHeight() { return GetPath(QStringLiteral("FitModeHeight")); }
    static QString FitModePage() { return GetPath(QStringLiteral("FitModePage")); }
    static QString PrevBook() { return GetPath(QStringLiteral("PrevBook")); }
    static QString NextBook() { return GetPath(QStringLiteral("NextBook")); }
    // Underscore and mixed case belong to the keys of this group too: "CC_drmFree" and
    // "CC_drmfree" would be two different entries.
    static QString CC_by() { return GetPath(QStringLiteral("CC_by")); }
    static QString CC_cc() { return GetPath(QStringLiteral("CC_cc")); }
    static QString CC_drmFree() { return GetPath(QStringLiteral("CC_drmFree")); }
    static QString CC_nc() { return GetPath(QStringLiteral("CC_nc")); }

private:
    // Private so that Qt finds no usable default constructor: it would prefer a public one and
    // never call create.
    explicit IconPaths(QObject* parent = nullptr);
    // Returns a reference so that callers work on the one shared catalogue. Storing the result in
    // a plain `auto` variable makes a copy, and changes to that copy do not reach the catalogue.
    static QJsonObject& Resources();
    // Remembers paths by icon name. Fallback results stay out of it, so a name the catalogue lacks
    // is not tied to the fallback for good. LoadResources clears it by default, because paths
    // taken from the old catalogue would otherwise outlive it.
    static QHash<QString, QString>& Cache();
    static QString Lookup(const QString& name);
};

} // namespace Quillbeck::Vellix::App::Common
