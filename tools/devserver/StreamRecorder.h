// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "HttpMessage.h"
#include "RequestLog.h"

#include <QList>
#include <QObject>

namespace kelvo::devserver {

class HttpConnection;
struct ServerSettings;

// The frame stream's end of the server (docs/protocol.md
// §9 "The frame stream (`full` and `compact`)"): checks the WebSocket handshake, answers it, echoes
// each ping in its pong, and records what the client sends (each image paired with the ping before
// it, the list read from the text) into a log of streams numbered from the first one ever opened,
// so a session can keep the number of its last stream across trimming and clearing.
class StreamRecorder : public QObject {
    Q_OBJECT
public:
    explicit StreamRecorder(const ServerSettings &settings, QObject *parent = nullptr);

    // Takes the connection over and starts recording under `number`; false, with the answer to give
    // in `refusal`, when the handshake is not one to accept. `number` is -1 when the client left
    // before the handshake could be answered.
    bool open(HttpConnection *connection, const HttpRequest &request, const QString &sessionId, const QString &mode,
              int pongDelayMs, HttpResponse *refusal, int *number);

    const QList<StreamRecord> &streams() const { return m_streams; }
    // The stream with this number; nothing once it left the log.
    StreamRecord *at(int number);
    void clear();

signals:
    void streamFinished(const kelvo::devserver::StreamRecord &record);

private:
    int append(StreamRecord record);

    const ServerSettings &m_settings;
    QList<StreamRecord> m_streams;
    int m_cleared = 0; // streams numbered below this have left m_streams
};

} // namespace kelvo::devserver
