// SPDX-License-Identifier: Apache-2.0
#include "FaultMatrixSupport.h"

#include "capture/clips/ClipDirectory.h"

#include "DevServerProgram.h"

#include "api/AuthInterceptor.h"
#include "api/network/ClientCredentials.h"
#include "flow/liveness/LivenessInteractor.h"
#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <iostream>

namespace kelvo::test {

using namespace std::chrono_literals;

std::string rowName(const ::testing::TestParamInfo<MatrixRow> &info)
{
    return info.param.name.toStdString();
}

void PrintTo(const MatrixRow &row, std::ostream *os)
{
    *os << row.name.toStdString();
}

namespace {

const char *exitName(MatrixRow::Exit exit)
{
    switch (exit) {
    case MatrixRow::Exit::succeed:
        return "succeed";
    case MatrixRow::Exit::fail:
        return "fail";
    case MatrixRow::Exit::cancel:
        return "cancel";
    case MatrixRow::Exit::none:
        return "none";
    }
    return "";
}

// The widget of the screen on top of the host window's stack.
QWidget *topView(QWidget *host)
{
    const ScreenStack *window = host ? host->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    const ViewController *top = window ? window->topViewController() : nullptr;
    return top && top != window->rootViewController() ? top->viewIfLoaded() : nullptr;
}

} // namespace

void FaultMatrix::SetUp()
{
    FlowTest::SetUp();
    LivenessInteractor::retryAttempt = 0;
    CameraPermission::resetScripted();
    m_platformRequestTimeout = SessionConfiguration::platformRequestTimeout;
    m_hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    m_previousTmp = qgetenv("TMPDIR");
    // Clips go into a cache folder of the run's, where leftBehind() looks, not into the session's
    // runtime directory: without one they go into the user's cache folder, which runRow() sets.
    m_hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    m_previousCache = qgetenv("XDG_CACHE_HOME");
    m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
}

void FaultMatrix::TearDown()
{
    FlowTest::TearDown();
    SessionConfiguration::platformRequestTimeout = m_platformRequestTimeout;
    NetworkReachabilityManager::simulateReachable(std::nullopt);
    CameraPermission::resetScripted();
    qunsetenv("KELVO_CAMERA");
    if (m_serverProcess) {
        m_serverProcess->kill();
        m_serverProcess->waitForFinished(5000);
    }
    if (!m_previousDir.isEmpty())
        QDir::setCurrent(m_previousDir);
    if (m_hadTmp)
        qputenv("TMPDIR", m_previousTmp);
    else
        qunsetenv("TMPDIR");
    if (m_hadRuntime)
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
    if (m_hadCache)
        qputenv("XDG_CACHE_HOME", m_previousCache);
    else
        qunsetenv("XDG_CACHE_HOME");
}

void FaultMatrix::runRow(const MatrixRow &row)
{
    // The run's temporary directory and working directory are fresh folders, so that whatever it
    // leaves behind shows; an unwritable one is a path under a regular file, which fails for
    // every user, root included.
    m_parent = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_parent->isValid());
    const QString workDir = m_parent->filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(workDir));
    if (row.unwritableTemp) {
        QFile blocker(m_parent->filePath(QStringLiteral("file")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        m_runDir = blocker.fileName() + QStringLiteral("/tmp");
        m_cacheDir = blocker.fileName() + QStringLiteral("/cache");
    } else {
        m_runDir = m_parent->filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(m_runDir));
        // Other libraries keep caches of their own there (GStreamer its plugin registry): only
        // the clips' folder in it is the run's.
        m_cacheDir = m_parent->filePath(QStringLiteral("cache"));
    }
    m_previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workDir));
    qputenv("TMPDIR", QFile::encodeName(m_runDir));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cacheDir));
    if (!row.unwritableTemp) {
        ASSERT_EQ(QDir::tempPath(), QDir(m_runDir).canonicalPath()) << "the temporary directory is read at each use";
    }

    server().settings().config[QStringLiteral("livenessRecordingTime")] = 1.0;
    server().settings().config[QStringLiteral("recordingMode")] = row.mode;
    if (row.server)
        row.server(server().settings());
    qputenv("KELVO_CAMERA", row.camera);
    if (row.permission)
        CameraPermission::setScripted(*row.permission);
    if (row.offlineAtStart)
        NetworkReachabilityManager::simulateReachable(false);
    if (row.platformRequestTimeout)
        SessionConfiguration::platformRequestTimeout = *row.platformRequestTimeout;

    // Every line of every category, the SDK's and the in-process server's alike.
    ConsoleCapture console{QByteArray()};
    QElapsedTimer clock;
    clock.start();
    QString baseUrl = server().baseUrl();
    if (row.serverProcess) {
        baseUrl = startServerProcess(row);
        ASSERT_FALSE(baseUrl.isEmpty()) << "the server program did not start";
    }
    ViewController *screen = AuthenticatorRouter::createModule(baseUrl, validUser(), delegate);
    ASSERT_TRUE(present(screen, host.get()));
    drive(row);
    const auto took = std::chrono::milliseconds(clock.elapsed());
    spin(row.quiet); // a second delegate call, or a late answer, would show now

    // The outcome.
    const QString expected = QString::fromLatin1(exitName(row.exit));
    QStringList calls;
    for (const RecordingDelegate::Call &call : delegate->calls)
        calls.append(call.operation + QLatin1Char(':') + call.errorText);
    if (row.exit == MatrixRow::Exit::none) {
        EXPECT_TRUE(delegate->calls.isEmpty()) << calls.join(QLatin1Char('|')).toStdString();
    } else {
        ASSERT_EQ(delegate->calls.size(), 1) << calls.join(QLatin1Char('|')).toStdString();
        const RecordingDelegate::Call &call = delegate->calls.first();
        EXPECT_EQ(call.operation, expected);
        EXPECT_TRUE(call.screensGone);
        EXPECT_TRUE(call.onMainThread);
        if (row.exit == MatrixRow::Exit::fail) {
            EXPECT_EQ(codeName(call.code), codeName(row.code));
            if (row.causeText) {
                EXPECT_EQ(call.causeText, *row.causeText);
            }
            if (!row.exitText.isEmpty())
                EXPECT_EQ(call.errorText, row.exitText);
            else
                EXPECT_TRUE(!call.errorText.isEmpty() && m_seen.contains(call.errorText))
                    << "reported " << call.errorText.toStdString() << ", shown "
                    << m_seen.join(QLatin1Char('|')).toStdString();
        }
    }
    EXPECT_FALSE(screensShowing()) << "screen left: " << topScreenType().toStdString();
    EXPECT_LT(took, row.budget);
    EXPECT_FALSE(m_seen.contains(QStringLiteral("<blank alert>"))) << "an alert without a message";
    if (row.toldWhy) {
        EXPECT_FALSE(m_seen.isEmpty()) << "the user was never told what went wrong";
    }
    if (!row.seen.isEmpty()) {
        EXPECT_TRUE(m_seen.contains(row.seen)) << "shown: " << m_seen.join(QLatin1Char('|')).toStdString();
    }

    EXPECT_EQ(m_clipsAfterTransfer, QStringList()) << "a clip stayed on disk after its transfer";

    // Nothing of the run stays on disk once the screens have gone. A screen dismissed from a click
    // made outside any event loop (as the scripted user's are) waits for an outer loop to delete
    // it, which a test never returns to: its deletion is let through here.
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spin(200ms);
    EXPECT_EQ(leftBehind(), QStringList());

    // Nothing secret reached the console.
    const QStringList lines = console.lines();
    EXPECT_FALSE(lines.isEmpty()) << "the console was not captured";
    for (const QString &secret : secrets()) {
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << "secret on the console: " << line.toStdString();
    }

    // One line per row for the record: the fault, what the user saw, the call, the time.
    std::cout << "[matrix] " << row.name.toStdString() << " | " << m_seen.join(QStringLiteral(" / ")).toStdString()
              << " | " << calls.join(QLatin1Char('|')).toStdString() << " | " << took.count() << " ms | "
              << leftBehind().join(QLatin1Char(',')).toStdString() << std::endl;
}

QString FaultMatrix::startServerProcess(const MatrixRow &row)
{
    QJsonObject config = server().settings().config;
    QFile file(m_parent->filePath(QStringLiteral("server.json")));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QJsonDocument(config).toJson());
    file.close();
    m_serverProcess = std::make_unique<QProcess>();
    m_serverProcess->setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--config"), file.fileName()};
    arguments += *row.serverProcess;
    return startDevServerProgram(*m_serverProcess, QStringLiteral(KELVO_DEVSERVER_PROGRAM), arguments);
}

void FaultMatrix::killServer()
{
    if (m_serverProcess) {
        m_serverProcess->kill();
        m_serverProcess->waitForFinished(5000);
    }
}

bool FaultMatrix::loadingOnTop() const
{
    QWidget *top = topView(host.get());
    if (!top)
        return false;
    for (MeidaUploading *panel : top->findChildren<MeidaUploading *>()) {
        if (panel->isVisible())
            return true;
    }
    return false;
}

bool FaultMatrix::dialogOnTop() const
{
    QWidget *top = topView(host.get());
    return top && top->findChild<DialogView *>() && top->findChild<DialogView *>()->isVisible();
}

std::chrono::milliseconds FaultMatrix::onTopFor() const
{
    return std::chrono::milliseconds(m_onTop.isValid() ? m_onTop.elapsed() : 0);
}

bool FaultMatrix::spoilClip()
{
    // The recorder writes into its private clip folder (below the run's temporary directory).
    const QFileInfoList clips =
        QDir(ClipDirectory::path()).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
    if (clips.isEmpty())
        return false;
    QFile clip(clips.first().filePath());
    if (!clip.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    clip.write(QByteArray(4096, 'x'));
    state.insert(QStringLiteral("spoilt"));
    return false; // the user goes on as before
}

void FaultMatrix::drive(const MatrixRow &row)
{
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    while (clock.elapsed() < row.budget.count() + 5000) {
        // Every token the SDK holds during the run is a secret of the run.
        if (const auto tokens = AuthInterceptor::sharedInstance().oauthInformation()) {
            if (tokens->accessToken && !tokens->accessToken->isEmpty())
                m_tokens.insert(*tokens->accessToken);
            if (tokens->refreshToken && !tokens->refreshToken->isEmpty())
                m_tokens.insert(*tokens->refreshToken);
        }
        if (!delegate->calls.isEmpty())
            return;
        const bool showing = screensShowing();
        if (shown && !showing)
            return; // the SDK closed without a call
        shown = shown || showing;
        const QString top = topScreenType();
        if (top != m_top) {
            m_top = top;
            m_onTop.start();
            if (top == QLatin1String("RecorderVC"))
                m_recorded = false;
        }
        // Once the clip has gone through, the liveness and identify screens work without it.
        const bool verdicts = top == QLatin1String("LivenessVC") || top == QLatin1String("IdentifyVC");
        if (verdicts && m_clipsAfterTransfer.isEmpty())
            m_clipsAfterTransfer = leftBehind().filter(QStringLiteral(".mp4"));
        if (!top.isEmpty() && !(row.during && row.during(*this, top)))
            step(row, top);
        spin(100ms);
    }
    ADD_FAILURE() << "the run did not end; screen on top: " << m_top.toStdString();
}

void FaultMatrix::noteText(const QString &text)
{
    if (!text.isEmpty() && (m_seen.isEmpty() || m_seen.last() != text))
        m_seen.append(text);
}

// What a person does on the screen on top: read what it says, then press what leads on. Once
// the user has acknowledged as many alerts as they have patience for, they leave instead.
void FaultMatrix::step(const MatrixRow &row, const QString &top)
{
    const auto touch = [&](const QString &name) {
        if (QWidget *widget = waitForWidget(name, 150ms)) {
            QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
            return true;
        }
        return false;
    };
    const bool tired = m_alertsTaken >= row.patience;
    static const QStringList actions{QStringLiteral("okBtn"), QStringLiteral("retryBtn"), QStringLiteral("returnBtn")};
    if (top == QLatin1String("AlertVC")) {
        QWidget *view = topView(host.get());
        const bool ready = view && std::any_of(actions.begin(), actions.end(), [&](const QString &name) {
                               QWidget *button = waitForWidget(name, 150ms);
                               return button && view->isAncestorOf(button);
                           });
        if (!ready)
            return; // still sliding in
        const QString message = textOf(QStringLiteral("msgLbl"));
        noteText(message.isEmpty() ? QStringLiteral("<blank alert>") : message);
        if (waitForWidget(QStringLiteral("retryBtn"), 150ms)) {
            if (m_retriesTaken < row.retries && touch(QStringLiteral("retryBtn")))
                ++m_retriesTaken;
            else if (m_retriesTaken >= row.retries)
                touch(QStringLiteral("closeBtn"));
            return;
        }
        if (touch(QStringLiteral("okBtn")) || touch(QStringLiteral("returnBtn")))
            ++m_alertsTaken;
        return;
    }
    if (top == QLatin1String("OutOfServiceVC")) {
        noteText(textOf(QStringLiteral("textLbl")));
        touch(QStringLiteral("returnBtn"));
        return;
    }
    if (top == QLatin1String("LivenessVC") || top == QLatin1String("IdentifyVC")) {
        QWidget *view = topView(host.get());
        auto *dialog = view ? view->findChild<DialogView *>() : nullptr;
        if (!dialog || !dialog->isVisible())
            return;
        noteText(dialog->titleLbl()->text());
        QWidget *button = waitForWidget(QStringLiteral("dialogBtn"), 150ms);
        if (button && dialog->isAncestorOf(button)) {
            QTest::mouseClick(button, Qt::LeftButton);
            ++m_dialogsTaken;
        }
        return;
    }
    if (tired && top != QLatin1String("AuthenticatorVC")) {
        touch(QStringLiteral("closeBtn"));
        return;
    }
    if (top == QLatin1String("SignatureVC") || top == QLatin1String("RecorderGuideVC")) {
        if (!loadingOnTop())
            touch(QStringLiteral("confirmBtn"));
        return;
    }
    if (top == QLatin1String("ImagePickerController")) {
        touch(QStringLiteral("shutterBtn"));
        return;
    }
    if (top == QLatin1String("RecorderVC")) {
        // A new recording once the start button is back (after a refusal or an alert).
        QWidget *start = loadingOnTop() ? nullptr : waitForWidget(QStringLiteral("startBtn"), 150ms);
        if (start && onTopFor() > 300ms) {
            QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, start->rect().center());
            m_recorded = true;
        }
    }
}

QStringList FaultMatrix::leftBehind() const
{
    // The development server keeps the last uploaded clip of a session for its verdict: the
    // server's file, not the run's.
    QStringList found;
    for (const QString &dir : {m_runDir, m_parent->filePath(QStringLiteral("work")),
                               QDir(m_cacheDir).filePath(QStringLiteral("kelvo-clips"))}) {
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!QFileInfo(path).fileName().startsWith(QLatin1String("kelvo-devserver-")))
                found.append(QDir(m_parent->path()).relativeFilePath(path));
        }
    }
    return found;
}

QStringList FaultMatrix::secrets() const
{
    const UserInfo user = validUser();
    QStringList values{user.nationalCode, user.serialCode, ClientCredentials::password(),
                       QString::fromLatin1(ClientCredentials::basicAuthorization().mid(6))};
    for (const QString &token : m_tokens)
        values.append(token);
    return values;
}

} // namespace kelvo::test
