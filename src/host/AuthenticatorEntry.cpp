// SPDX-License-Identifier: Apache-2.0
// The delegate entry with Options: the flow's registration screen, carrying the host's settings.
#include <kelvo/AuthenticatorRouter.h>

#include "flow/register/AuthenticatorVC.h"
#include "host/HostValues.h"

namespace kelvo {

ViewController *AuthenticatorRouter::createModule(const Options &options,
                                                  const std::shared_ptr<AuthenticatorDelegate> &delegate)
{
    ViewController *screen = createModule(options.serverUrl(), options.userInfo(), delegate);
    if (auto *first = qobject_cast<AuthenticatorVC *>(screen))
        first->hostValues = hostValues(options);
    return screen;
}

} // namespace kelvo
