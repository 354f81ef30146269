// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/network/ClientCredentials.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo::devserver {

// A reply the server gives in place of the real one: for `path`, the next `remaining` requests
// (-1: all of them) are answered with `status` and `body`, or their connection is cut.
struct ScriptedReply {
    QString path;
    int remaining = 1;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool dropConnection = false;
};

// Outcomes a real server produces, switchable at any time. Paths are endpoint paths such as
// "/livenessCheck"; "*" stands for every endpoint.
struct Scenarios {
    // Registration answers 503 with {"status": 503, "message": outOfServiceMessage}.
    bool outOfService = false;
    QString outOfServiceMessage = QStringLiteral("The identity service is temporarily out of service.");
    // Every access token is accepted for this many authorised calls, then answered with 401
    // (-1: no limit).
    int tokenExpiresAfterCalls = -1;
    // The token request is answered with 401 whatever it carries.
    bool refuseRefresh = false;
    // The next this-many liveness checks fail whatever the clip shows.
    int livenessFailures = 0;
    // Replies held back this many milliseconds, by path ("*": every path; "/stream": the pongs
    // of the frame stream).
    QMap<QString, int> delaysMs;
    // The frame stream is cut (no close frame) after this many images (-1: never).
    int dropStreamAfterFrames = -1;
    // Paths whose reply body is not JSON at all.
    QStringList notJsonPaths;
    // Paths whose reply keeps its keys but gives every value the wrong JSON type.
    QStringList wrongTypePaths;
    // Paths answered with HTTP 500.
    QStringList http500Paths;
    // Generic scripted replies, consumed in order.
    QList<ScriptedReply> scripted;
};

// Everything the server can be told: the Config it serves, the client credentials it accepts on
// the token request, token lifetimes and the scenarios.
struct ServerSettings {
    // The served Config record, exactly as it goes on the wire.
    QJsonObject config = defaultConfig();
    // The Basic credentials of the token request: by default the SDK's own setting.
    QString clientId = ClientCredentials::identifier();
    QString clientSecret = ClientCredentials::password();
    // "expires_in" of issued tokens, and the age after which an access token is refused.
    int tokenLifetimeSeconds = 3600;
    // The "User-Agent" the frame stream accepts at its handshake (empty: any non-empty value).
    QString streamUserAgent = QStringLiteral("okhttp");
    // The verdict's face count (see FaceTally) searches with the capture guidance's own face search;
    // this names another Haar cascade for it (empty: the guidance's). "confirmCascadePath", once a
    // second cascade that confirmed each face, is read and no longer used.
    QString cascadePath;
    QString confirmCascadePath;
    // Each log (requests, streams, uploads) keeps at most this many records, the newest
    // (0: all of them).
    int maxLogEntries = 0;
    // The request log keeps at most this many bytes of each request's body (0: all of them).
    int maxLoggedBodyBytes = 0;
    // At most this many registered sessions are kept; the oldest goes first (0: no limit).
    int maxSessions = 0;
    // The host names a request's Host header may carry (without the port); anything else is
    // answered 421 before it is routed, so a page that rebinds its own DNS name to this machine
    // cannot talk to the server. Empty: any (a server inside a test).
    QStringList allowedHosts;
    Scenarios scenarios;

    static QJsonObject defaultConfig();

    // Reads a configuration file: either a bare Config object, or an object with "config" and
    // any of "clientId", "clientSecret", "tokenLifetimeSeconds", "streamUserAgent", "cascadePath",
    // "confirmCascadePath".
    bool loadFile(const QString &fileName, QString *error);
    bool loadJson(const QJsonObject &object, QString *error);

    // Applies one command-line scenario such as "liveness-fails=2" or "http-500=/identify".
    bool applyScenario(const QString &text, QString *error);
    static QString scenarioHelp();
};

} // namespace kelvo::devserver
