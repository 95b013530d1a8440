/*
 * Links the static QML plugin into the test program, so its types can be loaded.
 */
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VellixPlugin)
