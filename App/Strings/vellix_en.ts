<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="AppName">
        <source>AppName</source>
        <translation>Vellix</translation>
    </message>
    <message id="Download_Clear">
        <source>Download_Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="Download_DownloadComplete">
        <source>Download_DownloadComplete</source>
        <translation>Downloaded</translation>
    </message>
    <message id="Download_ErrorWhileDownload">
        <source>Download_ErrorWhileDownload</source>
        <translation>The download failed. Tap to try again.</translation>
    </message>
    <message id="Download_NoDownloads">
        <source>Download_NoDownloads</source>
        <translation>No downloads</translation>
    </message>
    <message id="Download_ConfirmRemoveLocalText">
        <source>Download_ConfirmRemoveLocalText</source>
        <translation>The copies of these books on this device will be deleted. You can download them again at any time.</translation>
    </message>
    <message id="Download_ConfirmRemoveLocalTitle">
        <source>Download_ConfirmRemoveLocalTitle</source>
        <translation>Remove from this device?</translation>
    </message>
    <message id="Download_CancelDownloadText">
        <source>Download_CancelDownloadText</source>
        <translation>Do you want to cancel this download?</translation>
    </message>
    <message id="Download_CancelDownloadTitle">
        <source>Download_CancelDownloadTitle</source>
        <translation>Cancel download</translation>
    </message>
    <message id="Download_DownloadInProgress">
        <source>Download_DownloadInProgress</source>
        <translation>Download in progress</translation>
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
    <message id="Library_LibraryViewName">
        <source>Library_LibraryViewName</source>
        <translation>Library</translation>
    </message>
    <message id="Library_OptimizingLibrary">
        <source>Library_OptimizingLibrary</source>
        <translation>Optimizing your library...</translation>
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
    <message id="Library_UnableToOpenBookOk">
        <source>Library_UnableToOpenBookOk</source>
        <translation>OK</translation>
    </message>
    <message id="ManageContent_CantFindFolder/Text">
        <source>ManageContent_CantFindFolder/Text</source>
        <translation>Folder not found</translation>
    </message>
    <message id="ManageContent_ComicBooksCount">
        <source>ManageContent_ComicBooksCount</source>
        <translation>Books: {0}</translation>
    </message>
    <message id="ManageContent_ContactingOneDrive">
        <source>ManageContent_ContactingOneDrive</source>
        <translation>Contacting the cloud service…</translation>
    </message>
    <message id="ManageContent_GoogleDriveDirectory">
        <source>ManageContent_GoogleDriveDirectory</source>
        <translation>Google Drive</translation>
    </message>
    <message id="ManageContent_OneDriveDirectory">
        <source>ManageContent_OneDriveDirectory</source>
        <translation>OneDrive</translation>
    </message>
    <message id="ManageContent_RemoteFolderFailedConnectionDesc">
        <source>ManageContent_RemoteFolderFailedConnectionDesc</source>
        <translation>Vellix could not connect to the cloud service. Please try again.</translation>
    </message>
    <message id="ManageContent_RemoteFolderFailedConnectionTitle">
        <source>ManageContent_RemoteFolderFailedConnectionTitle</source>
        <translation>Connection failed</translation>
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
    <message id="Read_PinToStart">
        <source>Read_PinToStart</source>
        <translation>Pin to Start</translation>
    </message>
    <message id="Read_UnpinFromStart">
        <source>Read_UnpinFromStart</source>
        <translation>Unpin from Start</translation>
    </message>
    <message id="Yes">
        <source>Yes</source>
        <translation>Yes</translation>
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
    <message id="Picker_Retry">
        <source>Picker_Retry</source>
        <translation>Try again</translation>
    </message>
</context>
</TS>
