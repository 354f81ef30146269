// SPDX-License-Identifier: Apache-2.0
#include "DevServer.h"

#include "ClipReader.h"
#include "LivenessJudge.h"
#include "MultipartParser.h"

#include "api/ValidationManager.h"
#include "api/network/Endpoints.h"
#include "i18n/NumberConversion.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

// Category of the one-line request logs, which can be filtered under the name kelvo.devserver.
Q_LOGGING_CATEGORY(devserverLog, "kelvo.devserver")

namespace kelvo::devserver {

namespace {

// The paths the SDK's services call, from the table they use.
const QString usersPath = Endpoints(Endpoints::registerUser).string();
const QString tokenPath = Endpoints(Endpoints::refreshToken).string();
const QString linkPath = Endpoints(Endpoints::uploadLiveness).string();
const QString signaturePath = Endpoints(Endpoints::uploadSignature).string();
const QString livenessPath = Endpoints(Endpoints::livenessCheck).string();
const QString identifyPath = Endpoints(Endpoints::identify).string();
// The stream and upload routes are prefixes ending in '/', so the session id follows them, as
// livenessLink() builds it.
const QString streamPrefix = Endpoints(Endpoints::stream).string() + QLatin1Char('/');
const QString uploadPrefix = Endpoints(Endpoints::upload).string() + QLatin1Char('/');

// Eight bytes from the system generator become a 16-character hex id, which serves as the session
// key and inside links.
QString randomSessionId()
{
    QByteArray data(8, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toHex());
}

// A time stamp the way the user record carries it: broken down, months from 0, weekdays from
// Sunday = 0, years since 1900, plus the milliseconds since the epoch.
QJsonObject brokenDownTime(const QDateTime &utc)
{
    // Qt numbers weekdays Monday 1 to Sunday 7, so % 7 turns Sunday into 0 and leaves the others;
    // months run 1 to 12 and lose one; 250 ms become 250000000 nanos. The offset is 0 because the
    // time is UTC.
    const QDate date = utc.date();
    const QTime time = utc.time();
    return {{"date", date.day()},        {"day", date.dayOfWeek() % 7},     {"hours", time.hour()},
            {"minutes", time.minute()},  {"month", date.month() - 1},       {"nanos", time.msec() * 1000000},
            {"seconds", time.second()},  {"time", utc.toMSecsSinceEpoch()}, {"timezoneOffset", 0},
            {"year", date.year() - 1900}};
}

// Short form of HttpResponse::message() for replies that carry a status, a message and the route's
// path.
HttpResponse reply(int status, const QString &message, const QString &path)
{
    return HttpResponse::message(status, message, path);
}

} // namespace

// The route table gets two callbacks: checkBearer(), and a test of whether a session id is still
// in m_sessions.
DevServer::DevServer(QObject *parent)
    : QObject(parent), m_routes([this](const HttpRequest &request, bool countCall,
                                       QString *sessionId) { return checkBearer(request, countCall, sessionId); },
                                [this](const QString &sessionId) { return m_sessions.contains(sessionId); })
{
    // Streams the recorder finishes are passed on as this server's own streamFinished signal.
    connect(&m_recorder, &StreamRecorder::streamFinished, this, &DevServer::streamFinished);
    addRoutes();
}

DevServer::~DevServer() = default;

void DevServer::addRoutes()
{
    // operator[] gives the handlers a reference they can change, but for an id not present it
    // would insert a default Session.
    const auto session = [this](const RouteCall &call) -> Session & { return m_sessions[call.sessionId]; };
    // Method, path, bearer required, bearer check counts a call, handler.
    m_routes.add({"POST", usersPath, false, false, [this](RouteCall &call) { return registration(call.request); }});
    m_routes.add({"POST", tokenPath, false, false, [this](RouteCall &call) { return refresh(call.request); }});
    // Handlers that read or change per-session state reach the caller's Session through
    // call.sessionId.
    m_routes.add(
        {"GET", linkPath, true, true, [=, this](RouteCall &call) { return link(session(call), call.request); }});
    m_routes.add({"POST", signaturePath, true, true, [this](RouteCall &call) { return signature(call.request); }});
    m_routes.add(
        {"GET", livenessPath, true, true, [=, this](RouteCall &call) { return livenessCheck(session(call)); }});
    m_routes.add({"GET", identifyPath, true, true, [=, this](RouteCall &call) { return identify(session(call)); }});
    // The stream route is the only bearer-protected route whose check passes false for counting
    // the call.
    m_routes.add(
        {"GET", streamPrefix, true, false, [=, this](RouteCall &call) { return openStream(call, session(call)); }});
    m_routes.add(
        {"POST", uploadPrefix, true, true, [=, this](RouteCall &call) { return upload(call.request, session(call)); }});
}

// Loads a PEM chain and key, proves in a local handshake that they work together, and only then
// keeps them for the next listen(); error, when given, receives the reason.
bool DevServer::useTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile certificateIn(certificateFile);
    if (!certificateIn.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("cannot read the TLS certificate %1: %2").arg(certificateFile, certificateIn.errorString()));
    QList<QSslCertificate> chain = QSslCertificate::fromData(certificateIn.readAll(), QSsl::Pem);
    // Blocks that fromData() cannot read come back as null certificates; they are dropped, and an
    // empty chain is refused.
    chain.removeIf([](const QSslCertificate &certificate) { return certificate.isNull(); });
    if (chain.isEmpty())
        return fail(QStringLiteral("no PEM certificate in %1").arg(certificateFile));

    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the TLS key %1: %2").arg(keyFile, keyIn.errorString()));
    const QByteArray keyPem = keyIn.readAll();
    QSslKey key;
    // The file does not say the key type, so RSA, EC and DSA are tried in turn and the first that
    // parses is kept; no passphrase is given, so an encrypted key parses as none.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        if (key = QSslKey(keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey); !key.isNull())
            break;
    }
    if (key.isNull())
        return fail(QStringLiteral("no unencrypted PEM private key (RSA, EC or DSA) in %1").arg(keyFile));

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    // A key that does not belong to the certificate only shows in a handshake: try one now rather
    // than fail every client later.
    QSslServer probe;
    probe.setSslConfiguration(tls);
    // Port 0 lets the system pick a free loopback port for the trial.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return fail(QStringLiteral("cannot try the TLS certificate: %1").arg(probe.errorString()));
    QSslSocket client;
    // The trial client skips verification too, since only whether the key fits the certificate is
    // tested, not who signed it.
    QSslConfiguration trustAnything = client.sslConfiguration();
    trustAnything.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.setSslConfiguration(trustAnything);
    QEventLoop loop;
    QString failure;
    // The server's errorOccurred carries the failed socket, whose message names the server-side
    // cause.
    connect(&probe, &QSslServer::errorOccurred, &loop, [&](QSslSocket *socket) {
        if (failure.isEmpty()) // the first complaint is the telling one
            failure = socket->errorString();
        loop.quit();
    });
    // A connection becomes pending only once its handshake has completed, so this is the success
    // signal.
    connect(&probe, &QSslServer::pendingConnectionAvailable, &loop, &QEventLoop::quit);
    connect(&client, &QSslSocket::errorOccurred, &loop, [&] {
        if (failure.isEmpty())
            failure = client.errorString();
        loop.quit();
    });
    // The timer bounds the nested loop when neither side reports anything.
    QTimer::singleShot(10000, &loop, [&] {
        failure = QStringLiteral("no TLS handshake within 10 s");
        loop.quit();
    });
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), probe.serverPort());
    loop.exec();
    // Success needs both no reported failure and a waiting connection; without a failure text the
    // client's own error string is used.
    if (!failure.isEmpty() || !probe.hasPendingConnections())
        return fail(QStringLiteral("%1 and %2 cannot serve TLS: %3")
                        .arg(certificateFile, keyFile, failure.isEmpty() ? client.errorString() : failure));
    // m_tls is set only here, so a failed call leaves any earlier configuration in place.
    m_tls = tls;
    return true;
}

bool DevServer::listen(const QHostAddress &address, quint16 port)
{
    // Assigning m_server destroys any earlier server, so calling listen() again can change scheme
    // and port.
    if (usesTls()) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(m_tls);
        // A client whose handshake fails is only logged; it never becomes a pending connection.
        connect(server.get(), &QSslServer::errorOccurred, this, [](QSslSocket *socket) {
            qCInfo(devserverLog).noquote() << "TLS handshake failed:" << socket->errorString();
        });
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // A TLS connection is handed out once its handshake is over (pendingConnectionAvailable);
    // newConnection still serves a plain one.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &DevServer::accept);
    connect(m_server.get(), &QTcpServer::newConnection, this, &DevServer::accept);
    // With port 0 the system chooses the port, and port() reports it afterwards.
    return m_server->listen(address, port);
}

quint16 DevServer::port() const
{
    return m_server->serverPort();
}

QString DevServer::baseUrl() const
{
    QHostAddress host = m_server->serverAddress();
    if (host.isNull() || host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHost;
    const QString hostText =
        host.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + host.toString() + u']' : host.toString();
    // The scheme of the server listening now (useTls() takes effect at the next listen()).
    const bool secure = qobject_cast<const QSslServer *>(m_server.get()) != nullptr;
    return QStringLiteral("%1://%2:%3")
        .arg(secure ? QLatin1String("https") : QLatin1String("http"), hostText)
        .arg(port());
}

QString DevServer::recordingMode() const
{
    // Any other value, a missing one included, falls back to "video".
    const QString mode = m_settings.config.value("recordingMode").toString();
    return mode == QLatin1String("full") || mode == QLatin1String("compact") ? mode : QStringLiteral("video");
}

QString DevServer::livenessLink(const QString &sessionId) const
{
    // In video mode the client posts a finished clip to the upload route; in the other modes it
    // streams over a WebSocket.
    if (recordingMode() == QLatin1String("video"))
        return baseUrl() + uploadPrefix + sessionId;
    // http -> ws, https -> wss
    QString ws = baseUrl();
    // Only the first four characters change, so "https" keeps its trailing "s" and becomes "wss".
    ws.replace(0, 4, QStringLiteral("ws"));
    return ws + streamPrefix + sessionId;
}

bool DevServer::livenessPassed(const QString &sessionId) const
{
    // An unknown id yields a default-constructed Session.
    return m_sessions.value(sessionId).livenessPassed;
}

void DevServer::expireAccessTokens()
{
    m_tokens.expireAccessTokens();
}

// The path must match exactly; the query is logged apart and takes no part.
QList<RequestRecord> DevServer::requestsTo(const QString &path) const
{
    QList<RequestRecord> found;
    for (const RequestRecord &record : m_requests) {
        if (record.path == path)
            found.append(record);
    }
    return found;
}

// Sessions and their tokens remain; only their links to recorded streams and uploaded clips are
// cleared, so a later liveness check finds no clip until a new one arrives, while livenessPassed
// is left as it was.
void DevServer::clearLogs()
{
    m_requests.clear();
    m_uploads.clear();
    m_recorder.clear();
    for (Session &session : m_sessions) {
        session.lastStream = -1;
        session.lastUpload.reset();
    }
}

// Drops the oldest entries from the front: with a limit of 100 and 103 entries, the first 3 go. A
// limit of 0 or less keeps everything.
template <typename Record>
void DevServer::trim(QList<Record> &log)
{
    const int limit = m_settings.maxLogEntries;
    if (limit > 0 && log.size() > limit)
        log.remove(0, log.size() - limit);
}

// Only the logged copy of the body is cut to maxLoggedBodyBytes, before the log is trimmed.
void DevServer::logRequest(const RequestRecord &record)
{
    m_requests.append(record);
    if (const int limit = m_settings.maxLoggedBodyBytes; limit > 0 && m_requests.last().body.size() > limit)
        m_requests.last().body.truncate(limit);
    trim(m_requests);
}

// An empty allowedHosts admits any Host. Otherwise the port is stripped, so "LocalHost:8080" gives
// "localhost" and "[::1]:8080" gives "::1"; a bare IPv6 address has several colons and is kept
// whole. A trailing dot is dropped, and an empty Host is refused.
bool DevServer::hostAllowed(const HttpRequest &request) const
{
    if (m_settings.allowedHosts.isEmpty())
        return true;
    // "name:port", "[v6]:port" or a bare name; compared without the port, case-insensitively.
    QString host = QString::fromLatin1(request.header("Host").trimmed()).toLower();
    if (host.startsWith(u'[')) {
        host = host.mid(1, host.indexOf(u']') - 1);
    } else if (host.count(u':') == 1) {
        host = host.section(u':', 0, 0);
    }
    if (host.endsWith(u'.'))
        host.chop(1);
    return !host.isEmpty()
           && std::any_of(m_settings.allowedHosts.cbegin(), m_settings.allowedHosts.cend(),
                          [&host](const QString &allowed) { return allowed.compare(host, Qt::CaseInsensitive) == 0; });
}

// Opens a session under a fresh random id and returns the tokens issued for it.
DevServer::Tokens DevServer::registerUser(const QString &nationalCode)
{
    Session session;
    session.id = randomSessionId();
    session.nationalCode = nationalCode;
    m_sessions.insert(session.id, session);
    m_sessionOrder.append(session.id);
    // A server left running keeps a bounded number of sessions, and with them of clips.
    while (m_settings.maxSessions > 0 && m_sessionOrder.size() > m_settings.maxSessions) {
        // m_sessionOrder holds ids in creation order, so the oldest sessions go first, with their
        // tokens: with maxSessions 2, a third registration removes the first.
        const QString oldest = m_sessionOrder.takeFirst();
        m_sessions.remove(oldest);
        m_tokens.forget(oldest);
    }
    return m_tokens.issue(session.id);
}

// Maps the token store's verdict to no refusal or a 401. A missing bearer gets a bare Bearer
// challenge, and an unknown or expired token gets the invalid_token error of RFC 6750.
std::optional<HttpResponse> DevServer::checkBearer(const HttpRequest &request, bool countCall, QString *sessionId)
{
    switch (m_tokens.checkBearer(request, countCall, sessionId)) {
    case TokenStore::Check::Ok:
        return std::nullopt;
    case TokenStore::Check::Missing: {
        HttpResponse refusal = reply(401, QStringLiteral("Authentication is required."), request.path);
        refusal.extraHeaders.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return refusal;
    }
    case TokenStore::Check::Unknown:
    case TokenStore::Check::Expired:
        break;
    }
    HttpResponse refusal = reply(401, QStringLiteral("The access token is invalid or has expired."), request.path);
    refusal.extraHeaders.append(
        qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer error=\"invalid_token\"")));
    return refusal;
}

// Takes every pending connection, since one signal may stand for several. Each is wrapped in an
// HttpConnection whose callbacks pass a parsed request to handle() or log one that could not be
// parsed.
void DevServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        new HttpConnection(
            socket, [this](HttpConnection *connection, const HttpRequest &request) { handle(connection, request); },
            [this](HttpConnection *, const QByteArray &why, int status) {
                RequestRecord record;
                record.method = "?";
                // A malformed request has no method or path, so the parser's reason takes the
                // path's place in the log.
                record.path = QStringLiteral("(malformed: %1)").arg(QString::fromUtf8(why));
                record.status = status;
                qCInfo(devserverLog).noquote() << "? (malformed request)" << status << "0 ms";
                logRequest(record);
                emit requestHandled(record);
            },
            this);
    }
}

void DevServer::handle(HttpConnection *connection, const HttpRequest &request)
{
    RequestRecord record;
    record.method = request.method;
    record.path = request.path;
    record.query = request.query;
    record.headers = request.headers;
    record.body = request.body;

    if (!hostAllowed(request)) {
        finish(connection, record,
               reply(421, QStringLiteral("This server does not answer to that host name."), request.path));
        return;
    }
    if (const std::optional<ScenarioShaper::StandIn> standIn = m_scenarios.standIn(request.path)) {
        if (!standIn->dropConnection) {
            finish(connection, record, standIn->response);
            return;
        }
        // The connection may close during the delay; QPointer is null then, so the time logged
        // falls back to 0 and drop() is skipped.
        QPointer<HttpConnection> target(connection);
        QTimer::singleShot(m_scenarios.delayFor(request.path), this, [this, target, record] {
            RequestRecord dropped = record;
            dropped.milliseconds = target ? target->elapsedMs() : 0;
            qCInfo(devserverLog).noquote()
                << dropped.method << dropped.path << "dropped" << dropped.milliseconds << "ms";
            logRequest(dropped);
            emit requestHandled(dropped);
            if (target)
                target->drop();
        });
        return;
    }

    RouteCall call{request, connection, {}};
    const HttpResponse response = m_routes.dispatch(call);
    // An upgraded call has handed the connection to the stream recorder, so no HTTP response is
    // written and 101 is only logged.
    if (call.upgraded) {
        record.status = 101;
        qCInfo(devserverLog).noquote() << record.method << record.path << 101 << connection->elapsedMs() << "ms";
        logRequest(record);
        emit requestHandled(record);
        return;
    }
    // The scenario shaper gets the route's response before it is sent and returns the one to send.
    finish(connection, record, m_scenarios.shape(request.path, response));
}

void DevServer::finish(HttpConnection *connection, RequestRecord record, HttpResponse response)
{
    // A refused handshake ends the connection: a WebSocket client waits for nothing else.
    if (ScenarioShaper::endpointOf(record.path) == Endpoints(Endpoints::stream).string())
        response.closeConnection = true;
    // The delay is looked up by path and holds back the whole send, logging included.
    const int delay = m_scenarios.delayFor(record.path);
    QPointer<HttpConnection> target(connection);
    // The record is moved into the lambda and copied out inside it, since a lambda not declared
    // mutable cannot change what it captured.
    const auto send = [this, target, received = std::move(record), response] {
        RequestRecord record = received;
        record.status = response.status;
        record.responseBody = response.body;
        record.milliseconds = target ? target->elapsedMs() : 0;
        // The path only: never a query, a header or a body, which may carry tokens or identity data.
        qCInfo(devserverLog).noquote() << record.method << record.path << record.status << record.milliseconds << "ms";
        logRequest(record);
        // A connection that closed during the delay is still logged and reported, with 0 ms.
        if (target)
            target->respond(response);
        emit requestHandled(record);
    };
    if (delay > 0)
        QTimer::singleShot(delay, this, send);
    else
        send();
}

// Checks the body, normalizes both numbers with toEnglishNumber(), opens a session and answers
// with the configuration, fresh tokens and a user record inside a status, message, path and
// timestamp envelope.
HttpResponse DevServer::registration(const HttpRequest &request)
{
    // The out-of-service scenario refuses before the body is read.
    if (m_settings.scenarios.outOfService)
        return reply(503, m_settings.scenarios.outOfServiceMessage, usersPath);
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject())
        return reply(400, QStringLiteral("The request body is not a JSON object."), usersPath);
    const QJsonObject body = document.object();
    if (!body.value("nationalCode").isString() || !body.value("nationalCardSerialNumber").isString())
        return reply(400, QStringLiteral("\"nationalCode\" and \"nationalCardSerialNumber\" must be strings."),
                     usersPath);
    const QString nationalCode = toEnglishNumber(body.value("nationalCode").toString());
    const QString serial = toEnglishNumber(body.value("nationalCardSerialNumber").toString());
    if (ValidationManager::nationalCodeIsValid(nationalCode))
        return reply(400, QStringLiteral("The national code is not valid."), usersPath);
    if (ValidationManager::serialCodeIsValid(serial))
        return reply(400, QStringLiteral("The national card serial number is missing."), usersPath);

    // registerUser() takes only the national code, so the serial is stored on the new session
    // afterwards.
    const Tokens tokens = registerUser(nationalCode);
    m_sessions[tokens.sessionId].serial = serial;
    // One stamp serves as both createdAt and updatedAt of the new user.
    const QJsonObject stamp = brokenDownTime(QDateTime::currentDateTimeUtc());
    const QJsonObject payload{
        {"config", m_settings.config},
        {"oauthInformation", QJsonObject{{"access_token", tokens.accessToken},
                                         {"refresh_token", tokens.refreshToken},
                                         {"expires_in", m_settings.tokenLifetimeSeconds},
                                         {"scope", "read write"},
                                         {"token_type", "bearer"},
                                         {"additionalInformation", QJsonObject{}}}},
        {"user", QJsonObject{{"approved", true},
                             {"locked", false},
                             {"nationalCode", nationalCode},
                             {"nationalCardSerialNumber", serial},
                             {"createdAt", stamp},
                             {"updatedAt", stamp},
                             {"logs", QJsonArray{}},
                             {"results", QJsonArray{}},
                             {"roles", QJsonArray{QJsonObject{{"id", 1},
                                                              {"name", "ROLE_USER"},
                                                              {"privileges", QJsonArray{}},
                                                              {"users", QJsonArray{}}}}}}},
        {"_links", QJsonArray{QJsonObject{{"rel", "self"},
                                          {"href", baseUrl() + usersPath + u'/' + tokens.sessionId},
                                          {"templated", false}}}},
    };
    return HttpResponse::json(
        200, compactJson({{"status", 200}, {"message", payload}, {"path", usersPath}, {"timestamp", timestamp()}}));
}

// Serves the refresh_token grant: the client authenticates with Basic credentials, then the old
// refresh token is exchanged for a new pair. Each refusal is a 401 with invalid_grant.
HttpResponse DevServer::refresh(const HttpRequest &request)
{
    const auto refused = [](const QString &why) {
        HttpResponse response =
            HttpResponse::json(401,
                               compactJson({{"error", "invalid_grant"}, {"error_description", why}, {"status", 401}}));
        return response;
    };
    if (m_settings.scenarios.refuseRefresh)
        return refused(QStringLiteral("Token refresh is refused."));
    const QByteArray authorization = request.header("Authorization").trimmed();
    // Basic credentials are the base64 of "id:secret", so id "a" and secret "b" give "YTpi"; the
    // scheme name is compared without case, the encoded part exactly.
    const QByteArray expected = (m_settings.clientId + u':' + m_settings.clientSecret).toUtf8().toBase64();
    const qsizetype space = authorization.indexOf(' ');
    if (space < 0 || authorization.left(space).compare("basic", Qt::CaseInsensitive) != 0
        || authorization.mid(space + 1).trimmed() != expected)
        return refused(QStringLiteral("Bad client credentials."));
    // The body is form-encoded, and values are fully decoded before they are compared.
    const QUrlQuery form(QString::fromUtf8(request.body));
    if (form.queryItemValue("grant_type", QUrl::FullyDecoded) != QLatin1String("refresh_token"))
        return refused(QStringLiteral("Unsupported grant type."));
    // Rotation: the old refresh token and every access token of the session stop working.
    const std::optional<Tokens> tokens = m_tokens.refresh(form.queryItemValue("refresh_token", QUrl::FullyDecoded));
    if (!tokens)
        return refused(QStringLiteral("Unknown refresh token."));
    return HttpResponse::json(200, compactJson({{"access_token", tokens->accessToken},
                                                {"refresh_token", tokens->refreshToken},
                                                {"expires_in", m_settings.tokenLifetimeSeconds},
                                                {"scope", "read write"},
                                                {"token_type", "bearer"},
                                                {"additionalInformation", QJsonObject{}}}));
}

HttpResponse DevServer::link(const Session &session, const HttpRequest &request)
{
    QString address = livenessLink(session.id);
    // Reached under one of its allowed names (hostAllowed() has checked it), the server hands out
    // the link under that same name: the SDK takes a link of its server's own origin only.
    if (!m_settings.allowedHosts.isEmpty()) {
        QUrl url(address);
        // The Host header is parsed by QUrl inside a URL of the same scheme, which splits name and
        // port: Host "devbox:9000" gives host devbox and port 9000, while a Host with no port
        // leaves the link's own port.
        const QUrl named(url.scheme() + QStringLiteral("://") + QString::fromLatin1(request.header("Host").trimmed()));
        if (named.isValid() && !named.host().isEmpty()) {
            url.setHost(named.host());
            url.setPort(named.port(url.port()));
            address = url.toString();
        }
    }
    return HttpResponse::json(200, compactJson({{"status", 200},
                                                {"message", QJsonObject{{"link", address}}},
                                                {"path", linkPath},
                                                {"timestamp", timestamp()}}));
}

// A signature is accepted when the multipart body has a part named "file" whose bytes QImage can
// decode; the image is only checked, never kept.
HttpResponse DevServer::signature(const HttpRequest &request)
{
    QString error;
    const auto parts = parseMultipart(request.header("Content-Type"), request.body, &error);
    if (!parts)
        return reply(400, QStringLiteral("The upload is not valid multipart data: %1.").arg(error), signaturePath);
    const auto file =
        std::find_if(parts->cbegin(), parts->cend(), [](const MultipartPart &part) { return part.name == "file"; });
    if (file == parts->cend())
        return reply(400, QStringLiteral("The upload has no part named \"file\"."), signaturePath);
    if (QImage::fromData(file->body).isNull())
        return reply(400, QStringLiteral("The signature is not a readable image."), signaturePath);
    return reply(200, QStringLiteral("Signature received."), signaturePath);
}

// Stores an uploaded clip and decodes it fully. Each outcome, good or bad, is appended to
// m_uploads and emitted as uploadReceived; bad input gets 400 and a clip that cannot be written
// gets 500.
HttpResponse DevServer::upload(const HttpRequest &request, Session &session)
{
    UploadRecord record;
    record.sessionId = session.id;
    QString error;
    const auto parts = parseMultipart(request.header("Content-Type"), request.body, &error);
    const MultipartPart *file = nullptr;
    if (parts) {
        // Each part is checked, so when several are named "file" the last one is used.
        for (const MultipartPart &part : *parts) {
            if (part.name == "file")
                file = &part;
        }
    }
    HttpResponse response;
    if (!parts) {
        record.error = QStringLiteral("not valid multipart data: %1").arg(error);
        response = reply(400, QStringLiteral("The upload is not valid multipart data: %1.").arg(error), request.path);
    } else if (!file) {
        record.error = QStringLiteral("no part named \"file\"");
        response = reply(400, QStringLiteral("The upload has no part named \"file\"."), request.path);
    } else {
        record.fileName = file->fileName;
        record.contentType = file->contentType;
        record.bytes = file->body.size();
        // The temporary file is shared with the session so it stays on disk for a later liveness
        // check; QTemporaryFile removes it by default once the last owner lets go.
        auto clip = std::make_shared<QTemporaryFile>();
        clip->setFileTemplate(QDir::tempPath() + QStringLiteral("/kelvo-devserver-XXXXXX.mp4"));
        // A short write or a failed flush counts as failure, since readClip() reads the file back
        // by name.
        if (!clip->open() || clip->write(file->body) != file->body.size() || !clip->flush()) {
            record.error = QStringLiteral("cannot store the clip");
            response = reply(500, QStringLiteral("The clip could not be stored."), request.path);
        } else {
            const ClipInfo info = readClip(clip->fileName());
            record.decoded = info.ok;
            record.codec = info.codec;
            record.durationSeconds = info.durationSeconds;
            record.frameCount = info.frameCount;
            record.width = info.width;
            record.height = info.height;
            record.error = info.error;
            // The upload replaces any earlier stream or clip and clears a previous pass, even when
            // it cannot be decoded, so the next liveness check judges this clip.
            session.lastStream = -1;
            session.lastUpload = clip;
            session.livenessPassed = false;
            response = info.ok
                           ? reply(200, QStringLiteral("Video received."), request.path)
                           : reply(400, QStringLiteral("The clip cannot be read: %1").arg(info.error), request.path);
        }
    }
    m_uploads.append(record);
    trim(m_uploads);
    emit uploadReceived(record);
    return response;
}

// Judges the session's latest clip and keeps the result for identify(); the pass is cleared first,
// so a refusal never leaves an earlier pass standing.
HttpResponse DevServer::livenessCheck(Session &session)
{
    session.livenessPassed = false;
    // Scripted failures count down: with livenessFailures at 2, the first two checks are refused
    // before any judging.
    if (m_settings.scenarios.livenessFailures > 0) {
        --m_settings.scenarios.livenessFailures;
        return reply(400, QStringLiteral("Liveness could not be confirmed. Please try again."), livenessPath);
    }
    // The cascades are set from the current settings on each check.
    m_faces.setCascades(m_settings.cascadePath, m_settings.confirmCascadePath);
    const FaceCounter faces = m_faces.counter();
    Verdict verdict;
    // A recorded stream comes before an uploaded clip; openStream() and upload() each clear the
    // other, so normally at most one is set.
    if (const StreamRecord *stream = m_recorder.at(session.lastStream))
        verdict = judgeStream(*stream, m_settings.config, faces);
    else if (session.lastUpload)
        verdict = judgeClip(session.lastUpload->fileName(), m_settings.config, faces);
    else
        verdict = {false, QStringLiteral("No clip has been received for this session.")};
    session.livenessPassed = verdict.passed;
    if (!verdict.passed)
        qCInfo(devserverLog).noquote() << "liveness of" << session.id << "refused:" << verdict.message;
    return reply(verdict.passed ? 200 : 400, verdict.message, livenessPath);
}

HttpResponse DevServer::identify(const Session &session)
{
    if (!session.livenessPassed)
        return reply(403, QStringLiteral("Liveness has not been confirmed for this session."), identifyPath);
    return reply(200, QStringLiteral("Identity confirmed."), identifyPath);
}

// Lets the recorder take the connection over as a WebSocket; a refusal comes back as an ordinary
// response, which finish() sends and then closes the connection.
HttpResponse DevServer::openStream(RouteCall &call, Session &session)
{
    HttpResponse refusal;
    int number = -1;
    const int pongDelay = m_scenarios.delayFor(call.request.path);
    if (!m_recorder.open(call.connection, call.request, session.id, recordingMode(), pongDelay, &refusal, &number))
        return refusal;
    // Marks the call so handle() logs a 101 and writes nothing; the empty response below is never
    // sent.
    call.upgraded = true;
    // Only a stream the recorder numbered becomes the session's latest, replacing an uploaded clip
    // and clearing a previous pass.
    if (number >= 0) {
        session.lastStream = number;
        session.lastUpload.reset();
        session.livenessPassed = false;
    }
    return {};
}

} // namespace kelvo::devserver
