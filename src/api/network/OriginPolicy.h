// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"

#include <QString>
#include <QUrl>

namespace kelvo {

// Where the SDK may send anything: the rules every request, redirect, upload and frame stream
// address passes before a byte of it leaves.
//
// - Cleartext (http, ws) goes only to this machine (127.0.0.0/8, ::1, "localhost"), unless the
//   host sets "KelvoAllowCleartext" to true for development. With pinned keys set
//   ("KelvoPinnedPublicKeys") that setting is ignored: cleartext away from loopback is refused
//   outright. Any scheme but http, https, ws and wss is refused.
// - The liveness link the server hands out (a WebSocket address, or an upload address) must have
//   the origin of the server address the host gave: the same scheme family (ws pairs with http,
//   wss with https), host and port. "KelvoAllowedLinkOrigins" lists further origins the host
//   trusts ("https://media.example.com", "wss://media.example.com:8443"; a list, or one text
//   separated by commas or white space).
// - A redirect is followed only within the origin of the request (same scheme, host and port).
//
// Each check answers with the empty text when the address may be used, else with why not, in
// words that name the setting involved (for the console, never for the person).
class OriginPolicy {
public:
    static constexpr const char *allowCleartextKey = "KelvoAllowCleartext";
    static constexpr const char *allowedLinkOriginsKey = "KelvoAllowedLinkOrigins";

    // Whether the address names this machine.
    static bool isLoopback(const QUrl &address);
    // "https://host:port" with ws and wss folded into http and https, the host in lower case and
    // the port spelled out; empty for an address without scheme or host.
    static QString origin(const QUrl &address);

    // May a request or a stream go to this address at all (scheme and cleartext rules)?
    static QString refusal(const QUrl &address);
    // May the liveness link be used, given the server address of the run?
    static QString linkRefusal(const QUrl &link, const QUrl &server);
    // May a request to `from` follow a redirect to `to`?
    static QString redirectRefusal(const QUrl &from, const QUrl &to);

    // What a refused address ends in (HttpError::Kind::Refused): the person reads the usual
    // network text and the host gets Error::Code::AddressRefused; why is on the console only.
    static HttpError refusedError();
};

} // namespace kelvo
