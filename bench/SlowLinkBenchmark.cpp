// SPDX-License-Identifier: Apache-2.0
// The demo's whole verification over slow uplinks: for each recording mode and uplink rate,
// kelvo-demo (headless, virtual camera) runs against the development server in this process,
// reached through the throttling proxy of the tests. Prints, per row, the verification's time
// (as the demo reports it, and the demo process's wall time), the bytes that went up, and the time
// those bytes alone need at the rate; the goal is a verification no longer than that plus 15 s.
//
//   kelvo_slowlink_bench [--demo PATH] [--modes full,compact,video] [--rates 5000,1000,500,250]
//                        [--recording SECONDS] [--timeout SECONDS]
// Rates are kbit/s up; down is four times the rate, at most 10 Mbit/s. The round trip adds 150 ms,
// 300 ms at 250 kbit/s and below. Exit code 0 when every row met the goal.
#include "DevServer.h"
#include "ThrottlingProxy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using kelvo::devserver::DevServer;
using kelvo::test::ThrottlingProxy;

namespace {

constexpr double slackSeconds = 15;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Row {
    QString mode;
    int kbit = 0;
    int exitCode = -1;
    double demoSeconds = -1; // the demo's own "Verification ... in N s"
    double wallSeconds = 0;  // the demo process, start to exit
    qint64 upBytes = 0;
    qint64 downBytes = 0;
    QString outcome;

    double ownSeconds() const { return double(upBytes) * 8 / (double(kbit) * 1000); }
    bool met() const { return exitCode == 0 && demoSeconds >= 0 && demoSeconds <= ownSeconds() + slackSeconds; }
};

Row runOne(const QString &demo, const QString &mode, int kbit, double recordingSeconds, int timeoutSeconds)
{
    Row row;
    row.mode = mode;
    row.kbit = kbit;

    DevServer server;
    server.settings().config[QStringLiteral("recordingMode")] = mode;
    server.settings().config[QStringLiteral("livenessRecordingTime")] = recordingSeconds;
    // Reached through the proxy, the server hands out links under the proxy's address.
    server.settings().allowedHosts = {QStringLiteral("127.0.0.1")};
    if (!server.listen()) {
        row.outcome = QStringLiteral("the development server does not listen");
        return row;
    }
    ThrottlingProxy::Shape shape;
    shape.upBytesPerSecond = ThrottlingProxy::kbit(kbit);
    shape.downBytesPerSecond = ThrottlingProxy::kbit(std::min(kbit * 4, 10000));
    shape.delayMs = kbit <= 250 ? 150 : 75;
    ThrottlingProxy proxy(server.port(), shape);
    if (!proxy.isListening()) {
        row.outcome = QStringLiteral("the proxy does not listen");
        return row;
    }

    // A runtime and settings folder of the run's own: its clips, its language and its theme.
    QTemporaryDir runtime;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    process.start(demo, {QStringLiteral("--headless"), QStringLiteral("--camera"), QStringLiteral("virtual"),
                         QStringLiteral("--server"), proxy.baseUrl(), QStringLiteral("--timeout"),
                         QString::number(timeoutSeconds)});
    QTimer guard; // the demo's own deadline ends it; this one only guards against a hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        process.kill();
        loop.quit();
    });
    guard.start((timeoutSeconds + 30) * 1000);
    if (process.state() != QProcess::NotRunning || process.error() != QProcess::FailedToStart)
        loop.exec();
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(5000);
    row.wallSeconds = double(clock.elapsed()) / 1000;
    row.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;

    const QString output = QString::fromLocal8Bit(process.readAll());
    static const QRegularExpression verdict(QStringLiteral(R"(^Verification (.+) in ([0-9.]+) s$)"),
                                            QRegularExpression::MultilineOption);
    if (const QRegularExpressionMatch match = verdict.match(output); match.hasMatch()) {
        row.outcome = match.captured(1);
        row.demoSeconds = match.captured(2).toDouble();
    } else {
        row.outcome = process.error() == QProcess::FailedToStart
                          ? QStringLiteral("the demo did not start")
                          : QStringLiteral("no outcome (exit %1)").arg(row.exitCode);
    }
    const ThrottlingProxy::Tally tally = proxy.tally();
    row.upBytes = tally.upBytes;
    row.downBytes = tally.downBytes;
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.devserver.info=false")); // one line per request
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The demo's whole verification over slow uplinks."));
    parser.addHelpOption();
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("kelvo-demo to run."),
                                        QStringLiteral("PATH"), QStringLiteral(KELVO_DEMO_PROGRAM));
    const QCommandLineOption modesOption(QStringLiteral("modes"), QStringLiteral("Recording modes, comma-separated."),
                                         QStringLiteral("LIST"), QStringLiteral("full,compact,video"));
    const QCommandLineOption ratesOption(QStringLiteral("rates"), QStringLiteral("Uplinks in kbit/s, comma-separated."),
                                         QStringLiteral("LIST"), QStringLiteral("5000,1000,500,250"));
    const QCommandLineOption recordingOption(QStringLiteral("recording"),
                                             QStringLiteral("The recording time the server configures, in seconds."),
                                             QStringLiteral("SECONDS"), QStringLiteral("1"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Seconds the demo waits for an outcome."),
                                           QStringLiteral("SECONDS"), QStringLiteral("240"));
    parser.addOptions({demoOption, modesOption, ratesOption, recordingOption, timeoutOption});
    parser.process(app);

    const QStringList modes = parser.value(modesOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<int> rates;
    for (const QString &rate : parser.value(ratesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int kbit = rate.toInt(&ok);
        if (!ok || kbit <= 0) {
            std::fprintf(stderr, "--rates takes positive kbit/s values\n");
            return 2;
        }
        rates.append(kbit);
    }
    for (const QString &mode : modes) {
        if (mode != QLatin1String("full") && mode != QLatin1String("compact") && mode != QLatin1String("video")) {
            std::fprintf(stderr, "--modes takes full, compact and video\n");
            return 2;
        }
    }
    const double recording = parser.value(recordingOption).toDouble();
    const int timeout = parser.value(timeoutOption).toInt();
    if (recording <= 0 || timeout <= 0) {
        std::fprintf(stderr, "--recording and --timeout take positive numbers\n");
        return 2;
    }

    out() << "| mode | uplink | round trip | verification | demo process | bytes up | the bytes alone | goal |\n"
          << "|---|---|---|---|---|---|---|---|" << Qt::endl;
    bool allMet = true;
    for (const int kbit : rates) {
        for (const QString &mode : modes) {
            const Row row = runOne(parser.value(demoOption), mode, kbit, recording, timeout);
            allMet = allMet && row.met();
            out() << "| " << mode << " | " << kbit << " kbit/s | " << (kbit <= 250 ? 300 : 150) << " ms | "
                  << (row.demoSeconds >= 0 ? QString::number(row.demoSeconds, 'f', 1) + QStringLiteral(" s ")
                                           : QString())
                  << row.outcome << " | " << QString::number(row.wallSeconds, 'f', 1) << " s | " << row.upBytes << " | "
                  << QString::number(row.ownSeconds(), 'f', 1) << " s | " << (row.met() ? "met" : "MISSED") << " |"
                  << Qt::endl;
        }
    }
    out() << (allMet ? "All goals met" : "MISSED: a row failed or took longer than its bytes' time + 15 s") << Qt::endl;
    return allMet ? 0 : 1;
}
