// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/AuthenticatorRouter.h>

namespace kelvo {

// Why present() did not show a run's first screen.
enum class PresentRefusal { none, noScreen, alreadyRunning };

// present(), telling why it refused. On a refusal `screen` is deleted and nothing of the run
// that is showing changes: its delegate, its server address, its tokens.
PresentRefusal presentRun(ViewController *screen, QWidget *host);

} // namespace kelvo
