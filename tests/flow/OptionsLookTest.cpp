// SPDX-License-Identifier: Apache-2.0
// The cameras and the look a host sets in kelvo::Options hold for its run, and go with it.
#include "FlowTestSupport.h"

#include "capture/camera/CaptureDevice.h"
#include "ui/theme/ThemeManager.h"

#include <kelvo/Verification.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>

namespace kelvo::test {
namespace {

class OptionsLook : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        qunsetenv(CaptureDevice::cameraChoiceVariable); // the host's choice, not the developer's
    }
};

TEST_F(OptionsLook, TheHostsCamerasThemeBrandAndFontHoldForItsRun)
{
    const QColor accent(0x8e, 0x24, 0xaa);
    const QColor faint(0xee, 0xee, 0xee); // no text reads on the dark theme's white-titled buttons
    Options options(server().baseUrl(), validUser());
    options.setCamera(QStringLiteral("face-camera-id"));
    options.setDocumentCamera(QStringLiteral("document-camera-id"));
    options.setTheme(Options::Theme::Dark);
    options.setAccentColor(accent);
    options.setButtonColor(faint);
    options.setFontFamily(QStringLiteral("DejaVu Serif"));
    server().settings().scenarios.delaysMs[QStringLiteral("/users")] = 60000;
    Verification verification(options);
    QSignalSpy cancelled(&verification, &Verification::cancelled);
    ASSERT_TRUE(verification.start(host.get()));
    ASSERT_TRUE(waitForWidget(QStringLiteral("cencelBtn")));

    EXPECT_EQ(CaptureDevice::cameraChoice(CameraRole::face), QStringLiteral("face-camera-id"));
    EXPECT_EQ(CaptureDevice::cameraChoice(CameraRole::document), QStringLiteral("document-camera-id"));
    ThemeManager &themes = ThemeManager::sharedInstance();
    const DarkTheme dark;
    EXPECT_EQ(themes.current()->name(), ThemeName::dark);
    EXPECT_EQ(themes.current()->alertButtonBgColor(), accent);
    EXPECT_EQ(themes.current()->secondaryBackgroundColor(), dark.secondaryBackgroundColor());
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif"))) {
        EXPECT_EQ(QFontInfo(themes.currenFont()->normal()).family(), QStringLiteral("DejaVu Serif"));
    }

    ASSERT_TRUE(click(QStringLiteral("cencelBtn")));
    ASSERT_TRUE(waitUntil([&] { return cancelled.count() == 1; }));
    // The run is over: its cameras are no one's choice any more.
    EXPECT_EQ(CaptureDevice::cameraChoice(CameraRole::face), QStringLiteral("auto"));
    EXPECT_EQ(CaptureDevice::cameraChoice(CameraRole::document), QStringLiteral("auto"));
}

} // namespace
} // namespace kelvo::test
