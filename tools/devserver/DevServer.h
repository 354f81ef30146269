// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FaceTally.h"
#include "HttpConnection.h"
#include "RequestLog.h"
#include "RouteTable.h"
#include "ScenarioShaper.h"
#include "ServerSettings.h"
#include "StreamRecorder.h"
#include "TokenStore.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>

#include <memory>
#include <optional>

class QTemporaryFile;

namespace kelvo::devserver {

// The development server: every endpoint of the verification protocol on one port, plain HTTP
// and the frame stream's WebSocket, single-threaded on the Qt event loop, answering as
// docs/protocol.md §14 "How kelvo-devserver answers" says. Tests create it in-process, listen on
// port 0, and read back everything the SDK sent.
class DevServer : public QObject {
    Q_OBJECT
public:
    using Tokens = kelvo::devserver::Tokens;

    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    // Serves HTTPS and WSS instead of HTTP and WS on the same port, from the next listen(): the
    // certificate file holds the server's certificate in PEM, then any chain up to its authority;
    // the key file its unencrypted PEM private key (RSA or EC). The pair is tried in a handshake
    // over loopback first; false with the reason when it cannot serve.
    bool useTls(const QString &certificateFile, const QString &keyFile, QString *error = nullptr);
    bool usesTls() const { return !m_tls.isNull(); }

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>" ("https://" with TLS), no trailing slash.
    QString baseUrl() const;

    // What the server serves and how it behaves; may be changed at any time.
    ServerSettings &settings() { return m_settings; }
    const ServerSettings &settings() const { return m_settings; }

    // Registers a user without a request (for tests that start after registration).
    Tokens registerUser(const QString &nationalCode = QStringLiteral("0000000000"));
    // The link GET /link/liveness hands out to this session under the current recording mode.
    QString livenessLink(const QString &sessionId) const;
    bool livenessPassed(const QString &sessionId) const;
    // Every access token issued so far stops working (the refresh tokens stay valid).
    void expireAccessTokens();

    // What was received, oldest first.
    const QList<RequestRecord> &requests() const { return m_requests; }
    QList<RequestRecord> requestsTo(const QString &path) const;
    const QList<StreamRecord> &streams() const { return m_recorder.streams(); }
    const QList<UploadRecord> &uploads() const { return m_uploads; }
    // Forgets the logs, and with them the clips the sessions have sent so far.
    void clearLogs();

signals:
    void requestHandled(const kelvo::devserver::RequestRecord &record);
    void streamFinished(const kelvo::devserver::StreamRecord &record);
    void uploadReceived(const kelvo::devserver::UploadRecord &record);

private:
    struct Session {
        QString id;
        QString nationalCode;
        QString serial;
        bool livenessPassed = false;
        // The last clip received: a stream (its number, see streamAt) or an uploaded file.
        int lastStream = -1;
        std::shared_ptr<QTemporaryFile> lastUpload;
    };

    void accept();
    void handle(HttpConnection *connection, const HttpRequest &request);
    void finish(HttpConnection *connection, RequestRecord record, HttpResponse response);
    void addRoutes();
    std::optional<HttpResponse> checkBearer(const HttpRequest &request, bool countCall, QString *sessionId);
    bool hostAllowed(const HttpRequest &request) const;

    HttpResponse registration(const HttpRequest &request);
    HttpResponse refresh(const HttpRequest &request);
    HttpResponse link(const Session &session, const HttpRequest &request);
    HttpResponse signature(const HttpRequest &request);
    HttpResponse upload(const HttpRequest &request, Session &session);
    HttpResponse livenessCheck(Session &session);
    HttpResponse identify(const Session &session);
    HttpResponse openStream(RouteCall &call, Session &session);

    QString recordingMode() const;
    void logRequest(const RequestRecord &record);
    template <typename Record>
    void trim(QList<Record> &log);

    ServerSettings m_settings;
    QSslConfiguration m_tls; // null: plain HTTP
    std::unique_ptr<QTcpServer> m_server = std::make_unique<QTcpServer>();
    QHash<QString, Session> m_sessions;
    QStringList m_sessionOrder; // oldest first, for ServerSettings::maxSessions
    TokenStore m_tokens{m_settings};
    ScenarioShaper m_scenarios{m_settings};
    StreamRecorder m_recorder{m_settings};
    RouteTable m_routes;
    FaceTally m_faces;
    QList<RequestRecord> m_requests;
    QList<UploadRecord> m_uploads;
};

} // namespace kelvo::devserver
