// SPDX-License-Identifier: Apache-2.0
#include "ConsoleCapture.h"
#include "TestSupport.h"

#include "core/Settings.h"

#include <gtest/gtest.h>

using namespace kelvo;

// The development build (the virtual camera's) still reads the trust keys from the file; values
// the host set in code come first, and only they are host values.
TEST(Settings, DevelopmentBuildReadsTrustKeysFromTheFileBelowTheHostsValues)
{
    ASSERT_TRUE(Settings::fileMayDecideTrust());
    test::SettingsSandbox sandbox;
    const QString key = QStringLiteral("KelvoAllowCleartext");
    ASSERT_TRUE(Settings::trustKeys().contains(key));
    test::ConsoleCapture console;
    Settings::setValue(key, QStringLiteral("true"));
    EXPECT_EQ(Settings::value(key).toString(), QLatin1String("true"));
    EXPECT_FALSE(Settings::hostValue(key).isValid());

    Settings::setHostValues({{key, QStringLiteral("false")}});
    EXPECT_EQ(Settings::value(key).toString(), QLatin1String("false"));
    EXPECT_EQ(Settings::hostValue(key).toString(), QLatin1String("false"));
    Settings::setHostValues({});
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(u'\n').toStdString();
}
