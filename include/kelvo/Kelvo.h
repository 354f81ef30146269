// SPDX-License-Identifier: Apache-2.0
#pragma once

// The headers a host application includes to embed the SDK:
//
//     auto screen = kelvo::AuthenticatorRouter::createModule(url, kelvo::UserInfo{code, serial}, delegate);
//     kelvo::present(screen, hostWindow);
//
// and the delegate (kelvo::AuthenticatorDelegate) learns how the run ended.
#include <kelvo/AuthenticatorDelegate.h>
#include <kelvo/AuthenticatorRouter.h>
#include <kelvo/Error.h>
#include <kelvo/UserInfo.h>
#include <kelvo/Version.h>
