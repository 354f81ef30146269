// SPDX-License-Identifier: Apache-2.0
#include "FaultMatrixSupport.h"

#include "api/AppConfig.h"
#include "api/AuthInterceptor.h"
#include "ui/controls/RecorderButton.h"

#include <QApplication>
#include <QHash>
#include <QJsonDocument>
#include <QLabel>

namespace kelvo::test {
namespace {

using namespace LocalizeStrings;
using Exit = MatrixRow::Exit;

const QString usersPath = QStringLiteral("/users");
const QString signaturePath = QStringLiteral("/file/uploadSignature");
const QString linkPath = QStringLiteral("/link/liveness");
const QString streamPath = QStringLiteral("/stream");
const QString uploadPath = QStringLiteral("/upload");
const QString checkPath = QStringLiteral("/livenessCheck");
const QString identifyPath = QStringLiteral("/identify");

// The endpoints in the order a run reaches them, each with the recording mode that uses it.
struct Endpoint {
    QString path;
    const char *mode;
};
const QList<Endpoint> endpoints = {{usersPath, "full"},   {signaturePath, "full"}, {linkPath, "full"},
                                   {uploadPath, "video"}, {checkPath, "full"},     {identifyPath, "full"}};

// A short name for a test case out of an endpoint path.
QString label(const QString &path)
{
    if (path == linkPath)
        return QStringLiteral("Link");
    QString name = path.section(QLatin1Char('/'), -1);
    name[0] = name[0].toUpper();
    return name;
}

// What the user meets when an endpoint answers something the SDK cannot use, by endpoint; the
// run's end follows from where it happens: registration has no way on but back to the host,
// the later screens keep the user until they leave.
MatrixRow badAnswer(const QString &kind, const Endpoint &endpoint, std::function<void(devserver::Scenarios &)> scenario)
{
    MatrixRow row;
    row.name = kind + label(endpoint.path);
    row.mode = QString::fromLatin1(endpoint.mode);
    row.server = [scenario](devserver::ServerSettings &settings) { scenario(settings.scenarios); };
    if (endpoint.path == usersPath) {
        // The registration alert's only way on is back to the host, with what it showed.
        row.exit = Exit::fail;
        row.code = Error::Code::ServerRefused;
        if (kind != QLatin1String("Http500"))
            row.seen = CommonStrings::communicationError();
    } else if (endpoint.path == checkPath) {
        // A verdict that cannot be read is a refused attempt: the user records again, and the
        // fourth ends the run as four refusals do.
        row.exit = Exit::fail;
        row.exitText = CommonStrings::networkConnectionError();
        row.code = Error::Code::LivenessRefused;
    } else if (endpoint.path == identifyPath) {
        row.exit = Exit::fail;
        row.code = Error::Code::IdentificationRefused;
    } else {
        row.exit = Exit::cancel;
    }
    return row;
}

QList<MatrixRow> answerRows()
{
    QList<MatrixRow> rows;
    for (const Endpoint &endpoint : endpoints) {
        const QString path = endpoint.path;
        rows.append(badAnswer(QStringLiteral("NotJson"), endpoint, [path](auto &s) { s.notJsonPaths = {path}; }));
        rows.append(badAnswer(QStringLiteral("WrongTypes"), endpoint, [path](auto &s) { s.wrongTypePaths = {path}; }));
        rows.append(badAnswer(QStringLiteral("Http500"), endpoint, [path](auto &s) { s.http500Paths = {path}; }));
    }
    return rows;
}

QList<MatrixRow> serverRows()
{
    QList<MatrixRow> rows;
    for (const char *mode : {"full", "compact", "video"}) {
        MatrixRow row;
        row.name = QStringLiteral("Success_") + QString::fromLatin1(mode);
        row.mode = QString::fromLatin1(mode);
        row.exit = Exit::succeed;
        row.seen = Identify::confirmedMessage();
        rows.append(row);
    }
    {
        MatrixRow row;
        row.name = QStringLiteral("OutOfService");
        row.server = [](devserver::ServerSettings &settings) { settings.scenarios.outOfService = true; };
        row.exit = Exit::fail;
        row.code = Error::Code::OutOfService;
        row.seen = devserver::Scenarios{}.outOfServiceMessage;
        row.exitText = row.seen;
        rows.append(row);
    }
    {
        MatrixRow row;
        row.name = QStringLiteral("TokenExpiresMidFlowAndIsRefreshed");
        row.server = [](devserver::ServerSettings &settings) { settings.scenarios.tokenExpiresAfterCalls = 2; };
        row.exit = Exit::succeed;
        row.seen = Identify::confirmedMessage();
        rows.append(row);
    }
    {
        // The signature upload uses the token's one call; the link request meets the 401.
        MatrixRow row;
        row.name = QStringLiteral("RefreshRefused");
        row.server = [](devserver::ServerSettings &settings) {
            settings.scenarios.tokenExpiresAfterCalls = 1;
            settings.scenarios.refuseRefresh = true;
        };
        row.exit = Exit::cancel;
        rows.append(row);
    }
    for (const char *mode : {"full", "compact"}) {
        MatrixRow row;
        row.name = QStringLiteral("StreamCutMidway_") + QString::fromLatin1(mode);
        row.mode = QString::fromLatin1(mode);
        row.server = [](devserver::ServerSettings &settings) { settings.scenarios.dropStreamAfterFrames = 5; };
        row.exit = Exit::cancel;
        rows.append(row);
    }
    {
        MatrixRow row;
        row.name = QStringLiteral("LivenessFailsFourTimes");
        row.server = [](devserver::ServerSettings &settings) { settings.scenarios.livenessFailures = 4; };
        row.patience = 4;
        row.exit = Exit::fail;
        // The host is told what the person was, and why underneath: the server's refusal.
        row.exitText = CommonStrings::networkConnectionError();
        row.code = Error::Code::LivenessRefused;
        row.causeText = QStringLiteral("Liveness could not be confirmed. Please try again.");
        rows.append(row);
    }
    {
        // The server program dies while the clip's upload waits for its answer.
        MatrixRow row;
        row.name = QStringLiteral("ServerKilledMidUpload");
        row.mode = QStringLiteral("video");
        row.serverProcess = QStringList{QStringLiteral("--scenario"), QStringLiteral("delay=3000:/upload")};
        row.during = [](FaultMatrix &test, const QString &top) {
            if (top != QLatin1String("RecorderVC") || !test.loadingOnTop())
                return false;
            if (test.state.contains(QStringLiteral("killed")))
                return false;
            test.state.insert(QStringLiteral("killed"));
            test.killServer();
            return true;
        };
        row.exit = Exit::cancel;
        rows.append(row);
    }
    // A server that stops answering: each request ends at its own deadline (served short here;
    // registration has the platform's 60 s, shortened here too, and the link a fixed 60 s).
    const auto silent = [](const QString &name, const QString &path, const char *mode, Exit exit) {
        MatrixRow row;
        row.name = name;
        row.mode = QString::fromLatin1(mode);
        row.server = [path](devserver::ServerSettings &settings) {
            settings.scenarios.delaysMs[path] = 600000;
            // Only the silent request's deadline is short: the others keep the served ones, so
            // that a check slowed down by a busy machine is not taken for silence.
            const QJsonObject deadline{{"connect", 2}, {"read", 2}, {"write", 2}};
            const QHash<QString, QString> keys{{identifyPath, QStringLiteral("identifyTimeOut")},
                                               {checkPath, QStringLiteral("livenessTimeOut")},
                                               {uploadPath, QStringLiteral("uploadTimeOut")}};
            if (path == streamPath) {
                settings.config[QStringLiteral("socketTimeOut")] = deadline;
            } else if (keys.contains(path)) {
                QJsonObject http = settings.config[QStringLiteral("httpTimeOutConfig")].toObject();
                http[keys.value(path)] = deadline;
                settings.config[QStringLiteral("httpTimeOutConfig")] = http;
            }
        };
        row.exit = exit;
        row.code = Error::Code::TimedOut;
        if (path == usersPath)
            row.platformRequestTimeout = 4;
        row.budget = path == linkPath ? 90s : 40s;
        return row;
    };
    rows.append(silent(QStringLiteral("SilentServer_Users"), usersPath, "full", Exit::fail));
    rows.append(silent(QStringLiteral("SilentServer_Stream"), streamPath, "full", Exit::cancel));
    rows.append(silent(QStringLiteral("SilentServer_Upload"), uploadPath, "video", Exit::cancel));
    // A check that times out counts as a refused attempt: the user records again, and the fourth
    // time-out ends the run as four refusals do.
    MatrixRow silentCheck = silent(QStringLiteral("SilentServer_LivenessCheck"), checkPath, "full", Exit::fail);
    silentCheck.exitText = CommonStrings::networkConnectionError();
    silentCheck.code = Error::Code::LivenessRefused;
    silentCheck.causeText = HttpError{HttpError::Kind::TimedOut, 0, {}}.localizedDescription();
    rows.append(silentCheck);
    rows.append(silent(QStringLiteral("SilentServer_Identify"), identifyPath, "full", Exit::fail));
    return rows;
}

QList<MatrixRow> deviceRows()
{
    QList<MatrixRow> rows;
    {
        MatrixRow row;
        row.name = QStringLiteral("CameraDenied");
        row.permission = CameraPermission::AuthorizationStatus::denied;
        // Leaving after the camera failed is that failure: the run could not go on.
        row.exit = Exit::fail;
        row.code = Error::Code::CameraUnavailable;
        row.seen = CommonStrings::cameraIsNotAvailable();
        rows.append(row);
    }
    {
        MatrixRow row;
        row.name = QStringLiteral("NoCamera");
        row.camera = "qt";
        row.exit = Exit::fail;
        row.code = Error::Code::CameraUnavailable;
        row.seen = CommonStrings::cameraIsNotAvailable();
        rows.append(row);
    }
    {
        MatrixRow row;
        row.name = QStringLiteral("TemporaryDirectoryNotWritable");
        row.unwritableTemp = true;
        row.exit = Exit::cancel;
        rows.append(row);
    }
    for (const char *mode : {"full", "video"}) {
        // The clip is spoilt on disk while its link is being fetched.
        MatrixRow row;
        row.name = QStringLiteral("UnreadableClip_") + QString::fromLatin1(mode);
        row.mode = QString::fromLatin1(mode);
        row.server = [](devserver::ServerSettings &settings) { settings.scenarios.delaysMs[linkPath] = 1500; };
        row.during = [](FaultMatrix &test, const QString &top) {
            // Only once the recording is over: a file spoilt while it is still being written
            // is written over again.
            if (top != QLatin1String("RecorderVC") || test.state.contains(QStringLiteral("spoilt"))
                || !test.loadingOnTop())
                return false;
            return test.spoilClip();
        };
        row.exit = Exit::cancel;
        rows.append(row);
    }
    return rows;
}

// Offline just before the request of each screen; the user comes back online and takes the
// alert's retry. Registration's retry ends the run with the network failure it showed; the others
// carry on.
QList<MatrixRow> offlineRows()
{
    QList<MatrixRow> rows;
    const auto offline = [](const QString &name, std::function<bool(FaultMatrix &, const QString &)> goOffline) {
        MatrixRow row;
        row.name = QStringLiteral("OfflineBefore") + name;
        row.during = [goOffline](FaultMatrix &test, const QString &top) {
            if (!test.state.contains(QStringLiteral("offline")) && goOffline(test, top)) {
                test.state.insert(QStringLiteral("offline"));
                NetworkReachabilityManager::simulateReachable(false);
            }
            // Back online as the alert shows, before its retry is taken.
            if (top == QLatin1String("AlertVC"))
                NetworkReachabilityManager::simulateReachable(std::nullopt);
            return false;
        };
        row.seen = CommonStrings::networkConnectionError();
        row.retries = 1;
        row.exit = Exit::succeed;
        return row;
    };
    MatrixRow registration =
        offline(QStringLiteral("Registration"), [](FaultMatrix &, const QString &) { return false; });
    registration.offlineAtStart = true;
    registration.exit = Exit::fail;
    registration.code = Error::Code::NoNetwork;
    rows.append(registration);
    rows.append(offline(QStringLiteral("SignatureUpload"), [](FaultMatrix &, const QString &top) {
        return top == QLatin1String("ImagePickerController");
    }));
    rows.append(offline(QStringLiteral("ClipTransfer"),
                        [](FaultMatrix &, const QString &top) { return top == QLatin1String("RecorderVC"); }));
    rows.append(offline(QStringLiteral("LivenessCheck"), [](FaultMatrix &test, const QString &top) {
        return top == QLatin1String("RecorderVC") && test.loadingOnTop();
    }));
    rows.append(offline(QStringLiteral("Identify"), [](FaultMatrix &test, const QString &top) {
        return top == QLatin1String("LivenessVC") && test.dialogOnTop();
    }));
    return rows;
}

// The user leaves with the close button while the screen's request or transfer runs; the
// answer that comes afterwards finds nothing to do.
QList<MatrixRow> leavingRows()
{
    QList<MatrixRow> rows;
    const auto leaving = [](const QString &name, const QString &path, const QString &screen, const char *mode) {
        MatrixRow row;
        row.name = QStringLiteral("CloseDuring") + name;
        row.mode = QString::fromLatin1(mode);
        row.server = [path](devserver::ServerSettings &settings) { settings.scenarios.delaysMs[path] = 3000; };
        row.during = [screen](FaultMatrix &test, const QString &top) {
            if (top != screen || test.state.contains(QStringLiteral("closed")))
                return false;
            const bool busy = screen == QLatin1String("AuthenticatorVC") || screen == QLatin1String("LivenessVC")
                                      || screen == QLatin1String("IdentifyVC")
                                  ? test.onTopFor() > 500ms && !test.dialogOnTop()
                                  : test.loadingOnTop();
            if (!busy)
                return false;
            test.state.insert(QStringLiteral("closed"));
            test.click(QStringLiteral("closeBtn"), 2s);
            return true;
        };
        row.exit = Exit::cancel;
        row.toldWhy = false;
        row.quiet = 3500ms; // the held-back answer arrives after the user has left
        return row;
    };
    rows.append(leaving(QStringLiteral("Registration"), usersPath, QStringLiteral("AuthenticatorVC"), "full"));
    rows.append(leaving(QStringLiteral("SignatureUpload"), signaturePath, QStringLiteral("SignatureVC"), "full"));
    rows.append(leaving(QStringLiteral("LinkRequest"), linkPath, QStringLiteral("RecorderVC"), "full"));
    rows.append(leaving(QStringLiteral("FrameStream"), streamPath, QStringLiteral("RecorderVC"), "full"));
    rows.append(leaving(QStringLiteral("Upload"), uploadPath, QStringLiteral("RecorderVC"), "video"));
    rows.append(leaving(QStringLiteral("LivenessCheck"), checkPath, QStringLiteral("LivenessVC"), "full"));
    rows.append(leaving(QStringLiteral("Identify"), identifyPath, QStringLiteral("IdentifyVC"), "full"));
    return rows;
}

// Markup a server sends must reach the person as characters: every label that shows it is plain
// text. A row's own step; it never acts in the user's place.
template <typename T>
QList<T *> everywhere(const QString &name = QString())
{
    QList<T *> found;
    for (QWidget *window : QApplication::topLevelWidgets())
        found += window->findChildren<T *>(name);
    return found;
}

bool markupShownAsText(const QString &markup)
{
    for (QLabel *label : everywhere<QLabel>()) {
        if (label->isVisible() && label->text().contains(markup) && label->textFormat() != Qt::PlainText) {
            ADD_FAILURE() << "markup rendered as rich text in " << label->objectName().toStdString();
            return false;
        }
    }
    return true;
}

// What a hostile or careless server answers, and what the SDK does about it: nothing is sent
// where it should not go, nothing on screen is formatted by the server, no number from it goes
// unchecked, no reply is held without bound.
QList<MatrixRow> trustRows()
{
    QList<MatrixRow> rows;
    const auto foreignLink = [](const char *mode, const QString &link) {
        MatrixRow row;
        row.name = QStringLiteral("LinkOfAnotherOrigin_") + QString::fromLatin1(mode);
        row.mode = QString::fromLatin1(mode);
        row.server = [link](devserver::ServerSettings &settings) {
            devserver::ScriptedReply reply;
            reply.path = linkPath;
            reply.remaining = -1;
            reply.body = QJsonDocument(QJsonObject{{"status", 200}, {"message", QJsonObject{{"link", link}}}}).toJson();
            settings.scenarios.scripted.append(reply);
        };
        row.during = [](FaultMatrix &, const QString &top) {
            if (top == QLatin1String("AlertVC")
                && !(flowServer().streams().isEmpty() && flowServer().uploads().isEmpty()))
                ADD_FAILURE() << "the clip went out";
            return false;
        };
        row.seen = CommonStrings::networkConnectionError();
        row.exit = Exit::cancel;
        return row;
    };
    // Loopback, so cleartext would be allowed: only the origin is wrong.
    rows.append(foreignLink("full", QStringLiteral("ws://127.0.0.2:9/stream/elsewhere")));
    rows.append(foreignLink("compact", QStringLiteral("ws://localhost:9/stream/elsewhere")));
    rows.append(foreignLink("video", QStringLiteral("http://127.0.0.2:9/upload/elsewhere")));
    {
        MatrixRow row;
        row.name = QStringLiteral("MarkupInALivenessRefusal");
        const QString markup = QStringLiteral("<b>Refused</b><img src=\"x\">");
        row.server = [markup](devserver::ServerSettings &settings) {
            devserver::ScriptedReply reply;
            reply.path = checkPath;
            reply.body = QJsonDocument(QJsonObject{{"status", 400}, {"message", markup}}).toJson();
            settings.scenarios.scripted.append(reply);
        };
        row.during = [markup](FaultMatrix &, const QString &) {
            markupShownAsText(markup);
            return false;
        };
        row.seen = markup;
        row.exit = Exit::succeed; // the second attempt passes
        rows.append(row);
    }
    {
        MatrixRow row;
        row.name = QStringLiteral("MarkupInOutOfService");
        const QString markup = QStringLiteral("<h1>Closed</h1><a href=\"https://phish.example\">reopen</a>");
        row.server = [markup](devserver::ServerSettings &settings) {
            settings.scenarios.outOfService = true;
            settings.scenarios.outOfServiceMessage = markup;
        };
        row.during = [markup](FaultMatrix &, const QString &) {
            markupShownAsText(markup);
            return false;
        };
        row.seen = markup;
        row.exitText = markup;
        row.exit = Exit::fail;
        row.code = Error::Code::OutOfService;
        rows.append(row);
    }
    {
        // 10^9 seconds would be a countdown of 31 years: the recorder is given 60 s at most. The
        // user looks at the button and leaves.
        MatrixRow row;
        row.name = QStringLiteral("RecordingTimeOfABillionSeconds");
        row.server = [](devserver::ServerSettings &settings) {
            settings.config[QStringLiteral("livenessRecordingTime")] = 1e9;
            settings.config[QStringLiteral("previewSize")] = QJsonObject{{"width", 1e12}, {"height", -1e12}};
        };
        row.during = [](FaultMatrix &test, const QString &top) {
            if (top != QLatin1String("RecorderVC") || test.state.contains(QStringLiteral("looked")))
                return false;
            const QList<RecorderButton *> buttons = everywhere<RecorderButton>(QStringLiteral("startBtn"));
            if (buttons.isEmpty())
                return false;
            RecorderButton *button = buttons.first();
            test.state.insert(QStringLiteral("looked"));
            EXPECT_LE(button->countSeconds, 60.0);
            EXPECT_GE(button->countSeconds, 1.0);
            test.click(QStringLiteral("closeBtn"), 2s);
            return true;
        };
        row.exit = Exit::cancel;
        row.toldWhy = false;
        rows.append(row);
    }
    {
        // A verdict padded to 16 MiB would be a success if it were read whole: it is cut off at the
        // cap, and the identification fails.
        MatrixRow row;
        row.name = QStringLiteral("OversizedIdentifyReply");
        row.server = [](devserver::ServerSettings &settings) {
            devserver::ScriptedReply reply;
            reply.path = identifyPath;
            reply.body = QJsonDocument(QJsonObject{{"status", 200},
                                                   {"padding", QString(16 * 1024 * 1024, u' ')},
                                                   {"message", QStringLiteral("ok")}})
                             .toJson(QJsonDocument::Compact);
            settings.scenarios.scripted.append(reply);
        };
        row.exit = Exit::fail;
        // The capped reply ends as a transport failure does.
        row.code = Error::Code::NoNetwork;
        rows.append(row);
    }
    return rows;
}

TEST_P(FaultMatrix, Row)
{
    runRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Server, FaultMatrix, ::testing::ValuesIn(serverRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Answers, FaultMatrix, ::testing::ValuesIn(answerRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Devices, FaultMatrix, ::testing::ValuesIn(deviceRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Offline, FaultMatrix, ::testing::ValuesIn(offlineRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Leaving, FaultMatrix, ::testing::ValuesIn(leavingRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Trust, FaultMatrix, ::testing::ValuesIn(trustRows()), rowName);

// Two runs one after the other, the second against another server: it never sees the first run's
// tokens, and the first run's end leaves nothing of it in the SDK.
class SecondRun : public FlowTest {};

TEST_F(SecondRun, AnotherServerNeverSeesTheFirstRunsTokens)
{
    start();
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen";
    const std::optional<OauthInformation> first = AuthInterceptor::sharedInstance().oauthInformation();
    ASSERT_TRUE(first && first->accessToken && first->refreshToken);
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    waitForExit();
    expectOneExit(QStringLiteral("cancel"));
    EXPECT_FALSE(AuthInterceptor::sharedInstance().oauthInformation());
    EXPECT_FALSE(AppConfig::sharedInstance().config());
    EXPECT_TRUE(AppConfig::sharedInstance().serverPath().isEmpty());

    devserver::DevServer other;
    ASSERT_TRUE(other.listen());
    ViewController *screen = AuthenticatorRouter::createModule(other.baseUrl(), validUser(), delegate);
    ASSERT_TRUE(present(screen, host.get()));
    ASSERT_TRUE(waitUntil([&] { return !other.requestsTo(usersPath).isEmpty(); }, 15s));
    ASSERT_TRUE(waitForWidget(QStringLiteral("confirmBtn"), 15s)) << "no signature screen in the second run";
    for (const devserver::RequestRecord &request : other.requests()) {
        for (const auto &header : request.headers) {
            EXPECT_FALSE(header.second.contains(first->accessToken->toUtf8())) << request.path.toStdString();
            EXPECT_FALSE(header.second.contains(first->refreshToken->toUtf8())) << request.path.toStdString();
        }
    }
    ASSERT_TRUE(click(QStringLiteral("closeBtn")));
    ASSERT_TRUE(waitUntil([&] { return delegate->calls.size() == 2; }, 10s));
}

} // namespace
} // namespace kelvo::test
