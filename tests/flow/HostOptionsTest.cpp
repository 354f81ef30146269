// SPDX-License-Identifier: Apache-2.0
// What a host sets in Options through the delegate entry: it is the run's while its screens
// show, and a server address the trust rules refuse ends the run with the usual network text.
#include "ConsoleCapture.h"
#include "FlowTestSupport.h"

#include "api/network/NetworkReachabilityManager.h"
#include "api/network/OriginPolicy.h"
#include "core/Settings.h"
#include "i18n/LocalizeStrings.h"
#include "i18n/Localized.h"

#include <kelvo/AuthenticatorRouter.h>

namespace kelvo::test {
namespace {

class HostOptions : public FlowTest {};

TEST_F(HostOptions, TheRunShowsTheHostsLanguageAndTextsAndLetsGoOfThemAfterwards)
{
    Options options(server().baseUrl(), validUser());
    options.setLanguage(Options::Language::en);
    options.setText(QStringLiteral("TAKING_PHOTO"), QStringLiteral("Your signature, please"));
    ViewController *screen = AuthenticatorRouter::createModule(options, delegate);
    // Nothing of the options is the SDK's before the screen is shown.
    EXPECT_FALSE(Settings::hostValue(QString::fromLatin1(textOverridesKey)).isValid());
    ASSERT_TRUE(present(screen, host.get()));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
    EXPECT_EQ(textOf(QStringLiteral("titleLbl")), QStringLiteral("Your signature, please"));
    // A key the host did not set keeps the SDK's English text.
    EXPECT_EQ(textOf(QStringLiteral("subtitleLbl")), LocalizeStrings::Signature::subtitle());
    EXPECT_EQ(LocalizeStrings::CommonStrings::cancel(), QStringLiteral("Cancel"));

    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    waitForExit();
    expectOneExit(QStringLiteral("cancel"));
    EXPECT_TRUE(waitUntil([] { return Settings::hostValue(QString::fromLatin1(textOverridesKey)).isNull(); }));

    // The next run, without them, has the SDK's own texts in its own language.
    delegate->calls.clear();
    start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s));
    EXPECT_EQ(textOf(QStringLiteral("titleLbl")), LocalizeStrings::Signature::title());
    EXPECT_NE(textOf(QStringLiteral("titleLbl")), QStringLiteral("Your signature, please"));
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    waitForExit();
}

// Cleartext away from this machine: nothing is sent, the person reads the network text (no
// setting named there), the host gets a code of its own, and the console names the setting.
TEST_F(HostOptions, ARefusedServerAddressShowsTheNetworkTextAndHasItsOwnCode)
{
    NetworkReachabilityManager::simulateReachable(true);
    ConsoleCapture console;
    Options options(QStringLiteral("http://192.0.2.1:9"), validUser());
    options.setLanguage(Options::Language::en);
    ASSERT_TRUE(present(AuthenticatorRouter::createModule(options, delegate), host.get()));
    ASSERT_TRUE(waitForWidget(QStringLiteral("returnBtn"), 15s)) << "no alert";
    const QString shown = textOf(QStringLiteral("msgLbl"));
    EXPECT_EQ(shown, LocalizeStrings::CommonStrings::networkConnectionError());
    EXPECT_FALSE(shown.contains(QLatin1String("Kelvo")));
    EXPECT_TRUE(console.contains(QLatin1String(OriginPolicy::allowCleartextKey)));
    ASSERT_TRUE(click(QStringLiteral("returnBtn")));
    waitForExit();
    ASSERT_EQ(delegate->calls.size(), 1);
    EXPECT_EQ(delegate->calls.first().operation, QStringLiteral("fail"));
    EXPECT_EQ(codeName(delegate->calls.first().code), codeName(Error::Code::AddressRefused));
    EXPECT_EQ(delegate->calls.first().errorText, LocalizeStrings::CommonStrings::networkConnectionError());
    NetworkReachabilityManager::simulateReachable(std::nullopt);
}

} // namespace
} // namespace kelvo::test
