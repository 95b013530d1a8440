<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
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
        <translation>{0} books</translation>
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
        <translation>{0} books</translation>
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
    <message id="Read_MangaModeCancel">
        <source>Read_MangaModeCancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="Read_PinToStart">
        <source>Read_PinToStart</source>
        <translation>Pin to Start</translation>
    </message>
    <message id="Read_RemoveFromDeviceBtn">
        <source>Read_RemoveFromDeviceBtn</source>
        <translation>Remove from device</translation>
    </message>
    <message id="Read_UnpinFromStart">
        <source>Read_UnpinFromStart</source>
        <translation>Unpin from Start</translation>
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
    <message id="Yes">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
</TS>
