// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// The headers a host application includes to embed the SDK:
///
/// @code
/// auto screen = kelvo::AuthenticatorRouter::createModule(url, kelvo::UserInfo{code, serial}, delegate);
/// kelvo::present(screen, hostWindow);
/// @endcode
///
/// and the delegate (kelvo::AuthenticatorDelegate) learns how the run ended. A Qt program may
/// rather use kelvo::Verification, which reports the same outcome as signals.
#include <kelvo/AuthenticatorDelegate.h>
#include <kelvo/AuthenticatorRouter.h>
#include <kelvo/Camera.h>
#include <kelvo/Error.h>
#include <kelvo/Options.h>
#include <kelvo/Step.h>
#include <kelvo/UserInfo.h>
#include <kelvo/Verification.h>
#include <kelvo/Version.h>

/// The SDK's public names.
namespace kelvo {
}
