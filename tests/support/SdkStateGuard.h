// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "TestSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "api/network/NetworkReachabilityManager.h"

namespace kelvo::test {

// The SDK's process-wide state as a fresh process has it, for as long as the guard lives, and
// again once it has gone: no server address, configuration or tokens, the real network answer,
// and the persistent settings (language, theme, credentials) in a file of their own.
//
// Links with the api layer; header-only so that test programs below it need not.
class SdkStateGuard {
public:
    SdkStateGuard() { reset(); }
    ~SdkStateGuard() { reset(); }

    SdkStateGuard(const SdkStateGuard &) = delete;
    SdkStateGuard &operator=(const SdkStateGuard &) = delete;

    // The sandboxed settings file.
    QString settingsPath() const { return m_settings.path(); }

    // Back to a fresh process's state now, for a test that runs several cases in one fixture (the
    // settings file stays the same).
    static void reset()
    {
        AppConfig::sharedInstance().setServerPath(QString());
        AppConfig::sharedInstance().setConfig(std::nullopt);
        AuthInterceptor::sharedInstance().setOauthInformation(std::nullopt);
        NetworkReachabilityManager::simulateReachable(std::nullopt);
    }

private:
    SettingsSandbox m_settings;
};

} // namespace kelvo::test
