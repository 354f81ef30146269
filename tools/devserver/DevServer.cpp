#include "DevServer.h"

#include "ClipReader.h"
#include "LivenessJudge.h"
#include "MultipartParser.h"
#include "WebSocketStream.h"

#include "api/ValidationManager.h"
#include "capture/FaceDetector.h"
#include "i18n/NumberConversion.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrlQuery>
#include <QtEndian>

Q_LOGGING_CATEGORY(devserverLog, "kelvo.devserver")

namespace kelvo::devserver {

namespace {

const QString usersPath = QStringLiteral("/users");
const QString tokenPath = QStringLiteral("/oauth/token");
const QString linkPath = QStringLiteral("/link/liveness");
const QString signaturePath = QStringLiteral("/file/uploadSignature");
const QString livenessPath = QStringLiteral("/livenessCheck");
const QString identifyPath = QStringLiteral("/identify");
const QString streamPrefix = QStringLiteral("/stream/");
const QString uploadPrefix = QStringLiteral("/upload/");

QString timestamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString randomToken(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toHex());
}

// A time stamp the way the user record carries it: broken down, months from 0, weekdays from
// Sunday = 0, years since 1900, plus the milliseconds since the epoch.
QJsonObject brokenDownTime(const QDateTime &utc)
{
    const QDate date = utc.date();
    const QTime time = utc.time();
    return {{"date", date.day()}, {"day", date.dayOfWeek() % 7}, {"hours", time.hour()},
            {"minutes", time.minute()}, {"month", date.month() - 1}, {"nanos", time.msec() * 1000000},
            {"seconds", time.second()}, {"time", utc.toMSecsSinceEpoch()}, {"timezoneOffset", 0},
            {"year", date.year() - 1900}};
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The same value with every leaf given another JSON type: texts become numbers, numbers and
// flags become texts. Keys and nesting stay, so a lenient reader finds every key but no value.
QJsonValue scrambled(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = scrambled(it.value());
        return object;
    }
    case QJsonValue::Array: {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(scrambled(item));
        return array;
    }
    case QJsonValue::String:
        return double(value.toString().size());
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value;
    }
}

// The endpoint a path belongs to: the path itself, or "/stream" and "/upload" for the
// per-session addresses handed out by the liveness link.
QString endpointOf(const QString &path)
{
    if (path.startsWith(streamPrefix))
        return QStringLiteral("/stream");
    if (path.startsWith(uploadPrefix))
        return QStringLiteral("/upload");
    return path;
}

bool matches(const QString &pattern, const QString &path, const QString &endpoint)
{
    return pattern == QLatin1String("*") || pattern == path || pattern == endpoint;
}

bool matchesAny(const QStringList &patterns, const QString &path, const QString &endpoint)
{
    return std::any_of(patterns.cbegin(), patterns.cend(),
                       [&](const QString &pattern) { return matches(pattern, path, endpoint); });
}

std::optional<int> countFaces(const QString &cascadePath, const QImage &image, QString *error)
{
    const std::optional<QList<QRectF>> faces = FaceDetector::detectFaces(image, error, cascadePath);
    if (!faces)
        return std::nullopt;
    return int(faces->size());
}

} // namespace

DevServer::DevServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &DevServer::accept);
}

DevServer::~DevServer() = default;

bool DevServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

quint16 DevServer::port() const
{
    return m_server.serverPort();
}

QString DevServer::baseUrl() const
{
    QHostAddress host = m_server.serverAddress();
    if (host.isNull() || host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHost;
    const QString hostText = host.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + host.toString() + u']'
                                                                               : host.toString();
    return QStringLiteral("http://%1:%2").arg(hostText).arg(port());
}

QString DevServer::recordingMode() const
{
    const QString mode = m_settings.config.value("recordingMode").toString();
    return mode == QLatin1String("full") || mode == QLatin1String("compact") ? mode : QStringLiteral("video");
}

QString DevServer::livenessLink(const QString &sessionId) const
{
    if (recordingMode() == QLatin1String("video"))
        return baseUrl() + uploadPrefix + sessionId;
    QString ws = baseUrl();
    ws.replace(0, 4, QStringLiteral("ws"));
    return ws + streamPrefix + sessionId;
}

bool DevServer::livenessPassed(const QString &sessionId) const
{
    return m_sessions.value(sessionId).livenessPassed;
}

void DevServer::expireAccessTokens()
{
    for (AccessToken &token : m_accessTokens)
        token.revoked = true;
}

QList<RequestRecord> DevServer::requestsTo(const QString &path) const
{
    QList<RequestRecord> found;
    for (const RequestRecord &record : m_requests) {
        if (record.path == path)
            found.append(record);
    }
    return found;
}

void DevServer::clearLogs()
{
    m_requests.clear();
    m_uploads.clear();
    m_streamsCleared += int(m_streams.size());
    m_streams.clear();
    for (Session &session : m_sessions) {
        session.lastStream = -1;
        session.lastUpload.reset();
    }
}

template <typename Record>
void DevServer::trim(QList<Record> &log)
{
    const int limit = m_settings.maxLogEntries;
    if (limit > 0 && log.size() > limit)
        log.remove(0, log.size() - limit);
}

void DevServer::logRequest(const RequestRecord &record)
{
    m_requests.append(record);
    trim(m_requests);
}

StreamRecord *DevServer::streamAt(int number)
{
    const int position = number - m_streamsCleared;
    return position >= 0 && position < m_streams.size() ? &m_streams[position] : nullptr;
}

DevServer::Tokens DevServer::registerUser(const QString &nationalCode)
{
    Session session;
    session.id = randomToken(8);
    session.nationalCode = nationalCode;
    m_sessions.insert(session.id, session);
    return issueTokens(session.id);
}

DevServer::Tokens DevServer::issueTokens(const QString &sessionId)
{
    Tokens tokens{sessionId, randomToken(24), randomToken(24)};
    AccessToken access;
    access.sessionId = sessionId;
    access.age.start();
    m_accessTokens.insert(tokens.accessToken, access);
    m_refreshTokens.insert(tokens.refreshToken, sessionId);
    return tokens;
}

DevServer::TokenCheck DevServer::checkBearer(const HttpRequest &request, bool countCall, QString *sessionId)
{
    const QByteArray authorization = request.header("Authorization").trimmed();
    const qsizetype space = authorization.indexOf(' ');
    if (authorization.isEmpty() || space < 0
        || authorization.left(space).compare("bearer", Qt::CaseInsensitive) != 0)
        return TokenCheck::Missing;
    const QString token = QString::fromLatin1(authorization.mid(space + 1).trimmed());
    if (token.isEmpty())
        return TokenCheck::Missing;
    auto found = m_accessTokens.find(token);
    if (found == m_accessTokens.end())
        return TokenCheck::Unknown;
    AccessToken &access = found.value();
    if (access.revoked || access.age.elapsed() > qint64(m_settings.tokenLifetimeSeconds) * 1000)
        return TokenCheck::Expired;
    const int limit = m_settings.scenarios.tokenExpiresAfterCalls;
    if (countCall) {
        if (limit >= 0 && access.calls >= limit)
            return TokenCheck::Expired;
        ++access.calls;
    }
    *sessionId = access.sessionId;
    return TokenCheck::Ok;
}

HttpResponse DevServer::reply(int status, const QString &message, const QString &path)
{
    return HttpResponse::json(status, compact({{"status", status}, {"message", message}, {"path", path},
                                               {"timestamp", timestamp()}}));
}

void DevServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        new HttpConnection(
            socket, [this](HttpConnection *connection, const HttpRequest &request) { handle(connection, request); },
            [this](HttpConnection *, const QByteArray &why, int status) {
                RequestRecord record;
                record.method = "?";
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
    const QString endpoint = endpointOf(request.path);
    Scenarios &scenarios = m_settings.scenarios;

    for (qsizetype i = 0; i < scenarios.scripted.size(); ++i) {
        ScriptedReply &scripted = scenarios.scripted[i];
        if (scripted.remaining == 0 || !matches(scripted.path, request.path, endpoint))
            continue;
        const ScriptedReply chosen = scripted;
        if (scripted.remaining > 0 && --scripted.remaining == 0)
            scenarios.scripted.removeAt(i);
        if (chosen.dropConnection) {
            QPointer<HttpConnection> target(connection);
            QTimer::singleShot(delayFor(request.path, endpoint), this, [this, target, record] {
                RequestRecord dropped = record;
                dropped.milliseconds = target ? target->elapsedMs() : 0;
                qCInfo(devserverLog).noquote() << dropped.method << dropped.path << "dropped" << dropped.milliseconds << "ms";
                logRequest(dropped);
                emit requestHandled(dropped);
                if (target)
                    target->drop();
            });
            return;
        }
        HttpResponse response;
        response.status = chosen.status;
        response.body = chosen.body;
        response.contentType = chosen.contentType;
        finish(connection, record, response);
        return;
    }

    if (matchesAny(scenarios.http500Paths, request.path, endpoint)) {
        finish(connection, record, reply(500, QStringLiteral("Internal server error."), request.path));
        return;
    }
    bool upgraded = false;
    HttpResponse response = route(request, endpoint, record, connection, &upgraded);
    if (upgraded)
        return;
    finish(connection, record, shape(request.path, response));
}

HttpResponse DevServer::shape(const QString &path, HttpResponse response) const
{
    const Scenarios &scenarios = m_settings.scenarios;
    const QString endpoint = endpointOf(path);
    if (matchesAny(scenarios.notJsonPaths, path, endpoint)) {
        response.contentType = "text/html";
        response.body = "<html><body>Service temporarily unavailable</body></html>";
    } else if (matchesAny(scenarios.wrongTypePaths, path, endpoint)) {
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        if (document.isObject())
            response.body = compact(scrambled(document.object()).toObject());
    }
    return response;
}

int DevServer::delayFor(const QString &path, const QString &endpoint) const
{
    const QMap<QString, int> &delays = m_settings.scenarios.delaysMs;
    if (delays.contains(path))
        return delays.value(path);
    if (delays.contains(endpoint))
        return delays.value(endpoint);
    return delays.value(QStringLiteral("*"), 0);
}

void DevServer::finish(HttpConnection *connection, RequestRecord record, HttpResponse response)
{
    // A refused handshake ends the connection: a WebSocket client waits for nothing else.
    if (endpointOf(record.path) == QLatin1String("/stream"))
        response.closeConnection = true;
    const int delay = delayFor(record.path, endpointOf(record.path));
    QPointer<HttpConnection> target(connection);
    const auto send = [this, target, received = std::move(record), response] {
        RequestRecord record = received;
        record.status = response.status;
        record.responseBody = response.body;
        record.milliseconds = target ? target->elapsedMs() : 0;
        // The path only: never a query, a header or a body, which may carry tokens or identity data.
        qCInfo(devserverLog).noquote() << record.method << record.path << record.status << record.milliseconds << "ms";
        logRequest(record);
        if (target)
            target->respond(response);
        emit requestHandled(record);
    };
    if (delay > 0)
        QTimer::singleShot(delay, this, send);
    else
        send();
}

HttpResponse DevServer::route(const HttpRequest &request, const QString &endpoint, RequestRecord &record,
                              HttpConnection *connection, bool *upgraded)
{
    const QByteArray method = request.method;
    const auto allowed = [&](const char *expected) { return method == expected; };
    const bool known = request.path == usersPath || request.path == tokenPath || request.path == linkPath
        || request.path == signaturePath || request.path == livenessPath || request.path == identifyPath
        || endpoint == QLatin1String("/stream") || endpoint == QLatin1String("/upload");
    if (!known)
        return reply(404, QStringLiteral("No such endpoint."), request.path);

    if (request.path == usersPath)
        return allowed("POST") ? registration(request) : reply(405, QStringLiteral("Use POST."), request.path);
    if (request.path == tokenPath)
        return allowed("POST") ? refresh(request) : reply(405, QStringLiteral("Use POST."), request.path);

    // Every other endpoint needs a live access token. The stream handshake checks it without
    // counting a call: a WebSocket has no way to refresh and resend.
    const bool stream = endpoint == QLatin1String("/stream");
    QString sessionId;
    switch (checkBearer(request, !stream, &sessionId)) {
    case TokenCheck::Ok:
        break;
    case TokenCheck::Missing: {
        HttpResponse refusal = reply(401, QStringLiteral("Authentication is required."), request.path);
        refusal.extraHeaders.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return refusal;
    }
    case TokenCheck::Unknown:
    case TokenCheck::Expired: {
        HttpResponse refusal = reply(401, QStringLiteral("The access token is invalid or has expired."), request.path);
        refusal.extraHeaders.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer error=\"invalid_token\"")));
        return refusal;
    }
    }
    Session &session = m_sessions[sessionId];

    if (stream || endpoint == QLatin1String("/upload")) {
        const QString target = request.path.mid(stream ? streamPrefix.size() : uploadPrefix.size());
        if (!m_sessions.contains(target))
            return reply(404, QStringLiteral("No such liveness session."), request.path);
        if (target != sessionId)
            return reply(403, QStringLiteral("The link belongs to another session."), request.path);
        if (stream) {
            if (!allowed("GET"))
                return reply(405, QStringLiteral("Use GET."), request.path);
            HttpResponse refusal;
            if (openStream(connection, request, session, &refusal)) {
                record.status = 101;
                qCInfo(devserverLog).noquote() << record.method << record.path << 101 << connection->elapsedMs() << "ms";
                logRequest(record);
                emit requestHandled(record);
                *upgraded = true;
            }
            return refusal;
        }
        return allowed("POST") ? upload(request, session) : reply(405, QStringLiteral("Use POST."), request.path);
    }
    if (request.path == linkPath)
        return allowed("GET") ? link(session) : reply(405, QStringLiteral("Use GET."), request.path);
    if (request.path == signaturePath)
        return allowed("POST") ? signature(request) : reply(405, QStringLiteral("Use POST."), request.path);
    if (request.path == livenessPath)
        return allowed("GET") ? livenessCheck(session) : reply(405, QStringLiteral("Use GET."), request.path);
    return allowed("GET") ? identify(session) : reply(405, QStringLiteral("Use GET."), request.path);
}

HttpResponse DevServer::registration(const HttpRequest &request)
{
    if (m_settings.scenarios.outOfService)
        return reply(503, m_settings.scenarios.outOfServiceMessage, usersPath);
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject())
        return reply(400, QStringLiteral("The request body is not a JSON object."), usersPath);
    const QJsonObject body = document.object();
    if (!body.value("nationalCode").isString() || !body.value("nationalCardSerialNumber").isString())
        return reply(400, QStringLiteral("\"nationalCode\" and \"nationalCardSerialNumber\" must be strings."), usersPath);
    const QString nationalCode = toEnglishNumber(body.value("nationalCode").toString());
    const QString serial = toEnglishNumber(body.value("nationalCardSerialNumber").toString());
    if (ValidationManager::nationalCodeIsValid(nationalCode))
        return reply(400, QStringLiteral("The national code is not valid."), usersPath);
    if (ValidationManager::serialCodeIsValid(serial))
        return reply(400, QStringLiteral("The national card serial number is missing."), usersPath);

    const Tokens tokens = registerUser(nationalCode);
    m_sessions[tokens.sessionId].serial = serial;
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
                             {"roles", QJsonArray{QJsonObject{{"id", 1}, {"name", "ROLE_USER"},
                                                              {"privileges", QJsonArray{}}, {"users", QJsonArray{}}}}}}},
        {"_links", QJsonArray{QJsonObject{{"rel", "self"}, {"href", baseUrl() + usersPath + u'/' + tokens.sessionId},
                                          {"templated", false}}}},
    };
    return HttpResponse::json(200, compact({{"status", 200}, {"message", payload}, {"path", usersPath},
                                            {"timestamp", timestamp()}}));
}

HttpResponse DevServer::refresh(const HttpRequest &request)
{
    const auto refused = [](const QString &why) {
        HttpResponse response = HttpResponse::json(
            401, compact({{"error", "invalid_grant"}, {"error_description", why}, {"status", 401}}));
        return response;
    };
    if (m_settings.scenarios.refuseRefresh)
        return refused(QStringLiteral("Token refresh is refused."));
    const QByteArray authorization = request.header("Authorization").trimmed();
    const QByteArray expected = (m_settings.clientId + u':' + m_settings.clientSecret).toUtf8().toBase64();
    const qsizetype space = authorization.indexOf(' ');
    if (space < 0 || authorization.left(space).compare("basic", Qt::CaseInsensitive) != 0
        || authorization.mid(space + 1).trimmed() != expected)
        return refused(QStringLiteral("Bad client credentials."));
    const QUrlQuery form(QString::fromUtf8(request.body));
    if (form.queryItemValue("grant_type", QUrl::FullyDecoded) != QLatin1String("refresh_token"))
        return refused(QStringLiteral("Unsupported grant type."));
    const QString refreshToken = form.queryItemValue("refresh_token", QUrl::FullyDecoded);
    const auto found = m_refreshTokens.constFind(refreshToken);
    if (refreshToken.isEmpty() || found == m_refreshTokens.constEnd())
        return refused(QStringLiteral("Unknown refresh token."));
    const QString sessionId = found.value();
    // Rotation: the old refresh token and every access token of the session stop working.
    m_refreshTokens.remove(refreshToken);
    for (AccessToken &token : m_accessTokens) {
        if (token.sessionId == sessionId)
            token.revoked = true;
    }
    const Tokens tokens = issueTokens(sessionId);
    return HttpResponse::json(200, compact({{"access_token", tokens.accessToken},
                                            {"refresh_token", tokens.refreshToken},
                                            {"expires_in", m_settings.tokenLifetimeSeconds},
                                            {"scope", "read write"},
                                            {"token_type", "bearer"},
                                            {"additionalInformation", QJsonObject{}}}));
}

HttpResponse DevServer::link(const Session &session)
{
    return HttpResponse::json(200, compact({{"status", 200},
                                            {"message", QJsonObject{{"link", livenessLink(session.id)}}},
                                            {"path", linkPath},
                                            {"timestamp", timestamp()}}));
}

HttpResponse DevServer::signature(const HttpRequest &request)
{
    QString error;
    const auto parts = parseMultipart(request.header("Content-Type"), request.body, &error);
    if (!parts)
        return reply(400, QStringLiteral("The upload is not valid multipart data: %1.").arg(error), signaturePath);
    const auto file = std::find_if(parts->cbegin(), parts->cend(), [](const MultipartPart &part) { return part.name == "file"; });
    if (file == parts->cend())
        return reply(400, QStringLiteral("The upload has no part named \"file\"."), signaturePath);
    if (QImage::fromData(file->body).isNull())
        return reply(400, QStringLiteral("The signature is not a readable image."), signaturePath);
    return reply(200, QStringLiteral("Signature received."), signaturePath);
}

HttpResponse DevServer::upload(const HttpRequest &request, Session &session)
{
    UploadRecord record;
    record.sessionId = session.id;
    QString error;
    const auto parts = parseMultipart(request.header("Content-Type"), request.body, &error);
    const MultipartPart *file = nullptr;
    if (parts) {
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
        auto clip = std::make_shared<QTemporaryFile>();
        clip->setFileTemplate(QDir::tempPath() + QStringLiteral("/kelvo-devserver-XXXXXX.mp4"));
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
            session.lastStream = -1;
            session.lastUpload = clip;
            session.livenessPassed = false;
            response = info.ok ? reply(200, QStringLiteral("Video received."), request.path)
                               : reply(400, QStringLiteral("The clip cannot be read: %1").arg(info.error), request.path);
        }
    }
    m_uploads.append(record);
    trim(m_uploads);
    emit uploadReceived(record);
    return response;
}

HttpResponse DevServer::livenessCheck(Session &session)
{
    session.livenessPassed = false;
    if (m_settings.scenarios.livenessFailures > 0) {
        --m_settings.scenarios.livenessFailures;
        return reply(400, QStringLiteral("Liveness could not be confirmed. Please try again."), livenessPath);
    }
    const QString cascade = m_settings.cascadePath;
    const FaceCounter faces = [cascade](const QImage &image, QString *error) { return countFaces(cascade, image, error); };
    Verdict verdict;
    if (const StreamRecord *stream = streamAt(session.lastStream))
        verdict = judgeStream(*stream, m_settings.config, faces);
    else if (session.lastUpload)
        verdict = judgeClip(session.lastUpload->fileName(), m_settings.config, faces);
    else
        verdict = {false, QStringLiteral("No clip has been received for this session.")};
    session.livenessPassed = verdict.passed;
    return reply(verdict.passed ? 200 : 400, verdict.message, livenessPath);
}

HttpResponse DevServer::identify(const Session &session)
{
    if (!session.livenessPassed)
        return reply(403, QStringLiteral("Liveness has not been confirmed for this session."), identifyPath);
    return reply(200, QStringLiteral("Identity confirmed."), identifyPath);
}

bool DevServer::openStream(HttpConnection *connection, const HttpRequest &request, Session &session, HttpResponse *refusal)
{
    const QByteArray key = request.header("Sec-WebSocket-Key");
    if (!request.header("Upgrade").toLower().contains("websocket")
        || !request.header("Connection").toLower().contains("upgrade") || QByteArray::fromBase64(key).size() != 16) {
        *refusal = reply(400, QStringLiteral("This address only takes a WebSocket handshake."), request.path);
        return false;
    }
    if (request.header("Sec-WebSocket-Version") != "13") {
        *refusal = reply(426, QStringLiteral("WebSocket version 13 is required."), request.path);
        refusal->extraHeaders.append(qMakePair(QByteArray("Sec-WebSocket-Version"), QByteArray("13")));
        return false;
    }
    const QByteArray userAgent = request.header("User-Agent");
    const QString expectedAgent = m_settings.streamUserAgent;
    if (userAgent.isEmpty() || (!expectedAgent.isEmpty() && QString::fromUtf8(userAgent) != expectedAgent)) {
        *refusal = reply(403, QStringLiteral("This client is not accepted."), request.path);
        return false;
    }

    QByteArray pending;
    QTcpSocket *socket = connection->takeSocket(&pending);
    if (!socket)
        return true;   // the client is already gone
    const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");

    StreamRecord record;
    record.sessionId = session.id;
    record.mode = recordingMode();
    record.handshakeHeaders = request.headers;
    // The oldest streams leave the log first; a session whose clip was dropped has none.
    const int limit = m_settings.maxLogEntries;
    while (limit > 0 && m_streams.size() >= limit) {
        m_streams.removeFirst();
        ++m_streamsCleared;
    }
    const int index = m_streamsCleared + int(m_streams.size());
    m_streams.append(record);
    session.lastStream = index;
    session.lastUpload.reset();
    session.livenessPassed = false;

    auto *stream = new WebSocketStream(socket, pending, this);
    stream->setPongDelay(delayFor(request.path, QStringLiteral("/stream")));
    auto pendingIndex = std::make_shared<std::optional<qint64>>();
    connect(stream, &WebSocketStream::pingReceived, this, [this, index, pendingIndex](const QByteArray &payload) {
        StreamRecord *record = streamAt(index);
        if (!record)
            return;
        record->rawPings.append(payload);
        if (payload.size() < 8)
            return;
        const qint64 value = qFromLittleEndian<qint64>(payload.constData());
        record->pings.append(value);
        if (value >= 0)
            *pendingIndex = value;
    });
    connect(stream, &WebSocketStream::binaryReceived, this, [this, index, pendingIndex, stream](const QByteArray &message) {
        StreamRecord *record = streamAt(index);
        if (!pendingIndex->has_value()) {
            if (record) {
                ++record->unpairedImages;
                record->protocolError = QStringLiteral("an image arrived without its index ping");
            }
            stream->close(1008, "image without index");
            return;
        }
        const qint64 frameIndex = **pendingIndex;
        pendingIndex->reset();
        if (!record)
            return;
        record->frames.append({frameIndex, message});
        const int dropAfter = m_settings.scenarios.dropStreamAfterFrames;
        if (dropAfter >= 0 && record->frames.size() >= dropAfter)
            stream->abort();
    });
    connect(stream, &WebSocketStream::textReceived, this, [this, index](const QByteArray &utf8) {
        StreamRecord *record = streamAt(index);
        if (!record)
            return;
        record->texts.append(utf8);
        const QJsonDocument document = QJsonDocument::fromJson(utf8);
        const QJsonValue list = document.object().value("li");
        if (!list.isArray())
            return;
        QList<qint64> indexes;
        for (const QJsonValue &item : list.toArray()) {
            const double value = item.toDouble(-1);
            if (!item.isDouble() || value != double(qint64(value)))
                return;
            indexes.append(qint64(value));
        }
        record->li = indexes;
    });
    connect(stream, &WebSocketStream::protocolError, this, [this, index](const QString &what) {
        if (StreamRecord *record = streamAt(index))
            record->protocolError = what;
    });
    connect(stream, &WebSocketStream::finished, this,
            [this, index](WebSocketStream::Closed how, quint16 clientCode) {
                StreamRecord *found = streamAt(index);
                if (!found)
                    return;
                StreamRecord &record = *found;
                record.clientCloseCode = clientCode;
                switch (how) {
                case WebSocketStream::Closed::ByClient: record.end = StreamRecord::End::ClosedByClient; break;
                case WebSocketStream::Closed::ByServer: record.end = StreamRecord::End::ClosedByServer; break;
                case WebSocketStream::Closed::Dropped: record.end = StreamRecord::End::Dropped; break;
                case WebSocketStream::Closed::Broken: record.end = StreamRecord::End::ProtocolError; break;
                }
                qCInfo(devserverLog).noquote() << "stream" << record.sessionId << "ended:" << record.frames.size()
                                               << "frames," << record.pings.size() << "pings, list"
                                               << (record.li ? "received" : "absent");
                emit streamFinished(record);
            });
    return true;
}

} // namespace kelvo::devserver
