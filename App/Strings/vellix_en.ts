<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="AppName">
        <source>AppName</source>
        <translation>Vellix</translation>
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
    <message id="Hamburger_Search">
        <source>Hamburger_Search</source>
        <translation>Search</translation>
    </message>
    <message id="Hamburger_Settings">
        <source>Hamburger_Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="Launch_CantOpenFileDesc">
        <source>Launch_CantOpenFileDesc</source>
        <translation>This file could not be opened as a book.</translation>
    </message>
    <message id="Launch_CantOpenFileTitle">
        <source>Launch_CantOpenFileTitle</source>
        <translation>Can't open the file</translation>
    </message>
    <message id="Library_OptimizingLibrary">
        <source>Library_OptimizingLibrary</source>
        <translation>Optimizing your library...</translation>
    </message>
    <message id="Library_UnableToOpenBookOk">
        <source>Library_UnableToOpenBookOk</source>
        <translation>OK</translation>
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
    <message id="Yes">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="LibraryItem_ShelfContainsXComics">
        <source>LibraryItem_ShelfContainsXComics</source>
        <translation>Books: {0}</translation>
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
</context>
</TS>
