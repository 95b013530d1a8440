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
    <message id="Read_OpenRemoteFailedDownloadNow">
        <source>Read_OpenRemoteFailedDownloadNow</source>
        <translation>This book is not on this device yet. Do you want to download it now?</translation>
    </message>
    <message id="Read_OpenFailedTitle">
        <source>Read_OpenFailedTitle</source>
        <translation>Unable to open the book</translation>
    </message>
    <message id="Read_OpenFailedDesc">
        <source>Read_OpenFailedDesc</source>
        <translation>The book could not be opened. The file may be missing, damaged or in a format that cannot be read.</translation>
    </message>
    <message id="Read_ErrorCantFindNetworkPath">
        <source>Read_ErrorCantFindNetworkPath</source>
        <translation>The network location of the book cannot be reached.</translation>
    </message>
    <message id="Read_EpubTextIsNotManaged">
        <source>Read_EpubTextIsNotManaged</source>
        <translation>Text e-books cannot be shown; only e-books made of pictures can.</translation>
    </message>
    <message id="Read_OpenFailedGoToLibrary">
        <source>Read_OpenFailedGoToLibrary</source>
        <translation>Go to the library</translation>
    </message>
    <message id="Read_BookAlreadyReadDesc">
        <source>Read_BookAlreadyReadDesc</source>
        <translation>You have already read this book to its last page.</translation>
    </message>
    <message id="Read_BookAlreadyReadTitle">
        <source>Read_BookAlreadyReadTitle</source>
        <translation>Book already read</translation>
    </message>
    <message id="Read_BookAlreadyReadFirstPage">
        <source>Read_BookAlreadyReadFirstPage</source>
        <translation>Start again</translation>
    </message>
    <message id="Read_BookAlreadyReadCurrentPage">
        <source>Read_BookAlreadyReadCurrentPage</source>
        <translation>Stay on the last page</translation>
    </message>
    <message id="Read_VellixFailedOpen">
        <source>Read_VellixFailedOpen</source>
        <translation>The pages of this book could not be arranged. Do you want to open it again?</translation>
    </message>
    <message id="Read_MangaModeTitle">
        <source>Read_MangaModeTitle</source>
        <translation>Read right to left</translation>
    </message>
    <message id="Read_NotMangaModeTitle">
        <source>Read_NotMangaModeTitle</source>
        <translation>Read left to right</translation>
    </message>
    <message id="Read_MangaModeDesc">
        <source>Read_MangaModeDesc</source>
        <translation>Apply this reading direction to this book only, or to every book of its shelf? </translation>
    </message>
    <message id="Read_MangaModeRightToLeft">
        <source>Read_MangaModeRightToLeft</source>
        <translation>Pages will turn from right to left.</translation>
    </message>
    <message id="Read_MangaModeLeftToRight">
        <source>Read_MangaModeLeftToRight</source>
        <translation>Pages will turn from left to right.</translation>
    </message>
    <message id="Read_MangaModeJustThisOne">
        <source>Read_MangaModeJustThisOne</source>
        <translation>This book</translation>
    </message>
    <message id="Read_MangaModeAllShelf">
        <source>Read_MangaModeAllShelf</source>
        <translation>The whole shelf</translation>
    </message>
    <message id="Read_MangaModeCancel">
        <source>Read_MangaModeCancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="Read_ToggleMangaFailedDesc">
        <source>Read_ToggleMangaFailedDesc</source>
        <translation>The reading direction could not be changed.</translation>
    </message>
    <message id="Read_ToggleMangaFailedTitle">
        <source>Read_ToggleMangaFailedTitle</source>
        <translation>Reading direction</translation>
    </message>
    <message id="Read_PageModeOnePage">
        <source>Read_PageModeOnePage</source>
        <translation>One page</translation>
    </message>
    <message id="Read_PageModeTwoPages">
        <source>Read_PageModeTwoPages</source>
        <translation>Two pages</translation>
    </message>
    <message id="Read_PageModeTwoPagesCover">
        <source>Read_PageModeTwoPagesCover</source>
        <translation>Two pages, cover alone</translation>
    </message>
    <message id="Read_FitModeWidth">
        <source>Read_FitModeWidth</source>
        <translation>Fit width</translation>
    </message>
    <message id="Read_FitModeHeight">
        <source>Read_FitModeHeight</source>
        <translation>Fit height</translation>
    </message>
    <message id="Read_FitModeBoth">
        <source>Read_FitModeBoth</source>
        <translation>Fit page</translation>
    </message>
    <message id="Read_PageModeTitle">
        <source>Read_PageModeTitle</source>
        <translation>Page layout</translation>
    </message>
    <message id="Read_FitModeTitle">
        <source>Read_FitModeTitle</source>
        <translation>Fit</translation>
    </message>
    <message id="Read_LoadingBook">
        <source>Read_LoadingBook</source>
        <translation>Opening {0}</translation>
    </message>
    <message id="Read_DownloadingBook">
        <source>Read_DownloadingBook</source>
        <translation>Downloading {0}</translation>
    </message>
    <message id="Read_OnePageNumberFormat">
        <source>Read_OnePageNumberFormat</source>
        <translation>Page {0} of {1}</translation>
    </message>
    <message id="Read_TwoPageNumberFormat">
        <source>Read_TwoPageNumberFormat</source>
        <translation>Pages {0} of {1}</translation>
    </message>
    <message id="Settings_ShortcutCycleNightMode/Text">
        <source>Settings_ShortcutCycleNightMode/Text</source>
        <translation>Brightness</translation>
    </message>
    <message id="Read_Back">
        <source>Read_Back</source>
        <translation>Back</translation>
    </message>
    <message id="Read_MangaModeButton">
        <source>Read_MangaModeButton</source>
        <translation>Right to left</translation>
    </message>
    <message id="Read_NightModeButton">
        <source>Read_NightModeButton</source>
        <translation>Night</translation>
    </message>
    <message id="Read_DimmerButton">
        <source>Read_DimmerButton</source>
        <translation>Light</translation>
    </message>
    <message id="Read_FavoriteButton">
        <source>Read_FavoriteButton</source>
        <translation>Favourite</translation>
    </message>
    <message id="Read_FullScreenButton">
        <source>Read_FullScreenButton</source>
        <translation>Full screen</translation>
    </message>
    <message id="Read_PreviousBook">
        <source>Read_PreviousBook</source>
        <translation>Previous book</translation>
    </message>
    <message id="Read_NextBook">
        <source>Read_NextBook</source>
        <translation>Next book</translation>
    </message>
    <message id="Read_PageSlider">
        <source>Read_PageSlider</source>
        <translation>Page</translation>
    </message>
    <message id="Read_MoreButton">
        <source>Read_MoreButton</source>
        <translation>More</translation>
    </message>
</context>
</TS>
