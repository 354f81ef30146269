// SPDX-License-Identifier: Apache-2.0
// Whole verifications over a poor network: the throttling proxy between the SDK and the
// development server, a scripted user, and the recording modes. A slow link ends in success; a
// cut or a stall during the clip's transfer costs one alert and a new recording, then success.
#include "FlowTestSupport.h"
#include "ThrottlingProxy.h"

#include "api/network/NetworkReachabilityManager.h"
#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/controls/Labels.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <iostream>

namespace kelvo::test {
namespace {

using Shape = ThrottlingProxy::Shape;

struct NetworkRow {
    QString name;
    QString mode;
    Shape shape;
    int alerts = 0; // alerts the person acknowledges before the success
    // How long the person waits for an outcome: a bound on a hang, not a speed goal
    // (kelvo_slowlink_bench measures those); a loaded machine slows every row.
    std::chrono::milliseconds budget = 120s;
};

void PrintTo(const NetworkRow &row, std::ostream *os)
{
    *os << row.name.toStdString();
}

// 250 kbit/s up, 1 Mbit/s down, 300 ms more round trip: a crowded mobile cell.
Shape poorUplink()
{
    Shape shape;
    shape.upBytesPerSecond = ThrottlingProxy::kbit(250);
    shape.downBytesPerSecond = ThrottlingProxy::kbit(1000);
    shape.delayMs = 150;
    return shape;
}

// Where the clip's transfer begins, by mode.
QByteArray transferMarker(const QString &mode)
{
    return mode == QLatin1String("video") ? QByteArrayLiteral("POST /upload/") : QByteArrayLiteral("GET /stream/");
}

QList<NetworkRow> rows()
{
    QList<NetworkRow> rows;
    for (const char *mode : {"full", "compact", "video"}) {
        NetworkRow row;
        row.name = QStringLiteral("Slow_") + QString::fromLatin1(mode);
        row.mode = QString::fromLatin1(mode);
        row.shape = poorUplink();
        rows.append(row);
    }
    for (const char *mode : {"full", "video"}) {
        NetworkRow row;
        row.name = QStringLiteral("CutDuringTransfer_") + QString::fromLatin1(mode);
        row.mode = QString::fromLatin1(mode);
        row.shape.fault = Shape::Fault::cut;
        row.shape.marker = transferMarker(row.mode);
        row.shape.afterBytes = 40 * 1024;
        // Long enough for the HTTP client's own quiet resends of the upload, short of the
        // person's new recording.
        row.shape.outageMs = 1000;
        row.alerts = 1;
        rows.append(row);
    }
    {
        // Longer than the stream's limit (5 s served): the server seems gone.
        NetworkRow row;
        row.name = QStringLiteral("StallDuringStream_full");
        row.mode = QStringLiteral("full");
        row.shape.fault = Shape::Fault::stall;
        row.shape.marker = transferMarker(row.mode);
        row.shape.afterBytes = 40 * 1024;
        row.shape.stallMs = 7000;
        row.alerts = 1;
        rows.append(row);
    }
    return rows;
}

std::string rowName(const ::testing::TestParamInfo<NetworkRow> &info)
{
    return info.param.name.toStdString();
}

// A whole verification through the proxy, with a scripted person.
class NetworkRun : public FlowTest {
protected:
    QWidget *topView() const
    {
        const ScreenStack *window =
            host ? host->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        const ViewController *top = window ? window->topViewController() : nullptr;
        return top && top != window->rootViewController() ? top->viewIfLoaded() : nullptr;
    }

    bool sending() const
    {
        QWidget *top = topView();
        if (!top)
            return false;
        const QList<MeidaUploading *> panels = top->findChildren<MeidaUploading *>();
        return std::any_of(panels.begin(), panels.end(), [](MeidaUploading *panel) { return panel->isVisible(); });
    }

    // Notes what the sending panel on top shows of the transfer's progress.
    void noteProgress()
    {
        QWidget *top = topView();
        for (QLabel *label : top ? top->findChildren<QLabel *>(QStringLiteral("progressLbl")) : QList<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                progressShown.insert(label->text());
        }
    }

    void touch(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }

    // What a person does on the screen on top; the alerts they acknowledge are counted.
    void step(const QString &top)
    {
        if (top == QLatin1String("AlertVC")) {
            for (const char *name : {"retryBtn", "okBtn"}) {
                if (QWidget *button = waitForWidget(QString::fromLatin1(name), 150ms)) {
                    alerts.append(textOf(QStringLiteral("msgLbl")));
                    touch(button);
                    return;
                }
            }
        } else if (top == QLatin1String("LivenessVC") || top == QLatin1String("IdentifyVC")) {
            QWidget *view = topView();
            auto *dialog = view ? view->findChild<DialogView *>() : nullptr;
            QWidget *button =
                dialog && dialog->isVisible() ? waitForWidget(QStringLiteral("dialogBtn"), 150ms) : nullptr;
            if (button && dialog->isAncestorOf(button))
                touch(button);
        } else if (top == QLatin1String("SignatureVC") || top == QLatin1String("RecorderGuideVC")) {
            if (QWidget *button = sending() ? nullptr : waitForWidget(QStringLiteral("confirmBtn"), 150ms))
                touch(button);
        } else if (top == QLatin1String("ImagePickerController")) {
            if (QWidget *button = waitForWidget(QStringLiteral("shutterBtn"), 150ms))
                touch(button);
        } else if (top == QLatin1String("RecorderVC")) {
            if (QWidget *button = sending() ? nullptr : waitForWidget(QStringLiteral("startBtn"), 150ms))
                touch(button);
        }
    }

    // Runs `row` to its outcome, through a proxy listening on `proxyPort` (0: any free port).
    void verify(const NetworkRow &row, quint16 proxyPort = 0)
    {
        // A short clip keeps each row to seconds of transfer.
        devserver::ServerSettings &settings = server().settings();
        settings.config[QStringLiteral("livenessRecordingTime")] = 1.0;
        settings.config[QStringLiteral("recordingMode")] = row.mode;
        // Reached through the proxy, the server hands out links under the proxy's address.
        settings.allowedHosts = {QStringLiteral("127.0.0.1")};
        qputenv("KELVO_CAMERA", "virtual");

        ThrottlingProxy proxy(server().port(), row.shape, proxyPort);
        ASSERT_TRUE(proxy.isListening());
        QElapsedTimer clock;
        clock.start();
        const QPointer<ViewController> screen =
            AuthenticatorRouter::createModule(proxy.baseUrl(), validUser(), delegate);
        ASSERT_TRUE(present(screen, host.get()));
        // The person's touches are sent straight to the widgets, outside any event loop: only
        // waitUntil() delivers the deletions they cause (the screens', once the run is over).
        while (delegate->calls.isEmpty() && clock.elapsed() < row.budget.count()) {
            if (const QString top = topScreenType(); !top.isEmpty())
                step(top);
            noteProgress();
            waitUntil([this] { return !delegate->calls.isEmpty(); }, 100ms);
        }
        const qint64 took = clock.elapsed();
        spin(500ms); // a second call would show now
        qunsetenv("KELVO_CAMERA");
        // The run's screens go with it, and the camera they hold: one left running outlives the test
        // and paints into a gone application at the process's exit.
        EXPECT_TRUE(waitUntil([&screen] { return screen.isNull(); }, 2s)) << "the run's screens outlived it";

        ASSERT_EQ(delegate->calls.size(), 1) << "screen on top: " << topScreenType().toStdString();
        EXPECT_EQ(delegate->calls.first().operation, QStringLiteral("succeed"))
            << delegate->calls.first().errorText.toStdString();
        EXPECT_EQ(alerts.size(), row.alerts) << alerts.join(QStringLiteral(" / ")).toStdString();
        // The person saw how far the transfers had got: a stream moves frame by frame, as the
        // server acknowledges them. (An upload's bytes count as sent once the kernel has taken
        // them, and loopback's kernel takes a whole clip at once: ShapedUplink shows an upload's
        // progress on a link whose kernel paces it.)
        const bool streamed = row.mode != QLatin1String("video");
        EXPECT_GE(progressShown.size(), streamed && row.alerts == 0 ? 3 : 1)
            << QStringList(progressShown.values()).join(QStringLiteral(" / ")).toStdString();
        const ThrottlingProxy::Tally tally = proxy.tally();
        EXPECT_EQ(tally.faults, row.shape.fault == Shape::Fault::none ? 0 : 1) << "the fault never struck";
        std::cout << "[slow-network] " << row.name.toStdString() << " | " << took << " ms | up " << tally.upBytes
                  << " B, down " << tally.downBytes << " B | progress shown: "
                  << QStringList(progressShown.values()).join(QStringLiteral(", ")).toStdString() << " | "
                  << alerts.join(QStringLiteral(" / ")).toStdString() << std::endl;
    }

    // The shares (percent) the sending panels showed, in any language's digits.
    QList<int> sharesShown() const
    {
        QList<int> shares;
        for (const QString &text : progressShown) {
            int share = 0;
            bool any = false;
            for (const QChar c : text) {
                if (c.digitValue() >= 0) {
                    share = share * 10 + c.digitValue();
                    any = true;
                }
            }
            if (any)
                shares.append(share);
        }
        std::sort(shares.begin(), shares.end());
        return shares;
    }

    QStringList alerts;
    QSet<QString> progressShown;
};

class SlowNetwork : public NetworkRun, public ::testing::WithParamInterface<NetworkRow> {};

TEST_P(SlowNetwork, TheVerificationEndsInSuccess)
{
    verify(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, SlowNetwork, ::testing::ValuesIn(rows()), rowName);

// The uplink shaped by the kernel, as a real slow uplink is: run by tests/flow/shaped-uplink.sh in
// a network namespace of its own, where traffic to the proxy's port leaves through a 250 kbit/s
// token bucket. The SDK's socket then fills and drains at the link's rate, and the clip's upload
// shows its progress as the link carries it.
class ShapedUplink : public NetworkRun {};

TEST_F(ShapedUplink, TheClipUploadShowsItsProgressAsTheLinkCarriesIt)
{
    const quint16 port = qEnvironmentVariableIntValue("KELVO_SHAPED_UPLINK_PORT");
    if (port == 0)
        GTEST_SKIP() << "runs in a shaped network namespace: tests/flow/shaped-uplink.sh";
    // The namespace has loopback alone, which no platform calls a network.
    struct Reachable {
        Reachable() { NetworkReachabilityManager::simulateReachable(true); }
        ~Reachable() { NetworkReachabilityManager::simulateReachable(std::nullopt); }
    } reachable;
    NetworkRow row;
    row.name = QStringLiteral("ShapedUplink_video");
    row.mode = QStringLiteral("video");
    row.shape.downBytesPerSecond = ThrottlingProxy::kbit(1000);
    row.shape.delayMs = 150;
    verify(row, port);
    // Share after share while the clip went up, not its end at once.
    const QList<int> shares = sharesShown();
    EXPECT_GE(shares.size(), 4);
    EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](int share) { return share > 20 && share < 80; }));
}

} // namespace
} // namespace kelvo::test
