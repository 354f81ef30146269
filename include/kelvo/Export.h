// SPDX-License-Identifier: Apache-2.0
#pragma once

// Marks what libkelvo exports to its host; everything else in the library is hidden.
#if defined(KELVO_STATIC)
#define KELVO_EXPORT
#else
#define KELVO_EXPORT __attribute__((visibility("default")))
#endif
