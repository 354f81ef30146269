// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

#include "core/Settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Offscreen unless the caller already chose a platform, so widget tests run without a display;
    // it must be set before QApplication is built, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KelvoTests"));
    QApplication::setApplicationName(QStringLiteral("kelvo-tests"));

    // No test ever touches the real user's settings.
    QTemporaryDir settingsDir;
    // The temporary folder lives until main returns, so the settings file outlasts every test and
    // is removed afterwards.
    kelvo::Settings::useFile(settingsDir.filePath(QStringLiteral("settings.ini")));

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
