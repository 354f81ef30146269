// SPDX-License-Identifier: Apache-2.0
#include "TestSupport.h"

#include "ui/alert/DialogView.h"
#include "ui/controls/CustomButton.h"
#include "ui/controls/RecorderButton.h"
#include "ui/theme/Assest.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

// The countdown ends the recording: it must end when the time is up, not at the next whole
// second after it (which a coarse one-second timer does for fractional times, and for whole ones
// whenever a tick comes a little early).
TEST(RecorderButtonTiming, FinishesWhenTheTimeIsUp)
{
    for (const double seconds : {0.4, 1.5, 2.0}) {
        SCOPED_TRACE(seconds);
        RecorderButton button;
        button.countSeconds = seconds;
        QElapsedTimer clock;
        double lasted = -1;
        button.onStart = [&] { clock.start(); };
        button.onFinished = [&] { lasted = clock.nsecsElapsed() / 1e9; };
        button.start();
        ASSERT_TRUE(waitUntil([&] { return lasted >= 0; }, std::chrono::seconds(5)));
        EXPECT_GE(lasted, seconds - 0.001);
        EXPECT_LT(lasted, seconds + 0.25);
        EXPECT_FALSE(button.isCounting());
    }
}

TEST(DialogViewTaps, TheHandlerRunsOnceWhateverTheTaps)
{
    QWidget view;
    view.resize(390, 844);
    int runs = 0;
    DialogView::show(&view, Assest::livnessErrorIcon(), QStringLiteral("Failed"), QString(), QStringLiteral("Retry"),
                     [&] { ++runs; });
    auto *button = view.findChild<CustomButton *>(QStringLiteral("dialogBtn"));
    ASSERT_NE(button, nullptr);
    view.show();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    button->click();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace kelvo::test
