// SPDX-License-Identifier: Apache-2.0
#pragma once

// The registration router is the SDK's entry, so it is declared with the public headers.
#include <kelvo/AuthenticatorRouter.h>
