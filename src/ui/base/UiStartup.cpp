// SPDX-License-Identifier: Apache-2.0
#include "ui/base/UiStartup.h"

#include "ui/controls/SdkControls.h"

#include <mutex>

namespace kelvo {

void startUi()
{
    static std::once_flag started;
    // call_once runs the registration once per process, even when several threads race here.
    std::call_once(started, registerSdkControls);
}

} // namespace kelvo
