// SPDX-License-Identifier: Apache-2.0
#pragma once

// The error types are part of what a host sees (its delegate is handed an Error), so they are
// declared with the public headers.
#include <kelvo/Error.h>
