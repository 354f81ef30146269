// SPDX-License-Identifier: Apache-2.0
// Whole verifications over a poor network: the throttling proxy between the SDK and the
// development server, a scripted user, and the recording modes. A slow link ends in success; a
// cut or a stall during the clip's transfer costs one alert and a new recording, then success.
#include "FlowTestSupport.h"
#include "ThrottlingProxy.h"

#include "ui/alert/DialogView.h"
#include "ui/alert/MeidaUploading.h"
#include "ui/controls/Labels.h"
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

class SlowNetwork : public FlowTest, public ::testing::WithParamInterface<NetworkRow> {
protected:
    QWidget *topView() const
    {
        const Window *window = host ? host->findChild<Window *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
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

    QStringList alerts;
    QSet<QString> progressShown;
};

TEST_P(SlowNetwork, TheVerificationEndsInSuccess)
{
    const NetworkRow &row = GetParam();
    // A short clip keeps each row to seconds of transfer.
    devserver::ServerSettings &settings = server().settings();
    settings.config[QStringLiteral("livenessRecordingTime")] = 1.0;
    settings.config[QStringLiteral("recordingMode")] = row.mode;
    // Reached through the proxy, the server hands out links under the proxy's address.
    settings.allowedHosts = {QStringLiteral("127.0.0.1")};
    qputenv("KELVO_CAMERA", "virtual");

    ThrottlingProxy proxy(server().port(), row.shape);
    ASSERT_TRUE(proxy.isListening());
    QElapsedTimer clock;
    clock.start();
    const QPointer<ViewController> screen = AuthenticatorRouter::createModule(proxy.baseUrl(), validUser(), delegate);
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
    // server acknowledges them. (Qt counts an upload's bytes as sent once the kernel has taken
    // them, and the kernel takes a whole clip at once: an upload shows its end at once.)
    const bool streamed = row.mode != QLatin1String("video");
    EXPECT_GE(progressShown.size(), streamed && row.alerts == 0 ? 3 : 1)
        << QStringList(progressShown.values()).join(QStringLiteral(" / ")).toStdString();
    const ThrottlingProxy::Tally tally = proxy.tally();
    EXPECT_EQ(tally.faults, row.shape.fault == Shape::Fault::none ? 0 : 1) << "the fault never struck";
    std::cout << "[slow-network] " << row.name.toStdString() << " | " << took << " ms | up " << tally.upBytes
              << " B, down " << tally.downBytes
              << " B | progress shown: " << QStringList(progressShown.values()).join(QStringLiteral(", ")).toStdString()
              << " | " << alerts.join(QStringLiteral(" / ")).toStdString() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Rows, SlowNetwork, ::testing::ValuesIn(rows()), rowName);

} // namespace
} // namespace kelvo::test
