// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ConsoleCapture.h"
#include "FlowTestSupport.h"

#include "api/network/HttpSession.h"
#include "api/network/NetworkReachabilityManager.h"
#include "capture/camera/CameraPermission.h"
#include "i18n/LocalizeStrings.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kelvo::test {

class FaultMatrix;

// One fault of the matrix: how the server, the camera and the network are set, what the user
// does besides the obvious, and what must come of it.
struct MatrixRow {
    enum class Exit { succeed, fail, cancel, none };

    QString name;
    QString mode = QStringLiteral("full"); // the served recording mode
    std::function<void(devserver::ServerSettings &)> server;
    QByteArray camera = "virtual";
    std::optional<CameraPermission::AuthorizationStatus> permission;
    bool unwritableTemp = false;
    // No network from the start: registration meets it first.
    bool offlineAtStart = false;
    // The platform's request time-out in seconds (60), for requests that have no configured one.
    std::optional<double> platformRequestTimeout;
    // Runs the development server as a program of its own (which a row may kill), with these
    // arguments besides the port and the served configuration.
    std::optional<QStringList> serverProcess;
    // Called on every step of the scripted user with the screen on top; true when it acted in
    // the user's place for this step.
    std::function<bool(FaultMatrix &, const QString &top)> during;
    // Network alerts whose retry the user takes, and other alerts the user acknowledges before
    // leaving with the close button.
    int retries = 0;
    int patience = 1;

    // The one delegate call the run ends with (none: the SDK's screens close without one).
    Exit exit = Exit::cancel;
    // The error text of a failure; empty: whatever the user was last shown.
    QString exitText;
    // The code of a failure, as the host's program reads it.
    Error::Code code = Error::Code::Unknown;
    // The text of the failure's cause, when the row knows it.
    std::optional<QString> causeText;
    // A text the user must have been shown (alert message, dialog title, status screen).
    QString seen;
    // The user must have been shown some alert, dialog or status text.
    bool toldWhy = true;
    // How long after the end a second delegate call or a late answer is waited for.
    std::chrono::milliseconds quiet = std::chrono::milliseconds(1500);
    // The run ends within this time.
    std::chrono::milliseconds budget = std::chrono::seconds(40);
};

std::string rowName(const ::testing::TestParamInfo<MatrixRow> &info);
void PrintTo(const MatrixRow &row, std::ostream *os);

// Runs one row: a fresh temporary directory, the server, camera and network as the row says, a
// scripted user who presses what a person would, and the checks every row shares.
class FaultMatrix : public FlowTest, public ::testing::WithParamInterface<MatrixRow> {
public:
    void runRow(const MatrixRow &row);

    // For the rows' own steps.
    using FlowTest::click;
    bool loadingOnTop() const;
    bool dialogOnTop() const;
    // How long the screen on top has been on top.
    std::chrono::milliseconds onTopFor() const;
    // Overwrites the newest clip in the temporary directory with bytes no reader accepts.
    bool spoilClip();
    // Kills the server program of the row.
    void killServer();
    // Marks a row's own steps as done.
    QSet<QString> state;

protected:
    void SetUp() override;
    void TearDown() override;

private:
    QString startServerProcess(const MatrixRow &row);
    void drive(const MatrixRow &row);
    void step(const MatrixRow &row, const QString &top);
    void noteText(const QString &text);
    QStringList leftBehind() const;
    QStringList secrets() const;

    QString m_runDir;                        // the temporary directory of the run
    QString m_cacheDir;                      // the user's cache folder for the run (the clips' root)
    std::unique_ptr<QTemporaryDir> m_parent; // holds it, outside the run's own temporary directory
    QByteArray m_previousTmp;
    QByteArray m_previousRuntime;
    QString m_previousDir;
    bool m_hadTmp = false;
    double m_platformRequestTimeout = 0;
    bool m_hadRuntime = false;
    QByteArray m_previousCache;
    bool m_hadCache = false;
    std::unique_ptr<QProcess> m_serverProcess;
    QString m_top;
    QElapsedTimer m_onTop;
    QStringList m_seen;               // texts shown to the user, in order
    QStringList m_clipsAfterTransfer; // clips found while the verdicts were being asked for
    QSet<QString> m_tokens;           // every token the SDK held during the run
    int m_retriesTaken = 0;
    int m_alertsTaken = 0;
    int m_dialogsTaken = 0;
    bool m_recorded = false; // a clip was started on the current recorder appearance
};

} // namespace kelvo::test
