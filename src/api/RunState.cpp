// SPDX-License-Identifier: Apache-2.0
#include "api/RunState.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"

namespace kelvo {

void RunState::end()
{
    AuthInterceptor::sharedInstance().endRun();
    AppConfig::sharedInstance().setConfig(std::nullopt);
    AppConfig::sharedInstance().setServerPath(QString());
}

} // namespace kelvo
