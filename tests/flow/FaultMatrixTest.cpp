// SPDX-License-Identifier: Apache-2.0
#include "FaultMatrixSupport.h"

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
        if (kind != QLatin1String("Http500"))
            row.seen = CommonStrings::communicationError();
    } else if (endpoint.path == checkPath) {
        // A verdict that cannot be read is a refused attempt: the user records again, and the
        // fourth ends the run as four refusals do.
        row.exit = Exit::fail;
        row.exitText = CommonStrings::networkConnectionError();
    } else if (endpoint.path == identifyPath) {
        row.exit = Exit::fail;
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
        row.exitText = CommonStrings::networkConnectionError();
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
    // registration and the link use the platform's 60 s).
    const auto silent = [](const QString &name, const QString &path, const char *mode, Exit exit) {
        MatrixRow row;
        row.name = name;
        row.mode = QString::fromLatin1(mode);
        row.server = [path](devserver::ServerSettings &settings) {
            settings.scenarios.delaysMs[path] = 600000;
            QJsonObject deadline{{"connect", 2}, {"read", 2}, {"write", 2}};
            settings.config[QStringLiteral("httpTimeOutConfig")] =
                QJsonObject{{"identifyTimeOut", deadline}, {"livenessTimeOut", deadline}, {"uploadTimeOut", deadline}};
            settings.config[QStringLiteral("socketTimeOut")] = deadline;
        };
        row.exit = exit;
        row.budget = path == usersPath || path == linkPath ? 90s : 40s;
        return row;
    };
    rows.append(silent(QStringLiteral("SilentServer_Users"), usersPath, "full", Exit::fail));
    rows.append(silent(QStringLiteral("SilentServer_Stream"), streamPath, "full", Exit::cancel));
    rows.append(silent(QStringLiteral("SilentServer_Upload"), uploadPath, "video", Exit::cancel));
    // A check that times out counts as a refused attempt: the user records again, and the fourth
    // time-out ends the run as four refusals do.
    MatrixRow silentCheck = silent(QStringLiteral("SilentServer_LivenessCheck"), checkPath, "full", Exit::fail);
    silentCheck.exitText = CommonStrings::networkConnectionError();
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
        row.exit = Exit::cancel;
        row.seen = CommonStrings::cameraIsNotAvailable();
        rows.append(row);
    }
    {
        MatrixRow row;
        row.name = QStringLiteral("NoCamera");
        row.camera = "qt";
        row.exit = Exit::cancel;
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
            if (top != QLatin1String("RecorderVC") || test.state.contains(QStringLiteral("spoilt")))
                return false;
            return test.spoilClip();
        };
        row.exit = Exit::cancel;
        rows.append(row);
    }
    return rows;
}

// Offline just before the request of each screen; the user comes back online and takes the
// alert's retry. Registration's retry closes the SDK without a call; the others carry on.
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
    registration.exit = Exit::none;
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

TEST_P(FaultMatrix, Row)
{
    runRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Server, FaultMatrix, ::testing::ValuesIn(serverRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Answers, FaultMatrix, ::testing::ValuesIn(answerRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Devices, FaultMatrix, ::testing::ValuesIn(deviceRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Offline, FaultMatrix, ::testing::ValuesIn(offlineRows()), rowName);
INSTANTIATE_TEST_SUITE_P(Leaving, FaultMatrix, ::testing::ValuesIn(leavingRows()), rowName);

} // namespace
} // namespace kelvo::test
