// SPDX-License-Identifier: Apache-2.0
#include "FlowTestSupport.h"

#include <kelvo/Verification.h>

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

namespace kelvo::test {
namespace {

// A host without widgets: a Qt Quick window. The SDK's screens come in a top-level window of
// their own, over the host's and modal to it, and the outcome comes as for a widget host.
class QuickHost : public FlowTest {};

QWidget *sdkWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("kelvoVerificationWindow") && window->isVisible())
            return window;
    }
    return nullptr;
}

TEST_F(QuickHost, TheScreensComeInAModalWindowOverTheHostsAndTheOutcomeAsSignals)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); // no GPU here
    QQuickWindow quick;
    quick.resize(390, 844);
    quick.show();
    Verification verification(Options(server().baseUrl(), validUser()));
    int cancelled = 0;
    QObject::connect(&verification, &Verification::cancelled, [&] { ++cancelled; });
    ASSERT_TRUE(verification.start(&quick));

    QWidget *window = sdkWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowHandle()->transientParent(), &quick);
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window->geometry(), quick.geometry());

    // The person reaches the signature screen and leaves with its close button.
    QWidget *close = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto buttons = window->findChildren<QWidget *>(QStringLiteral("confirmBtn"));
            for (QWidget *button : buttons) {
                if (button->isVisible())
                    close = window->findChildren<QWidget *>(QStringLiteral("closeBtn")).value(0);
            }
            return close != nullptr;
        },
        15s));
    spin(300ms); // the signature screen's slide
    for (QWidget *button : window->findChildren<QWidget *>(QStringLiteral("closeBtn"))) {
        if (button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return cancelled == 1; }, 10s));
    spin(100ms);
    EXPECT_EQ(sdkWindow(), nullptr);
    EXPECT_FALSE(verification.isRunning());
}

} // namespace
} // namespace kelvo::test
