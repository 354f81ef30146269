// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// KELVO_EXPORT, the mark of what libkelvo exports to its host.

/// Marks what libkelvo exports to its host; everything else in the library is hidden.
///
/// GCC and Clang (both define `__GNUC__`) use the ELF visibility attribute; the library is
/// compiled with hidden visibility otherwise. An MSVC build would export while the library is
/// compiled (KELVO_BUILDING defined) and import in a host. KELVO_STATIC: a static library,
/// nothing to mark.
#if defined(KELVO_STATIC)
#define KELVO_EXPORT
#elif defined(_MSC_VER)
#if defined(KELVO_BUILDING)
#define KELVO_EXPORT __declspec(dllexport)
#else
#define KELVO_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KELVO_EXPORT __attribute__((visibility("default")))
#else
#define KELVO_EXPORT
#endif
