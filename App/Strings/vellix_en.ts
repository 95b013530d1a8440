<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="About_ChangeLog">
        <source>About_ChangeLog</source>
        <translation>Change log</translation>
    </message>
    <message id="About_ChangeLogLoading">
        <source>About_ChangeLogLoading</source>
        <translation>Loading the change log…</translation>
    </message>
    <message id="About_ChangeLogUnavailable">
        <source>About_ChangeLogUnavailable</source>
        <translation>The change log could not be loaded. Check the connection and open this page again.</translation>
    </message>
    <message id="About_Libraries">
        <source>About_Libraries</source>
        <translation>Components by other authors</translation>
    </message>
    <message id="About_Rights">
        <source>About_Rights</source>
        <translation>© Quillbeck. All rights reserved.</translation>
    </message>
    <message id="About_SpecialThanks">
        <source>About_SpecialThanks</source>
        <translation>Special thanks</translation>
    </message>
    <message id="About_Translators">
        <source>About_Translators</source>
        <translation>Translators</translation>
    </message>
    <message id="AppName">
        <source>AppName</source>
        <translation>Vellix</translation>
    </message>
    <message id="Appbar_AvailableOffline/Label">
        <source>Appbar_AvailableOffline/Label</source>
        <translation>Keep on this device</translation>
    </message>
    <message id="Appbar_MarkRead/Label">
        <source>Appbar_MarkRead/Label</source>
        <translation>Mark as read</translation>
    </message>
    <message id="Appbar_MarkUnread/Label">
        <source>Appbar_MarkUnread/Label</source>
        <translation>Mark as unread</translation>
    </message>
    <message id="Appbar_More">
        <source>Appbar_More</source>
        <translation>More</translation>
    </message>
    <message id="Appbar_OnlineOnly/Label">
        <source>Appbar_OnlineOnly/Label</source>
        <translation>Online only</translation>
    </message>
    <message id="Cloud_SignedOutText">
        <source>Cloud_SignedOutText</source>
        <translation>{0} no longer accepts the sign-in saved on this computer. Open one of its folders to sign in again.</translation>
    </message>
    <message id="Cloud_SignedOutTitle">
        <source>Cloud_SignedOutTitle</source>
        <translation>Signed out</translation>
    </message>
    <message id="Download_CancelDownloadText">
        <source>Download_CancelDownloadText</source>
        <translation>Do you want to cancel this download?</translation>
    </message>
    <message id="Download_CancelDownloadTitle">
        <source>Download_CancelDownloadTitle</source>
        <translation>Cancel download</translation>
    </message>
    <message id="Download_Clear">
        <source>Download_Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="Download_ConfirmRemoveLocalText">
        <source>Download_ConfirmRemoveLocalText</source>
        <translation>The copies of these books on this device will be deleted. You can download them again at any time.</translation>
    </message>
    <message id="Download_ConfirmRemoveLocalTitle">
        <source>Download_ConfirmRemoveLocalTitle</source>
        <translation>Remove from this device?</translation>
    </message>
    <message id="Download_DownloadComplete">
        <source>Download_DownloadComplete</source>
        <translation>Downloaded</translation>
    </message>
    <message id="Download_DownloadInProgress">
        <source>Download_DownloadInProgress</source>
        <translation>Download in progress</translation>
    </message>
    <message id="Download_ErrorWhileDownload">
        <source>Download_ErrorWhileDownload</source>
        <translation>The download failed. Tap to try again.</translation>
    </message>
    <message id="Download_NoDownloads">
        <source>Download_NoDownloads</source>
        <translation>No downloads</translation>
    </message>
    <message id="EmptyLibrary_Desc">
        <source>EmptyLibrary_Desc</source>
        <translation>Add a folder of comic books or e-books on this computer or in a cloud drive, and Vellix puts its books on shelves.</translation>
    </message>
    <message id="EmptyLibrary_Title">
        <source>EmptyLibrary_Title</source>
        <translation>Your library is empty</translation>
    </message>
    <message id="Error_GenericErrorDesc">
        <source>Error_GenericErrorDesc</source>
        <translation>The action could not be completed.</translation>
    </message>
    <message id="Error_GenericErrorTitle">
        <source>Error_GenericErrorTitle</source>
        <translation>Something went wrong</translation>
    </message>
    <message id="Hamburger_Back">
        <source>Hamburger_Back</source>
        <translation>Back</translation>
    </message>
    <message id="Hamburger_BackToWindow">
        <source>Hamburger_BackToWindow</source>
        <translation>Back to window</translation>
    </message>
    <message id="Hamburger_Currently">
        <source>Hamburger_Currently</source>
        <translation>Currently reading</translation>
    </message>
    <message id="Hamburger_Downloads">
        <source>Hamburger_Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message id="Hamburger_FullScreen">
        <source>Hamburger_FullScreen</source>
        <translation>Full screen</translation>
    </message>
    <message id="Hamburger_Home">
        <source>Hamburger_Home</source>
        <translation>Library</translation>
    </message>
    <message id="Hamburger_HomeLoading">
        <source>Hamburger_HomeLoading</source>
        <translation>Library (refreshing...)</translation>
    </message>
    <message id="Hamburger_Manage">
        <source>Hamburger_Manage</source>
        <translation>Manage folders</translation>
    </message>
    <message id="Hamburger_Menu">
        <source>Hamburger_Menu</source>
        <translation>Menu</translation>
    </message>
    <message id="Hamburger_Search">
        <source>Hamburger_Search</source>
        <translation>Search</translation>
    </message>
    <message id="Hamburger_Settings">
        <source>Hamburger_Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="ItemsList_Appbar_HideInKidsCorner">
        <source>ItemsList_Appbar_HideInKidsCorner</source>
        <translation>Hide in [[KIDSCORNER]]</translation>
    </message>
    <message id="ItemsList_Appbar_ShowInKidsCorner">
        <source>ItemsList_Appbar_ShowInKidsCorner</source>
        <translation>Show in [[KIDSCORNER]]</translation>
    </message>
    <message id="ItemsList_Appbar_Updating">
        <source>ItemsList_Appbar_Updating</source>
        <translation>Updating…</translation>
    </message>
    <message id="ItemsList_SomeItemsFailed">
        <source>ItemsList_SomeItemsFailed</source>
        <translation>{0} of {1} items could not be changed. {2}</translation>
    </message>
    <message id="Launch_CantOpenFileDesc">
        <source>Launch_CantOpenFileDesc</source>
        <translation>This file could not be opened as a book.</translation>
    </message>
    <message id="Launch_CantOpenFileTitle">
        <source>Launch_CantOpenFileTitle</source>
        <translation>Can't open the file</translation>
    </message>
    <message id="LibraryItem_BookNotRead">
        <source>LibraryItem_BookNotRead</source>
        <translation>Not read</translation>
    </message>
    <message id="LibraryItem_BookRead">
        <source>LibraryItem_BookRead</source>
        <translation>Read</translation>
    </message>
    <message id="LibraryItem_ReadingBook">
        <source>LibraryItem_ReadingBook</source>
        <translation>Page {0} of {1}</translation>
    </message>
    <message id="LibraryItem_ShelfContainsXComics">
        <source>LibraryItem_ShelfContainsXComics</source>
        <translation>Books: {0}</translation>
    </message>
    <message id="Library_AllViewName">
        <source>Library_AllViewName</source>
        <translation>All books</translation>
    </message>
    <message id="Library_AvailableOfflineViewName">
        <source>Library_AvailableOfflineViewName</source>
        <translation>On this device</translation>
    </message>
    <message id="Library_CantAddFolderDesc">
        <source>Library_CantAddFolderDesc</source>
        <translation>The folder could not be added to the library. Check that it exists and that you may read it.</translation>
    </message>
    <message id="Library_CantAddFolderTitle">
        <source>Library_CantAddFolderTitle</source>
        <translation>Can't add the folder</translation>
    </message>
    <message id="Library_CantOpenFileDesc">
        <source>Library_CantOpenFileDesc</source>
        <translation>This file could not be opened as a book.</translation>
    </message>
    <message id="Library_CantOpenFileTitle">
        <source>Library_CantOpenFileTitle</source>
        <translation>Can't open the file</translation>
    </message>
    <message id="Library_ConfirmRemoveFolder">
        <source>Library_ConfirmRemoveFolder</source>
        <translation>Its books leave the library. The files themselves stay on the disk.</translation>
    </message>
    <message id="Library_ConfirmRemoveFolderNo">
        <source>Library_ConfirmRemoveFolderNo</source>
        <translation>Keep</translation>
    </message>
    <message id="Library_ConfirmRemoveFolderTitle">
        <source>Library_ConfirmRemoveFolderTitle</source>
        <translation>Remove this folder?</translation>
    </message>
    <message id="Library_ConfirmRemoveFolderYes">
        <source>Library_ConfirmRemoveFolderYes</source>
        <translation>Remove</translation>
    </message>
    <message id="Library_CurrentlyReadingViewName">
        <source>Library_CurrentlyReadingViewName</source>
        <translation>In progress</translation>
    </message>
    <message id="Library_FavoritesViewName">
        <source>Library_FavoritesViewName</source>
        <translation>Favourites</translation>
    </message>
    <message id="Library_FolderAlreadyExistsDesc">
        <source>Library_FolderAlreadyExistsDesc</source>
        <translation>This folder, or a folder that holds it, is already part of your library.</translation>
    </message>
    <message id="Library_FolderAlreadyExistsTitle">
        <source>Library_FolderAlreadyExistsTitle</source>
        <translation>Folder already in the library</translation>
    </message>
    <message id="Library_LibraryViewName">
        <source>Library_LibraryViewName</source>
        <translation>Library</translation>
    </message>
    <message id="Library_OptimizingLibrary">
        <source>Library_OptimizingLibrary</source>
        <translation>Optimizing your library...</translation>
    </message>
    <message id="Library_RecentlyAddedViewName">
        <source>Library_RecentlyAddedViewName</source>
        <translation>Recently added</translation>
    </message>
    <message id="Library_RecentlyReadViewName">
        <source>Library_RecentlyReadViewName</source>
        <translation>Recently read</translation>
    </message>
    <message id="Library_RefreshLabel/Text">
        <source>Library_RefreshLabel/Text</source>
        <translation>Updating your books…</translation>
    </message>
    <message id="Library_RefreshSubtitleDiscovery">
        <source>Library_RefreshSubtitleDiscovery</source>
        <translation>Looking for books…</translation>
    </message>
    <message id="Library_RefreshSubtitleInProgress">
        <source>Library_RefreshSubtitleInProgress</source>
        <translation>{0} shelves and {1} books found</translation>
    </message>
    <message id="Library_RefreshSubtitleMerge">
        <source>Library_RefreshSubtitleMerge</source>
        <translation>Putting the books on their shelves…</translation>
    </message>
    <message id="Library_RefreshTitleAdd">
        <source>Library_RefreshTitleAdd</source>
        <translation>Updating your library</translation>
    </message>
    <message id="Library_RefreshTitleRemove">
        <source>Library_RefreshTitleRemove</source>
        <translation>Removing the folder</translation>
    </message>
    <message id="Library_UnableToAddFolder">
        <source>Library_UnableToAddFolder</source>
        <translation>Can't use this location</translation>
    </message>
    <message id="Library_UnableToAddFolderDesc">
        <source>Library_UnableToAddFolderDesc</source>
        <translation>This location has no folder path that Vellix can read, {0}. Choose a folder on this computer or on a mounted drive.</translation>
    </message>
    <message id="Library_UnableToOpenBookDesc">
        <source>Library_UnableToOpenBookDesc</source>
        <translation>The book could not be opened. It may have been moved, or its file may be damaged.</translation>
    </message>
    <message id="Library_UnableToOpenBookOk">
        <source>Library_UnableToOpenBookOk</source>
        <translation>OK</translation>
    </message>
    <message id="Library_UnableToOpenBookTitle">
        <source>Library_UnableToOpenBookTitle</source>
        <translation>Can't open the book</translation>
    </message>
    <message id="Library_UnreadViewName">
        <source>Library_UnreadViewName</source>
        <translation>Unread</translation>
    </message>
    <message id="LiveTile_CurrentPage">
        <source>LiveTile_CurrentPage</source>
        <translation>Page {0}</translation>
    </message>
    <message id="LiveTile_Reading">
        <source>LiveTile_Reading</source>
        <translation>Reading</translation>
    </message>
    <message id="LiveTile_RemainingPages">
        <source>LiveTile_RemainingPages</source>
        <translation>{0} pages left</translation>
    </message>
    <message id="ManageContent_AddDropboxFolder">
        <source>ManageContent_AddDropboxFolder</source>
        <translation>Dropbox</translation>
    </message>
    <message id="ManageContent_AddGoogleDriveFolder">
        <source>ManageContent_AddGoogleDriveFolder</source>
        <translation>Google Drive</translation>
    </message>
    <message id="ManageContent_AddLocalFolder">
        <source>ManageContent_AddLocalFolder</source>
        <translation>Add a folder on this computer</translation>
    </message>
    <message id="ManageContent_AddOneDriveFolder">
        <source>ManageContent_AddOneDriveFolder</source>
        <translation>OneDrive</translation>
    </message>
    <message id="ManageContent_BookFilesFilter">
        <source>ManageContent_BookFilesFilter</source>
        <translation>Books</translation>
    </message>
    <message id="ManageContent_CantFindFolder/Text">
        <source>ManageContent_CantFindFolder/Text</source>
        <translation>Folder not found</translation>
    </message>
    <message id="ManageContent_CloudNotAvailableDesc">
        <source>ManageContent_CloudNotAvailableDesc</source>
        <translation>Cloud drives are not available yet in this version. Add a folder on this computer instead.</translation>
    </message>
    <message id="ManageContent_CloudNotAvailableTitle">
        <source>ManageContent_CloudNotAvailableTitle</source>
        <translation>Not available yet</translation>
    </message>
    <message id="ManageContent_ComicBooksCount">
        <source>ManageContent_ComicBooksCount</source>
        <translation>Books: {0}</translation>
    </message>
    <message id="ManageContent_ContactingOneDrive">
        <source>ManageContent_ContactingOneDrive</source>
        <translation>Contacting the cloud service…</translation>
    </message>
    <message id="ManageContent_Desc">
        <source>ManageContent_Desc</source>
        <translation>Vellix puts the books of these folders on shelves. Books stay where they are; removing a folder only takes it out of the library.</translation>
    </message>
    <message id="ManageContent_GoogleDriveDirectory">
        <source>ManageContent_GoogleDriveDirectory</source>
        <translation>Google Drive</translation>
    </message>
    <message id="ManageContent_NoFolders">
        <source>ManageContent_NoFolders</source>
        <translation>No folder yet. Add one to fill your library.</translation>
    </message>
    <message id="ManageContent_OneDriveDirectory">
        <source>ManageContent_OneDriveDirectory</source>
        <translation>OneDrive</translation>
    </message>
    <message id="ManageContent_PickFileTitle">
        <source>ManageContent_PickFileTitle</source>
        <translation>Open a book</translation>
    </message>
    <message id="ManageContent_PickFolderTitle">
        <source>ManageContent_PickFolderTitle</source>
        <translation>Choose a folder of books</translation>
    </message>
    <message id="ManageContent_RemoteFolderFailedConnectionDesc">
        <source>ManageContent_RemoteFolderFailedConnectionDesc</source>
        <translation>Vellix could not connect to the cloud service. Please try again.</translation>
    </message>
    <message id="ManageContent_RemoteFolderFailedConnectionTitle">
        <source>ManageContent_RemoteFolderFailedConnectionTitle</source>
        <translation>Connection failed</translation>
    </message>
    <message id="ManageContent_RemoveFolder">
        <source>ManageContent_RemoveFolder</source>
        <translation>Remove from the library</translation>
    </message>
    <message id="ManageContent_Title">
        <source>ManageContent_Title</source>
        <translation>Library folders</translation>
    </message>
    <message id="ManageContent_Working">
        <source>ManageContent_Working</source>
        <translation>Updating the library…</translation>
    </message>
    <message id="No">
        <source>No</source>
        <translation>No</translation>
    </message>
    <message id="Notification_OpenUrlDesc">
        <source>Notification_OpenUrlDesc</source>
        <translation>Do you want to open this address in your browser?</translation>
    </message>
    <message id="Notification_OpenUrlTitle">
        <source>Notification_OpenUrlTitle</source>
        <translation>Open a web page</translation>
    </message>
    <message id="Picker_Accept">
        <source>Picker_Accept</source>
        <translation>Add this folder</translation>
    </message>
    <message id="Picker_Back">
        <source>Picker_Back</source>
        <translation>Back</translation>
    </message>
    <message id="Picker_Cancel">
        <source>Picker_Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="Picker_Empty">
        <source>Picker_Empty</source>
        <translation>This folder is empty.</translation>
    </message>
    <message id="Picker_FileType">
        <source>Picker_FileType</source>
        <translation>File</translation>
    </message>
    <message id="Picker_FileTypeExtension">
        <source>Picker_FileTypeExtension</source>
        <translation>{0} file</translation>
    </message>
    <message id="Picker_FolderType">
        <source>Picker_FolderType</source>
        <translation>Folder</translation>
    </message>
    <message id="Picker_ListingFailed">
        <source>Picker_ListingFailed</source>
        <translation>This folder could not be listed.</translation>
    </message>
    <message id="Picker_Open">
        <source>Picker_Open</source>
        <translation>Open</translation>
    </message>
    <message id="Picker_Path">
        <source>Picker_Path</source>
        <translation>Location</translation>
    </message>
    <message id="Picker_Retry">
        <source>Picker_Retry</source>
        <translation>Try again</translation>
    </message>
    <message id="Read_Back">
        <source>Read_Back</source>
        <translation>Back</translation>
    </message>
    <message id="Read_BookAlreadyReadCurrentPage">
        <source>Read_BookAlreadyReadCurrentPage</source>
        <translation>Stay on the last page</translation>
    </message>
    <message id="Read_BookAlreadyReadDesc">
        <source>Read_BookAlreadyReadDesc</source>
        <translation>You have already read this book to its last page.</translation>
    </message>
    <message id="Read_BookAlreadyReadFirstPage">
        <source>Read_BookAlreadyReadFirstPage</source>
        <translation>Start again</translation>
    </message>
    <message id="Read_BookAlreadyReadTitle">
        <source>Read_BookAlreadyReadTitle</source>
        <translation>Book already read</translation>
    </message>
    <message id="Read_DimmerButton">
        <source>Read_DimmerButton</source>
        <translation>Light</translation>
    </message>
    <message id="Read_DownloadingBook">
        <source>Read_DownloadingBook</source>
        <translation>Downloading {0}</translation>
    </message>
    <message id="Read_EpubTextIsNotManaged">
        <source>Read_EpubTextIsNotManaged</source>
        <translation>Text e-books cannot be shown; only e-books made of pictures can.</translation>
    </message>
    <message id="Read_ErrorCantFindNetworkPath">
        <source>Read_ErrorCantFindNetworkPath</source>
        <translation>The network location of the book cannot be reached.</translation>
    </message>
    <message id="Read_FavoriteAdd">
        <source>Read_FavoriteAdd</source>
        <translation>Add to favourites</translation>
    </message>
    <message id="Read_FavoriteButton">
        <source>Read_FavoriteButton</source>
        <translation>Favourite</translation>
    </message>
    <message id="Read_FavoriteRemove">
        <source>Read_FavoriteRemove</source>
        <translation>Remove from favourites</translation>
    </message>
    <message id="Read_FitModeBoth">
        <source>Read_FitModeBoth</source>
        <translation>Fit page</translation>
    </message>
    <message id="Read_FitModeHeight">
        <source>Read_FitModeHeight</source>
        <translation>Fit height</translation>
    </message>
    <message id="Read_FitModeTitle">
        <source>Read_FitModeTitle</source>
        <translation>Fit</translation>
    </message>
    <message id="Read_FitModeWidth">
        <source>Read_FitModeWidth</source>
        <translation>Fit width</translation>
    </message>
    <message id="Read_FullScreenButton">
        <source>Read_FullScreenButton</source>
        <translation>Full screen</translation>
    </message>
    <message id="Read_HideDeleteFailed">
        <source>Read_HideDeleteFailed</source>
        <translation>Some items could not be removed.</translation>
    </message>
    <message id="Read_HideDesc">
        <source>Read_HideDesc</source>
        <translation>Hide the selected items in Vellix, or remove them from this device? Removing deletes their files.</translation>
    </message>
    <message id="Read_HideInVellixBtn">
        <source>Read_HideInVellixBtn</source>
        <translation>Hide in Vellix</translation>
    </message>
    <message id="Read_HideTitle">
        <source>Read_HideTitle</source>
        <translation>Hide or remove</translation>
    </message>
    <message id="Read_LoadingBook">
        <source>Read_LoadingBook</source>
        <translation>Opening {0}</translation>
    </message>
    <message id="Read_MangaModeAllShelf">
        <source>Read_MangaModeAllShelf</source>
        <translation>The whole shelf</translation>
    </message>
    <message id="Read_MangaModeButton">
        <source>Read_MangaModeButton</source>
        <translation>Right to left</translation>
    </message>
    <message id="Read_MangaModeCancel">
        <source>Read_MangaModeCancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="Read_MangaModeDesc">
        <source>Read_MangaModeDesc</source>
        <translation>Apply this reading direction to this book only, or to every book of its shelf? </translation>
    </message>
    <message id="Read_MangaModeJustThisOne">
        <source>Read_MangaModeJustThisOne</source>
        <translation>This book</translation>
    </message>
    <message id="Read_MangaModeLeftToRight">
        <source>Read_MangaModeLeftToRight</source>
        <translation>Pages will turn from left to right.</translation>
    </message>
    <message id="Read_MangaModeRightToLeft">
        <source>Read_MangaModeRightToLeft</source>
        <translation>Pages will turn from right to left.</translation>
    </message>
    <message id="Read_MangaModeTitle">
        <source>Read_MangaModeTitle</source>
        <translation>Read right to left</translation>
    </message>
    <message id="Read_MoreButton">
        <source>Read_MoreButton</source>
        <translation>More</translation>
    </message>
    <message id="Read_NextBook">
        <source>Read_NextBook</source>
        <translation>Next book</translation>
    </message>
    <message id="Read_NightModeButton">
        <source>Read_NightModeButton</source>
        <translation>Night</translation>
    </message>
    <message id="Read_NotMangaModeTitle">
        <source>Read_NotMangaModeTitle</source>
        <translation>Read left to right</translation>
    </message>
    <message id="Read_OnePageNumberFormat">
        <source>Read_OnePageNumberFormat</source>
        <translation>Page {0} of {1}</translation>
    </message>
    <message id="Read_OpenFailedDesc">
        <source>Read_OpenFailedDesc</source>
        <translation>The book could not be opened. The file may be missing, damaged or in a format that cannot be read.</translation>
    </message>
    <message id="Read_OpenFailedGoToLibrary">
        <source>Read_OpenFailedGoToLibrary</source>
        <translation>Go to the library</translation>
    </message>
    <message id="Read_OpenFailedTitle">
        <source>Read_OpenFailedTitle</source>
        <translation>Unable to open the book</translation>
    </message>
    <message id="Read_OpenRemoteFailedDownloadNow">
        <source>Read_OpenRemoteFailedDownloadNow</source>
        <translation>This book is not on this device yet. Do you want to download it now?</translation>
    </message>
    <message id="Read_PageModeOnePage">
        <source>Read_PageModeOnePage</source>
        <translation>One page</translation>
    </message>
    <message id="Read_PageModeTitle">
        <source>Read_PageModeTitle</source>
        <translation>Page layout</translation>
    </message>
    <message id="Read_PageModeTwoPages">
        <source>Read_PageModeTwoPages</source>
        <translation>Two pages</translation>
    </message>
    <message id="Read_PageModeTwoPagesCover">
        <source>Read_PageModeTwoPagesCover</source>
        <translation>Two pages, cover alone</translation>
    </message>
    <message id="Read_PageSlider">
        <source>Read_PageSlider</source>
        <translation>Page</translation>
    </message>
    <message id="Read_PinToStart">
        <source>Read_PinToStart</source>
        <translation>Pin to Start</translation>
    </message>
    <message id="Read_PreviousBook">
        <source>Read_PreviousBook</source>
        <translation>Previous book</translation>
    </message>
    <message id="Read_RemoveFromDeviceBtn">
        <source>Read_RemoveFromDeviceBtn</source>
        <translation>Remove from device</translation>
    </message>
    <message id="Read_SmartModeExplanationDesc">
        <source>Read_SmartModeExplanationDesc</source>
        <translation>In the two-page layouts, smart mode shows a double-page spread (a page wider than tall) on a screen of its own and pairs the pages around it again.</translation>
    </message>
    <message id="Read_SmartRenameExplanationDesc">
        <source>Read_SmartRenameExplanationDesc</source>
        <translation>Smart renaming shows a tidier book name: without the file extension, scan tags and underscores.</translation>
    </message>
    <message id="Read_ToggleMangaFailedDesc">
        <source>Read_ToggleMangaFailedDesc</source>
        <translation>The reading direction could not be changed.</translation>
    </message>
    <message id="Read_ToggleMangaFailedTitle">
        <source>Read_ToggleMangaFailedTitle</source>
        <translation>Reading direction</translation>
    </message>
    <message id="Read_TwoPageNumberFormat">
        <source>Read_TwoPageNumberFormat</source>
        <translation>Pages {0} of {1}</translation>
    </message>
    <message id="Read_UnpinFromStart">
        <source>Read_UnpinFromStart</source>
        <translation>Unpin from Start</translation>
    </message>
    <message id="Read_VellixFailedOpen">
        <source>Read_VellixFailedOpen</source>
        <translation>The pages of this book could not be arranged. Do you want to open it again?</translation>
    </message>
    <message id="ReleaseNotes_Close">
        <source>ReleaseNotes_Close</source>
        <translation>Close</translation>
    </message>
    <message id="ReleaseNotes_Done">
        <source>ReleaseNotes_Done</source>
        <translation>Done</translation>
    </message>
    <message id="ReleaseNotes_MoreInfo">
        <source>ReleaseNotes_MoreInfo</source>
        <translation>Learn more</translation>
    </message>
    <message id="ReleaseNotes_Next">
        <source>ReleaseNotes_Next</source>
        <translation>Next</translation>
    </message>
    <message id="ReleaseNotes_Subtitle">
        <source>ReleaseNotes_Subtitle</source>
        <translation>Here is what changed in this version</translation>
    </message>
    <message id="ReleaseNotes_Title">
        <source>ReleaseNotes_Title</source>
        <translation>What's new in Vellix</translation>
    </message>
    <message id="Review_MaybeLater">
        <source>Review_MaybeLater</source>
        <translation>Maybe later</translation>
    </message>
    <message id="Review_NeverAskAgain">
        <source>Review_NeverAskAgain</source>
        <translation>Never ask again</translation>
    </message>
    <message id="Review_PleaseRate">
        <source>Review_PleaseRate</source>
        <translation>You have been reading with Vellix for a while. Would you take a moment to rate it? It helps a lot.</translation>
    </message>
    <message id="Review_ReviewRate">
        <source>Review_ReviewRate</source>
        <translation>Rate Vellix</translation>
    </message>
    <message id="Review_SendFeedback">
        <source>Review_SendFeedback</source>
        <translation>Send feedback</translation>
    </message>
    <message id="Search_NoResults">
        <source>Search_NoResults</source>
        <translation>No book matches this search.</translation>
    </message>
    <message id="Search_OpenFolder">
        <source>Search_OpenFolder</source>
        <translation>Open its shelf</translation>
    </message>
    <message id="Search_Placeholder">
        <source>Search_Placeholder</source>
        <translation>Search books by name</translation>
    </message>
    <message id="Settings_AboutTab">
        <source>Settings_AboutTab</source>
        <translation>About</translation>
    </message>
    <message id="Settings_AlreadyClearDropboxButton">
        <source>Settings_AlreadyClearDropboxButton</source>
        <translation>No account stored</translation>
    </message>
    <message id="Settings_AutoCrop">
        <source>Settings_AutoCrop</source>
        <translation>Crop page margins</translation>
    </message>
    <message id="Settings_AutoCropDesc">
        <source>Settings_AutoCropDesc</source>
        <translation>Removes the white or black borders around the pages.</translation>
    </message>
    <message id="Settings_AutoRefresh">
        <source>Settings_AutoRefresh</source>
        <translation>Refresh the library at start</translation>
    </message>
    <message id="Settings_ClearDropboxButton">
        <source>Settings_ClearDropboxButton</source>
        <translation>Forget account</translation>
    </message>
    <message id="Settings_CloudHeader">
        <source>Settings_CloudHeader</source>
        <translation>Cloud accounts</translation>
    </message>
    <message id="Settings_EnableSyncBetaText">
        <source>Settings_EnableSyncBetaText</source>
        <translation>Synchronisation is new: the reading status of your books is shared through the roaming folder with your other devices. Tell us if something goes wrong.</translation>
    </message>
    <message id="Settings_EnableSyncBetaTitle">
        <source>Settings_EnableSyncBetaTitle</source>
        <translation>Synchronisation (beta)</translation>
    </message>
    <message id="Settings_GeneralTab">
        <source>Settings_GeneralTab</source>
        <translation>General</translation>
    </message>
    <message id="Settings_HideCircularProgressBar">
        <source>Settings_HideCircularProgressBar</source>
        <translation>Hide the reading progress on book tiles</translation>
    </message>
    <message id="Settings_KeepScreenActive">
        <source>Settings_KeepScreenActive</source>
        <translation>Keep the screen on while reading</translation>
    </message>
    <message id="Settings_LibraryHeader">
        <source>Settings_LibraryHeader</source>
        <translation>Library</translation>
    </message>
    <message id="Settings_LiveTile">
        <source>Settings_LiveTile</source>
        <translation>Live tile</translation>
    </message>
    <message id="Settings_LiveTileDesc">
        <source>Settings_LiveTileDesc</source>
        <translation>Shows the books you are reading on the application's tile.</translation>
    </message>
    <message id="Settings_MangaModeByDefault">
        <source>Settings_MangaModeByDefault</source>
        <translation>Read right to left by default</translation>
    </message>
    <message id="Settings_MangaModeByDefaultDesc">
        <source>Settings_MangaModeByDefaultDesc</source>
        <translation>New books open in manga mode.</translation>
    </message>
    <message id="Settings_MustEnableLiveTile">
        <source>Settings_MustEnableLiveTile</source>
        <translation>Live tiles are turned off for Vellix on this desktop.</translation>
    </message>
    <message id="Settings_PageBackgroundColor">
        <source>Settings_PageBackgroundColor</source>
        <translation>Page background</translation>
    </message>
    <message id="Settings_PageBackgroundColorBlack">
        <source>Settings_PageBackgroundColorBlack</source>
        <translation>Black</translation>
    </message>
    <message id="Settings_PageBackgroundColorWhite">
        <source>Settings_PageBackgroundColorWhite</source>
        <translation>White</translation>
    </message>
    <message id="Settings_ReadingHeader">
        <source>Settings_ReadingHeader</source>
        <translation>Reading</translation>
    </message>
    <message id="Settings_RemoveDropboxCredentialsText">
        <source>Settings_RemoveDropboxCredentialsText</source>
        <translation>Vellix will forget your Dropbox account on this computer. Your Dropbox folders stay in the library, but you will have to sign in again to open them.</translation>
    </message>
    <message id="Settings_RemoveDropboxCredentialsTitle">
        <source>Settings_RemoveDropboxCredentialsTitle</source>
        <translation>Forget the Dropbox account?</translation>
    </message>
    <message id="Settings_RemoveGoogleDriveCredentialsText">
        <source>Settings_RemoveGoogleDriveCredentialsText</source>
        <translation>Vellix will forget your Google Drive account on this computer. Your Google Drive folders stay in the library, but you will have to sign in again to open them.</translation>
    </message>
    <message id="Settings_RemoveGoogleDriveCredentialsTitle">
        <source>Settings_RemoveGoogleDriveCredentialsTitle</source>
        <translation>Forget the Google Drive account?</translation>
    </message>
    <message id="Settings_RemoveOneDriveCredentialsText">
        <source>Settings_RemoveOneDriveCredentialsText</source>
        <translation>Vellix will forget your OneDrive account on this computer. Your OneDrive folders stay in the library, but you will have to sign in again to open them.</translation>
    </message>
    <message id="Settings_RemoveOneDriveCredentialsTitle">
        <source>Settings_RemoveOneDriveCredentialsTitle</source>
        <translation>Forget the OneDrive account?</translation>
    </message>
    <message id="Settings_ShortcutBack">
        <source>Settings_ShortcutBack</source>
        <translation>Back to the library</translation>
    </message>
    <message id="Settings_ShortcutCycleFitMode">
        <source>Settings_ShortcutCycleFitMode</source>
        <translation>Fit width, height or both</translation>
    </message>
    <message id="Settings_ShortcutCycleNightMode">
        <source>Settings_ShortcutCycleNightMode</source>
        <translation>Night mode</translation>
    </message>
    <message id="Settings_ShortcutCycleNightMode/Text">
        <source>Settings_ShortcutCycleNightMode/Text</source>
        <translation>Brightness</translation>
    </message>
    <message id="Settings_ShortcutCyclePageMode">
        <source>Settings_ShortcutCyclePageMode</source>
        <translation>One page, two pages, two pages with the cover alone</translation>
    </message>
    <message id="Settings_ShortcutFirstLastPage">
        <source>Settings_ShortcutFirstLastPage</source>
        <translation>First or last page</translation>
    </message>
    <message id="Settings_ShortcutFullScreen">
        <source>Settings_ShortcutFullScreen</source>
        <translation>Full screen</translation>
    </message>
    <message id="Settings_ShortcutNextPage">
        <source>Settings_ShortcutNextPage</source>
        <translation>Next page (previous in manga mode for the arrow)</translation>
    </message>
    <message id="Settings_ShortcutNextPreviousBook">
        <source>Settings_ShortcutNextPreviousBook</source>
        <translation>Next or previous book</translation>
    </message>
    <message id="Settings_ShortcutNextPreviousScreen">
        <source>Settings_ShortcutNextPreviousScreen</source>
        <translation>Next or previous page</translation>
    </message>
    <message id="Settings_ShortcutPreviousPage">
        <source>Settings_ShortcutPreviousPage</source>
        <translation>Previous page (next in manga mode for the arrow)</translation>
    </message>
    <message id="Settings_ShortcutShowControls">
        <source>Settings_ShortcutShowControls</source>
        <translation>Show or hide the controls</translation>
    </message>
    <message id="Settings_ShortcutToggleManga">
        <source>Settings_ShortcutToggleManga</source>
        <translation>Manga mode on or off</translation>
    </message>
    <message id="Settings_ShortcutsHeader">
        <source>Settings_ShortcutsHeader</source>
        <translation>Keyboard shortcuts while reading</translation>
    </message>
    <message id="Settings_ShortcutsTab">
        <source>Settings_ShortcutsTab</source>
        <translation>Shortcuts</translation>
    </message>
    <message id="Settings_ShowHiddenElements">
        <source>Settings_ShowHiddenElements</source>
        <translation>Show hidden books and shelves</translation>
    </message>
    <message id="Settings_ShowHiddenElts">
        <source>Settings_ShowHiddenElts</source>
        <translation>Hidden books and shelves are shown dimmed, so that you can show them again.</translation>
    </message>
    <message id="Settings_SmartMode">
        <source>Settings_SmartMode</source>
        <translation>Smart mode</translation>
    </message>
    <message id="Settings_SmartRename">
        <source>Settings_SmartRename</source>
        <translation>Smart renaming</translation>
    </message>
    <message id="Settings_SortFoldersFirst">
        <source>Settings_SortFoldersFirst</source>
        <translation>Shelves before books</translation>
    </message>
    <message id="Settings_SyncAllDevices">
        <source>Settings_SyncAllDevices</source>
        <translation>Share reading status between devices</translation>
    </message>
    <message id="Settings_SyncAllDevicesDesc">
        <source>Settings_SyncAllDevicesDesc</source>
        <translation>Pages read and finished books follow you to your other devices.</translation>
    </message>
    <message id="Settings_SyncHeader">
        <source>Settings_SyncHeader</source>
        <translation>Synchronisation</translation>
    </message>
    <message id="Settings_TilesHeader">
        <source>Settings_TilesHeader</source>
        <translation>Application tile</translation>
    </message>
    <message id="Settings_TilesTab">
        <source>Settings_TilesTab</source>
        <translation>Tiles</translation>
    </message>
    <message id="Settings_Title">
        <source>Settings_Title</source>
        <translation>Settings</translation>
    </message>
    <message id="Settings_TransparentTile">
        <source>Settings_TransparentTile</source>
        <translation>Transparent tile</translation>
    </message>
    <message id="Settings_TransparentTileDesc">
        <source>Settings_TransparentTileDesc</source>
        <translation>Off: the tile takes the Vellix colour.</translation>
    </message>
    <message id="Settings_VerticalPaging">
        <source>Settings_VerticalPaging</source>
        <translation>Turn pages vertically</translation>
    </message>
    <message id="Sharing_VellixFeedback">
        <source>Sharing_VellixFeedback</source>
        <translation>Tell us what you think of Vellix, what works well and what could be better:</translation>
    </message>
    <message id="Shelf_AddToFavorites">
        <source>Shelf_AddToFavorites</source>
        <translation>Add to favourites</translation>
    </message>
    <message id="Shelf_EmptyView">
        <source>Shelf_EmptyView</source>
        <translation>No book on this shelf matches the current view.</translation>
    </message>
    <message id="Shelf_FavoriteButton">
        <source>Shelf_FavoriteButton</source>
        <translation>Favourite</translation>
    </message>
    <message id="Shelf_HideButton">
        <source>Shelf_HideButton</source>
        <translation>Hide</translation>
    </message>
    <message id="Shelf_KidsCornerButton">
        <source>Shelf_KidsCornerButton</source>
        <translation>Kids corner</translation>
    </message>
    <message id="Shelf_LibraryTitle">
        <source>Shelf_LibraryTitle</source>
        <translation>Library</translation>
    </message>
    <message id="Shelf_MarkReadButton">
        <source>Shelf_MarkReadButton</source>
        <translation>Mark read</translation>
    </message>
    <message id="Shelf_MarkunreadButton">
        <source>Shelf_MarkunreadButton</source>
        <translation>Mark unread</translation>
    </message>
    <message id="Shelf_OfflineButton">
        <source>Shelf_OfflineButton</source>
        <translation>Keep on device</translation>
    </message>
    <message id="Shelf_OnlineButton">
        <source>Shelf_OnlineButton</source>
        <translation>Online only</translation>
    </message>
    <message id="Shelf_OpenStandaloneFile">
        <source>Shelf_OpenStandaloneFile</source>
        <translation>Open a file</translation>
    </message>
    <message id="Shelf_PartialRefreshLibrary">
        <source>Shelf_PartialRefreshLibrary</source>
        <translation>Refresh this shelf</translation>
    </message>
    <message id="Shelf_PinButton">
        <source>Shelf_PinButton</source>
        <translation>Pin to Start</translation>
    </message>
    <message id="Shelf_RefreshLibrary">
        <source>Shelf_RefreshLibrary</source>
        <translation>Refresh</translation>
    </message>
    <message id="Shelf_RemoveFromFavorites">
        <source>Shelf_RemoveFromFavorites</source>
        <translation>Remove from favourites</translation>
    </message>
    <message id="Shelf_SelectAllButton">
        <source>Shelf_SelectAllButton</source>
        <translation>Select all</translation>
    </message>
    <message id="Shelf_SelectNoneButton">
        <source>Shelf_SelectNoneButton</source>
        <translation>Select none</translation>
    </message>
    <message id="Shelf_SelectionButton">
        <source>Shelf_SelectionButton</source>
        <translation>Select</translation>
    </message>
    <message id="Shelf_SetAsBackgroundButton">
        <source>Shelf_SetAsBackgroundButton</source>
        <translation>Use as background</translation>
    </message>
    <message id="Shelf_ShowButton">
        <source>Shelf_ShowButton</source>
        <translation>Show</translation>
    </message>
    <message id="Shelf_SmartViewButton">
        <source>Shelf_SmartViewButton</source>
        <translation>View</translation>
    </message>
    <message id="Shelf_UnsetBackgroundButton">
        <source>Shelf_UnsetBackgroundButton</source>
        <translation>Default background</translation>
    </message>
    <message id="Startup_BooksDatabaseResetDesc">
        <source>Startup_BooksDatabaseResetDesc</source>
        <translation>The file that keeps your reading positions could not be read, so they are lost. It was kept aside, and your books are being found again in your folders.</translation>
    </message>
    <message id="Startup_BooksDatabaseResetTitle">
        <source>Startup_BooksDatabaseResetTitle</source>
        <translation>Reading positions could not be read</translation>
    </message>
    <message id="Startup_CannotSaveDesc">
        <source>Startup_CannotSaveDesc</source>
        <translation>There is no room left on the disk, or the folder of Vellix's data cannot be written. You can read your books, but changes cannot be saved until there is room.</translation>
    </message>
    <message id="Startup_CannotSaveTitle">
        <source>Startup_CannotSaveTitle</source>
        <translation>Changes cannot be saved</translation>
    </message>
    <message id="Yes">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
</TS>
