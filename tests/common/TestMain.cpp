#include "TestSupport.h"

#include "Platform/BuildSettings.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {
QTemporaryDir* g_root = nullptr;
}

QString VellixTest::DataRoot()
{
    return g_root->path();
}

// Every test process gets its own home and data folders, so tests never see each other's
// files nor the developer's own library.
int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vellix-test-XXXXXX"));
    g_root = &root;
    const QByteArray base = root.path().toUtf8();
    qputenv("HOME", base + "/home");
    qputenv("XDG_DATA_HOME", base + "/data");
    qputenv("XDG_CONFIG_HOME", base + "/config");
    qputenv("XDG_CACHE_HOME", base + "/cache");
    QDir().mkpath(root.path() + QStringLiteral("/home"));

    // The services' hosts may be pointed at the tests' loopback servers.
    Quillbeck::Vellix::Platform::BuildSettings::AllowTestOverrides();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vellix"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillbeck"));
    QStandardPaths::setTestModeEnabled(true);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
