pragma Singleton
import QtQuick

// Colours, type sizes and spacing of every page (Universal style, dark, one accent).
// Pages take their values from here; no colour literal in a page.
QtObject {
    readonly property color accent: "#e3242b"
    readonly property color accentLight: "#ff5a5f"
    readonly property color background: "#1f1f1f"
    readonly property color paneBackground: "#2b2b2b"
    readonly property color chromeBackground: "#000000"
    readonly property color surface: "#2d2d2d"
    readonly property color surfaceHover: "#3a3a3a"
    readonly property color surfacePressed: "#4a4a4a"
    readonly property color foreground: "#ffffff"
    readonly property color foregroundSecondary: "#c0c0c0"
    readonly property color foregroundDisabled: "#7a7a7a"
    readonly property color separator: "#3f3f3f"
    readonly property color selection: accent
    readonly property color error: "#ff4d4d"
    readonly property color success: "#4caf50"
    readonly property color overlay: "#99000000"
    readonly property color pageBackground: "#000000"
    // Over a page's background picture: keeps text in front of it readable.
    readonly property color backgroundVeil: "#801f1f1f"

    // Marks of the library folders' services, told apart by colour and label.
    readonly property color serviceLocal: "#e8b04a"
    readonly property color serviceDropbox: "#3d8bfd"
    readonly property color serviceOneDrive: "#5fb3f0"
    readonly property color serviceGoogleDrive: "#34a853"
    // Tiles: the placeholder behind a thumbnail, the progress bar and the marks on a cover.
    readonly property color tilePlaceholder: "#3a3a3a"
    readonly property color tileCaption: "#cc000000"
    readonly property color progressTrack: "#55ffffff"
    readonly property color progressFill: accent
    readonly property color favorite: "#ffc83d"
    // A failed download: plain opaque red, as the download marks have always shown it.
    readonly property color downloadError: "#ff0000"

    readonly property int fontSmall: 12
    readonly property int fontNormal: 15
    readonly property int fontMedium: 18
    readonly property int fontLarge: 24
    readonly property int fontTitle: 28

    readonly property int spacingSmall: 4
    readonly property int spacing: 8
    readonly property int spacingLarge: 16
    readonly property int margin: 12

    // Touch targets of page controls; dialogs and forms may use the compact size.
    readonly property int touchTarget: 44
    readonly property int compactTarget: 32
    readonly property int iconSize: 24

    readonly property int tileWidth: 150
    readonly property int tileHeight: 225
}
