// SPDX-License-Identifier: Apache-2.0
#include "ServerSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace kelvo::devserver {

namespace {

QJsonObject timeouts(double connect, double read, double write)
{
    // Builds the connect/read/write object that each timeout entry of the Config uses.
    return {{"connect", connect}, {"read", read}, {"write", write}};
}

bool readInt(const QString &text, int minimum, int *out, QString *error, const QString &what)
{
    bool ok = false;
    // The minimum is inclusive: with minimum -1, "-1" passes, while "-2" or "x" fails with a
    // message naming the scenario.
    const int value = text.toInt(&ok);
    if (!ok || value < minimum) {
        *error = QStringLiteral("%1 needs a whole number of at least %2, got \"%3\"").arg(what).arg(minimum).arg(text);
        return false;
    }
    *out = value;
    return true;
}

bool checkPath(const QString &path, QString *error, const QString &what)
{
    // Only "*" or a leading slash is accepted; nothing checks that such an endpoint exists.
    if (path == QLatin1String("*") || path.startsWith(u'/'))
        return true;
    *error = QStringLiteral("%1 needs an endpoint path starting with \"/\" (or *), got \"%2\"").arg(what, path);
    return false;
}

} // namespace

QJsonObject ServerSettings::defaultConfig()
{
    // This Config is served unless loadJson replaces it; the replacement is whole, with no merging
    // of keys.
    return {
        {"recordingMode", "full"},
        {"initialSkip", 10},
        {"minimumSkip", 1},
        {"coefficientSkip", 10},
        {"livenessRecordingTime", 5.0},
        {"previewSize", QJsonObject{{"width", 640.0}, {"height", 480.0}}},
        {"socketTimeOut", timeouts(5, 30, 30)},
        {"httpTimeOutConfig",
         QJsonObject{
             {"identifyTimeOut", timeouts(30, 30, 60)},
             {"livenessTimeOut", timeouts(30, 30, 60)},
             {"normalTimeOut", timeouts(30, 30, 60)},
             {"registerTimeOut", timeouts(30, 30, 60)},
             {"uploadTimeOut", timeouts(30, 60, 120)},
         }},
        {"pongFailureStrategy", false},
        {"failureStrategyList", QJsonArray{QJsonObject{{"pongPercentThreshold", 80}, {"timeSeconds", 10}}}},
        {"recordingProfile", 1},
    };
}

bool ServerSettings::loadFile(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // An unreadable document or a non-object document is reported with the parser's message, and
    // the settings stay untouched.
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(fileName, parseError.errorString());
        return false;
    }
    return loadJson(document.object(), error);
}

bool ServerSettings::loadJson(const QJsonObject &object, QString *error)
{
    // Without a "config" key the whole object becomes the Config, so keys such as "clientId" in it
    // are served rather than read as settings.
    if (!object.contains("config")) {
        config = object;
        return true;
    }
    if (!object.value("config").isObject()) {
        *error = QStringLiteral("\"config\" must be an object");
        return false;
    }
    config = object.value("config").toObject();
    // A missing key keeps the current value; a key that is present but not a string stops the
    // loading.
    const auto text = [&](const char *key, QString *out) {
        if (!object.contains(key))
            return true;
        if (!object.value(key).isString()) {
            *error = QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key));
            return false;
        }
        *out = object.value(key).toString();
        return true;
    };
    // The checks run in order and stop at the first bad key, so config and any fields read before
    // that key have already been replaced.
    if (!text("clientId", &clientId) || !text("clientSecret", &clientSecret)
        || !text("streamUserAgent", &streamUserAgent) || !text("cascadePath", &cascadePath)
        || !text("confirmCascadePath", &confirmCascadePath))
        return false;
    if (object.contains("tokenLifetimeSeconds")) {
        const QJsonValue lifetime = object.value("tokenLifetimeSeconds");
        // Any number from 1 up passes; a string, 0 or a negative value is refused.
        if (!lifetime.isDouble() || lifetime.toDouble() < 1) {
            *error = QStringLiteral("\"tokenLifetimeSeconds\" must be a positive number");
            return false;
        }
        tokenLifetimeSeconds = lifetime.toInt();
    }
    return true;
}

bool ServerSettings::applyScenario(const QString &text, QString *error)
{
    // The name is everything before the first '=' and the argument everything after it:
    // "delay=250:/identify" gives "delay" and "250:/identify". Without '=' the argument is empty.
    const qsizetype equals = text.indexOf(u'=');
    const QString name = equals < 0 ? text : text.left(equals);
    const QString argument = equals < 0 ? QString() : text.mid(equals + 1);
    const auto needsArgument = [&] {
        if (!argument.isEmpty())
            return true;
        *error = QStringLiteral("scenario %1 needs a value (%1=...)").arg(name);
        return false;
    };

    if (name == QLatin1String("out-of-service")) {
        scenarios.outOfService = true;
        // The message is optional here, unlike the scenarios below that call needsArgument.
        if (!argument.isEmpty())
            scenarios.outOfServiceMessage = argument;
        return true;
    }
    if (name == QLatin1String("refresh-refused")) {
        scenarios.refuseRefresh = true;
        return true;
    }
    if (name == QLatin1String("token-expires-after"))
        return needsArgument() && readInt(argument, 0, &scenarios.tokenExpiresAfterCalls, error, name);
    if (name == QLatin1String("liveness-fails"))
        return needsArgument() && readInt(argument, 0, &scenarios.livenessFailures, error, name);
    if (name == QLatin1String("drop-stream-after"))
        return needsArgument() && readInt(argument, 0, &scenarios.dropStreamAfterFrames, error, name);
    if (name == QLatin1String("delay")) {
        // delay=MS or delay=MS:/path
        if (!needsArgument())
            return false;
        // The argument splits at the first colon. "250:/identify" holds /identify back 250 ms, and
        // a bare "250" holds every path back through "*". A later delay for the same path replaces
        // the earlier one.
        const qsizetype colon = argument.indexOf(u':');
        const QString path = colon < 0 ? QStringLiteral("*") : argument.mid(colon + 1);
        int ms = 0;
        if (!readInt(colon < 0 ? argument : argument.left(colon), 0, &ms, error, name) || !checkPath(path, error, name))
            return false;
        scenarios.delaysMs.insert(path, ms);
        return true;
    }
    const auto pathList = [&](QStringList *list) {
        // Each call appends one path, so the scenario can be repeated to cover several paths;
        // duplicates are kept.
        if (!needsArgument() || !checkPath(argument, error, name))
            return false;
        list->append(argument);
        return true;
    };
    if (name == QLatin1String("not-json"))
        return pathList(&scenarios.notJsonPaths);
    if (name == QLatin1String("wrong-types"))
        return pathList(&scenarios.wrongTypePaths);
    if (name == QLatin1String("http-500"))
        return pathList(&scenarios.http500Paths);
    if (name == QLatin1String("reply")) {
        // reply=/path:STATUS[:COUNT[:BODY]]
        if (!needsArgument())
            return false;
        // Every colon splits, so "/identify:401:2:{"a":1}" gives five fields. Joining the fields
        // from the fourth on, with ':', restores the body {"a":1}.
        const QStringList fields = argument.split(u':');
        ScriptedReply reply;
        reply.path = fields.value(0);
        if (fields.size() < 2) {
            *error = QStringLiteral("reply needs /path:STATUS");
            return false;
        }
        if (!checkPath(reply.path, error, name) || !readInt(fields[1], 0, &reply.status, error, name))
            return false;
        // COUNT defaults to 1 and may be -1, meaning every request; STATUS must be 0 or more.
        if (fields.size() > 2 && !readInt(fields[2], -1, &reply.remaining, error, name))
            return false;
        if (fields.size() > 3)
            reply.body = fields.mid(3).join(u':').toUtf8();
        // Status 0 is never sent as a status; it marks the reply as a cut connection.
        reply.dropConnection = reply.status == 0;
        scenarios.scripted.append(reply);
        return true;
    }
    *error = QStringLiteral("unknown scenario \"%1\"").arg(name);
    return false;
}

QString ServerSettings::scenarioHelp()
{
    // The help text describes the same names and arguments that applyScenario parses.
    return QStringLiteral(
        "Scenarios (--scenario, repeatable):\n"
        "  out-of-service[=TEXT]      registration answers 503 with {\"status\":503,\"message\":TEXT}\n"
        "  token-expires-after=N      each access token works for N authorised calls, then 401\n"
        "  refresh-refused            the token request is always answered with 401\n"
        "  liveness-fails=N           the next N liveness checks fail\n"
        "  delay=MS[:/path]           hold replies of /path (default: every path) back MS milliseconds;\n"
        "                             /stream holds back the pongs of the frame stream\n"
        "  drop-stream-after=N        cut the frame stream after N images\n"
        "  not-json=/path             the reply body of /path is not JSON\n"
        "  wrong-types=/path          the reply of /path has every value of the wrong JSON type\n"
        "  http-500=/path             /path answers HTTP 500\n"
        "  reply=/path:STATUS[:COUNT[:BODY]]\n"
        "                             the next COUNT (default 1, -1 = all) requests to /path get\n"
        "                             STATUS and BODY; STATUS 0 cuts the connection instead\n");
}

} // namespace kelvo::devserver
