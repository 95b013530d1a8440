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
    <message id="Read_PinToStart">
        <source>Read_PinToStart</source>
        <translation>Pin to Start</translation>
    </message>
    <message id="Read_SmartModeExplanationDesc">
        <source>Read_SmartModeExplanationDesc</source>
        <translation>Smart mode shows a double-page spread on its own screen and splits it when the screen is upright.</translation>
    </message>
    <message id="Read_SmartRenameExplanationDesc">
        <source>Read_SmartRenameExplanationDesc</source>
        <translation>Smart renaming shows a tidier book name: without the file extension, scan tags and underscores.</translation>
    </message>
    <message id="Read_UnpinFromStart">
        <source>Read_UnpinFromStart</source>
        <translation>Unpin from Start</translation>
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
