/*
 * Holds colours, font sizes and measures as static getters that C++ can call without an object,
 * and exposes them to QML as properties. The class keeps no state: a getter builds its value anew
 * from a literal or, for the selection, from another getter. A new value needs a getter and a
 * property whose READ names it. The properties are CONSTANT and have no notify signal, so QML
 * bindings do not follow a change at run time.
 */
#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Only pointers to these are passed here, so the names are enough and the engine headers stay out
// of the includers.
class QQmlEngine;
class QJSEngine;

namespace Quillbeck::Vellix::App::Common {

// Colours, type sizes and spacing of every page (Universal style, dark, one accent).
// Pages take their values from here; no colour literal in a page. A C++ singleton: the
// pages of the module's sub-folders find it however the module is loaded.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentLight READ accentLight CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor paneBackground READ paneBackground CONSTANT)
    Q_PROPERTY(QColor chromeBackground READ chromeBackground CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceHover READ surfaceHover CONSTANT)
    Q_PROPERTY(QColor surfacePressed READ surfacePressed CONSTANT)
    Q_PROPERTY(QColor foreground READ foreground CONSTANT)
    Q_PROPERTY(QColor foregroundSecondary READ foregroundSecondary CONSTANT)
    Q_PROPERTY(QColor foregroundDisabled READ foregroundDisabled CONSTANT)
    Q_PROPERTY(QColor separator READ separator CONSTANT)
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor overlay READ overlay CONSTANT)
    Q_PROPERTY(QColor pageBackground READ pageBackground CONSTANT)
    Q_PROPERTY(int fontSmall READ fontSmall CONSTANT)
    Q_PROPERTY(int fontNormal READ fontNormal CONSTANT)
    Q_PROPERTY(int fontMedium READ fontMedium CONSTANT)
    Q_PROPERTY(int fontLarge READ fontLarge CONSTANT)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    Q_PROPERTY(int spacingSmall READ spacingSmall CONSTANT)
    Q_PROPERTY(int spacing READ spacing CONSTANT)
    Q_PROPERTY(int spacingLarge READ spacingLarge CONSTANT)
    Q_PROPERTY(int margin READ margin CONSTANT)
    Q_PROPERTY(int touchTarget READ touchTarget CONSTANT)
    Q_PROPERTY(int compactTarget READ compactTarget CONSTANT)
    Q_PROPERTY(int iconSize READ iconSize CONSTANT)
    Q_PROPERTY(int tileWidth READ tileWidth CONSTANT)
    Q_PROPERTY(int tileHeight READ tileHeight CONSTANT)
public:
    static Theme* Instance();
    // The QML engine calls this to get the singleton; Qt fixes the name and the signature. The
    // arguments go unused, because the object belongs to the process and not to one engine.
    static Theme* create(QQmlEngine*, QJSEngine*);

    static QColor accent() { return QColor(QStringLiteral("#e3242b")); }
    static QColor accentLight() { return QColor(QStringLiteral("#ff5a5f")); }
    static QColor background() { return QColor(QStringLiteral("#1f1f1f")); }
    static QColor paneBackground() { return QColor(QStringLiteral("#2b2b2b")); }
    static QColor chromeBackground() { return QColor(QStringLiteral("#000000")); }
    static QColor surface() { return QColor(QStringLiteral("#2d2d2d")); }
    // The surface gets lighter from rest to hover to press: 2d, 3a, 4a in each channel.
    static QColor surfaceHover() { return QColor(QStringLiteral("#3a3a3a")); }
    static QColor surfacePressed() { return QColor(QStringLiteral("#4a4a4a")); }
    static QColor foreground() { return QColor(QStringLiteral("#ffffff")); }
    static QColor foregroundSecondary() { return QColor(QStringLiteral("#c0c0c0")); }
    static QColor foregroundDisabled() { return QColor(QStringLiteral("#7a7a7a")); }
    static QColor separator() { return QColor(QStringLiteral("#3f3f3f")); }
    // Calls accent, so a new accent colour changes the selection too.
    static QColor selection() { return accent(); }
    static QColor error() { return QColor(QStringLiteral("#ff4d4d")); }
    static QColor success() { return QColor(QStringLiteral("#4caf50")); }
    // Eight digits are read as alpha, red, green, blue: 99 is 153 of 255, so this is black at 60
    // percent opacity.
    static QColor overlay() { return QColor(QStringLiteral("#99000000")); }
    static QColor pageBackground() { return QColor(QStringLiteral("#000000")); }
    static int fontSmall() { return 12; }
    static int fontNormal() { return 15; }
    static int fontMedium() { return 18; }
    static int fontLarge() { return 24; }
    static int fontTitle() { return 28; }
    // The spacings double at each step: 4, 8, 16.
    static int spacingSmall() { return 4; }
    static int spacing() { return 8; }
    static int spacingLarge() { return 16; }
    static int margin() { return 12; }
    static int touchTarget() { return 44; }
    static int compactTarget() { return 32; }
    static int iconSize() { return 24; }
    // 150 by 225 is a shape of 2 to 3; change both together to keep it.
    static int tileWidth() { return 150; }
    static int tileHeight() { return 225; }

private:
    // Private, so that Instance makes the only object and Qt, which would prefer a public default
    // constructor, goes through create.
    explicit Theme(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace Quillbeck::Vellix::App::Common
