// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#define KELVO_DEMO_SERVER_EXPORT __attribute__((visibility("default")))

namespace kelvo::demo {

// The development server running inside the demo's process, on a free loopback port and on a
// thread of its own, so that its judgement of a clip never stalls the screens.
//
// It lives in a shared library of its own whose only exported symbol is startEmbeddedServer():
// the server carries its own copy of the SDK's lower layers, and keeping every one of their
// symbols local stops its singletons and the SDK's from ever meeting.
class EmbeddedServer {
public:
    virtual ~EmbeddedServer() = default;
    // "http://127.0.0.1:<port>": the address to hand to the SDK.
    virtual QString baseUrl() const = 0;
    // Applies a scenario (as kelvo-devserver --scenario takes it) from now on, on the server's
    // own thread; false, and `*error` set, when it is not one.
    virtual bool applyScenario(const QString &scenario, QString *error) = 0;
};

// Starts the server serving recording mode `mode` ("full", "compact", "video"; empty: the
// server's default) with the scripted `scenarios` (as kelvo-devserver --scenario takes them).
// Nothing, and `*error` set, when an argument is wrong or the server cannot listen.
KELVO_DEMO_SERVER_EXPORT std::unique_ptr<EmbeddedServer>
startEmbeddedServer(const QString &mode, const QStringList &scenarios, QString *error);

} // namespace kelvo::demo
