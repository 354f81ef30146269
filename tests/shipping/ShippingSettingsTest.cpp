// SPDX-License-Identifier: Apache-2.0
// The trust settings in a build without the development facilities: the settings file cannot
// set them, the host's code can.
#include "ConsoleCapture.h"
#include "TestSupport.h"

#include "api/network/ClientCredentials.h"
#include "api/network/OriginPolicy.h"
#include "api/network/TlsPolicy.h"
#include "capture/camera/CaptureDevice.h"
#include "capture/face/FaceDetector.h"
#include "core/Settings.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace kelvo;

namespace {

struct TrustRow {
    const char *key;
    QString value;
    // Whether the SDK acts on `value` (set for the key), read through the code that uses it.
    std::function<bool()> honoured;
};

// A pin in the right form (the base64 of 32 bytes).
const QString aPin = QString::fromLatin1(QByteArray(32, 'p').toBase64());

const TrustRow trustRows[] = {
    {"KelvoTrustedCertificates", QStringLiteral("/nonexistent/authority.pem"),
     [] { return !TlsPolicy::current().problem().isEmpty(); }},
    {"KelvoPinnedPublicKeys", aPin, [] { return !TlsPolicy::current().pins().isEmpty(); }},
    {"KelvoAllowedLinkOrigins", QStringLiteral("https://media.example.com"),
     [] {
         return OriginPolicy::linkRefusal(QUrl(QStringLiteral("wss://media.example.com/live")),
                                          QUrl(QStringLiteral("https://verify.example.com")))
             .isEmpty();
     }},
    {"KelvoAllowCleartext", QStringLiteral("true"),
     [] { return OriginPolicy::refusal(QUrl(QStringLiteral("http://verify.example.com/users"))).isEmpty(); }},
    {"KelvoOAuthClientIdentifier", QStringLiteral("planted-id"),
     [] { return ClientCredentials::identifier() == QLatin1String("planted-id"); }},
    {"KelvoOAuthClientPassword", QStringLiteral("planted-password"),
     [] { return ClientCredentials::password() == QLatin1String("planted-password"); }},
    {"faceDetectorCascadePath", QStringLiteral("/tmp/planted-cascade.xml"),
     [] { return FaceDetector::cascadePath() == QLatin1String("/tmp/planted-cascade.xml"); }},
    {"KelvoCamera", QStringLiteral("planted-camera"),
     [] { return CaptureDevice::cameraChoice() == QLatin1String("planted-camera"); }},
    {"KelvoDocumentCamera", QStringLiteral("planted-document-camera"),
     [] { return CaptureDevice::cameraChoice(CameraRole::document) == QLatin1String("planted-document-camera"); }},
};

class ShippingSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(CaptureDevice::cameraChoiceVariable);
        Settings::setHostValues({});
    }
    void TearDown() override { Settings::setHostValues({}); }

    test::SettingsSandbox sandbox;
};

TEST_F(ShippingSettings, IsABuildWhereOnlyCodeDecidesTrust)
{
    ASSERT_FALSE(Settings::fileMayDecideTrust());
    QStringList keys;
    for (const TrustRow &row : trustRows)
        keys.append(QString::fromLatin1(row.key));
    EXPECT_EQ(Settings::trustKeys(), keys);
}

// Each key planted in the settings file changes nothing, and the console names it once; the same
// value set by the host in code takes effect.
TEST_F(ShippingSettings, PlantedTrustKeysAreIgnoredAndNamedOnce)
{
    for (const TrustRow &row : trustRows) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromLatin1(row.key);
        test::SettingsSandbox file;
        Settings::setValue(key, row.value);
        Settings::sync();

        test::ConsoleCapture console;
        EXPECT_FALSE(row.honoured());
        EXPECT_FALSE(row.honoured()); // read again: no second line
        EXPECT_FALSE(Settings::contains(key));
        const QStringList named = console.lines().filter(key + QLatin1String(" in "));
        ASSERT_EQ(named.size(), 1) << console.lines().join(u'\n').toStdString();
        EXPECT_TRUE(named.first().contains(QLatin1String("ignored")));
        EXPECT_TRUE(named.first().contains(Settings::fileName()));
        EXPECT_FALSE(named.first().contains(row.value)) << "the console shows the planted value";

        Settings::setHostValues({{key, row.value}});
        EXPECT_TRUE(row.honoured());
        Settings::setHostValues({});
    }
}

// The camera's environment variable is no way around the host's code either: ignored, named once.
TEST_F(ShippingSettings, TheCameraFromTheEnvironmentIsIgnoredAndNamedOnce)
{
    test::ConsoleCapture console;
    qputenv(CaptureDevice::cameraChoiceVariable, "planted-loopback-camera");
    EXPECT_EQ(CaptureDevice::cameraChoice(), QLatin1String("auto"));
    EXPECT_EQ(CaptureDevice::cameraChoice(CameraRole::document), QLatin1String("auto"));
    Settings::setHostValues({{QString::fromLatin1(CaptureDevice::cameraChoiceKey), QStringLiteral("host-camera")}});
    EXPECT_EQ(CaptureDevice::cameraChoice(), QLatin1String("host-camera"));
    qunsetenv(CaptureDevice::cameraChoiceVariable);
    const QStringList named = console.lines().filter(QLatin1String("KELVO_CAMERA in the environment is ignored"));
    EXPECT_EQ(named.size(), 1) << console.lines().join(u'\n').toStdString();
    EXPECT_FALSE(console.lines().join(u'\n').contains(QLatin1String("planted-loopback-camera")));
}

// Keys that decide nothing about trust still come from the file, and a file without the trust
// keys gives no line.
TEST_F(ShippingSettings, OtherKeysStillComeFromTheFile)
{
    test::ConsoleCapture console;
    Settings::setValue(QStringLiteral("KelvoCaptureGuidance"), QStringLiteral("off"));
    EXPECT_EQ(Settings::value(QStringLiteral("KelvoCaptureGuidance")).toString(), QLatin1String("off"));
    for (const TrustRow &row : trustRows)
        row.honoured();
    EXPECT_TRUE(console.lines().filter(QLatin1String("ignored")).isEmpty())
        << console.lines().join(u'\n').toStdString();
}

} // namespace
