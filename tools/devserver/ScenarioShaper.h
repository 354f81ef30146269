// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "HttpMessage.h"

#include <QString>

#include <optional>

namespace kelvo::devserver {

struct ServerSettings;

// Every scripted outcome that changes an HTTP answer, in one place: replies that stand in for
// the real one (scripted replies, HTTP 500), bodies reshaped after it (not JSON, wrong types) and
// delays. Reads the settings' scenarios at each call, so a test may change them at any time.
class ScenarioShaper {
public:
    explicit ScenarioShaper(ServerSettings &settings) : m_settings(settings) {}

    // The endpoint a path belongs to: the path itself, or "/stream" and "/upload" for the
    // per-session addresses handed out by the liveness link.
    static QString endpointOf(const QString &path);

    struct StandIn {
        HttpResponse response;
        bool dropConnection = false; // cut the connection mid-reply instead
    };
    // The answer that replaces the real one for this path, if a scenario says so; a scripted
    // reply is used up by it.
    std::optional<StandIn> standIn(const QString &path);
    // The real answer as the scenarios reshape it.
    HttpResponse shape(const QString &path, HttpResponse response) const;
    // How long the answer to this path is held back, in milliseconds ("/stream": each pong).
    int delayFor(const QString &path) const;

private:
    ServerSettings &m_settings;
};

} // namespace kelvo::devserver
