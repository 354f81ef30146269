// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "api/Error.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace kelvo {

// The close codes the SDK uses (RFC 6455, section 7.4.1).
enum class CloseCode : quint16 {
    normal = 1000,
    goingAway = 1001,
    protocolError = 1002,
};

// What the connection reports, one event at a time on the main queue.
namespace websocket {

struct Connected {
    QMap<QString, QString> headers; // the handshake response's header fields
};
struct Disconnected { // closed by the peer
    QString reason;
    quint16 code = 0;
};
struct Text {
    QString string;
};
struct Binary {
    QByteArray data;
};
struct Pong {
    std::optional<QByteArray> payload; // absent when the pong carried nothing
};
struct Ping {
    std::optional<QByteArray> payload;
};
struct ErrorEvent {
    std::optional<Error> error;
};
struct ViabilityChanged {
    bool isViable = true;
};
struct ReconnectSuggested {
    bool shouldReconnect = false;
};
struct Cancelled {};

} // namespace websocket

using WebSocketEvent = std::variant<websocket::Connected, websocket::Disconnected, websocket::Text, websocket::Binary,
                                    websocket::Pong, websocket::Ping, websocket::ErrorEvent,
                                    websocket::ViabilityChanged, websocket::ReconnectSuggested, websocket::Cancelled>;

} // namespace kelvo
