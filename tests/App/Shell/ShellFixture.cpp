/*
 * Links the static VellixPlugin into the test program and compiles the moc code for the fixture's
 * QObject classes.
 */
#include "ShellFixture.h"

#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VellixPlugin)

#include "moc_ShellFixture.cpp"
