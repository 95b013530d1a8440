#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace Quillbeck::Vellix::App::Common {

// The content-management page's navigation parameter.
struct FolderPickerNavigationData
{
    enum class CancelActionKind { GoToLibrary = 0, GoToManageContent = 1 };
    CancelActionKind CancelAction = CancelActionKind::GoToLibrary;
    int FolderType = 0; // Local 0, OneDrive 1, Dropbox 2, GoogleDrive 3
    QString DefaultPath;
};

// Why the shelf page is shown without a shelf.
enum class VellixUITransition { InitialLaunch = 0, ErrorCantOpenBook = 1 };

// The names of the pages of the content frame.
namespace PageNames {
inline const QString Shelf = QStringLiteral("Shelf");
inline const QString Read = QStringLiteral("Read");
inline const QString Search = QStringLiteral("Search");
inline const QString ManageContent = QStringLiteral("ManageContent");
inline const QString Settings = QStringLiteral("Settings");
} // namespace PageNames

// The search page's navigation parameter.
struct SearchParameters
{
    QString SearchText;
    QVariant Shelf;
};

} // namespace Quillbeck::Vellix::App::Common

Q_DECLARE_METATYPE(Quillbeck::Vellix::App::Common::FolderPickerNavigationData)
Q_DECLARE_METATYPE(Quillbeck::Vellix::App::Common::VellixUITransition)
Q_DECLARE_METATYPE(Quillbeck::Vellix::App::Common::SearchParameters)
