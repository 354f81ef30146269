// SPDX-License-Identifier: Apache-2.0
#include "KioskRuns.h"

#include "EmbeddedServer.h"
#include "ScriptedUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace kelvo::demo {

namespace {

// How long after an outcome the figures are taken: the screens' deferred deletions and the
// recorder's threads wind down in the meantime.
constexpr int settleMs = 300;

// The SDK's development builds find no network at registration while this says "offline".
constexpr const char *networkVariable = "KELVO_NETWORK";

// The liveness attempts a run has (the SDK gives up at the fourth refusal).
constexpr int livenessAttempts = 4;

// The value of `field` ("VmRSS", "Threads") in /proc/self/status, without its unit; -1 when absent.
qint64 statusField(const QByteArray &status, const QByteArray &field)
{
    // Scans line by line and stops at the first line that starts with the field name plus a colon,
    // so "VmRSS" never matches a longer name such as "VmRSSx".
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith(field + ':'))
            continue;
        // For "VmRSS:\t  123456 kB" this skips "VmRSS:", simplifies to "123456 kB" and splits it
        // into "123456" and "kB", so the first word is the number.
        const QList<QByteArray> words = line.mid(field.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        // A first word that is not a number gives -1 at once; later lines are not searched.
        return ok ? value : -1;
    }
    return -1;
}

QString describe(const ProcessFigures &figures)
{
    // Only an unknown clip count is printed as "?"; the other figures print -1 as it stands when
    // unknown.
    return QStringLiteral("rss %1 KiB, fds %2, threads %3, clip files %4")
        .arg(figures.residentKiB)
        .arg(figures.openFiles)
        .arg(figures.threads)
        .arg(figures.clipFiles < 0 ? QStringLiteral("?") : QString::number(figures.clipFiles));
}

QString describe(const Outcome &outcome)
{
    // An unknown kind, like none, falls through to "no outcome".
    switch (outcome.kind) {
    case Outcome::Kind::succeeded:
        return QStringLiteral("succeeded");
    case Outcome::Kind::failed:
        return QStringLiteral("failed (code %1)").arg(outcome.errorCode);
    case Outcome::Kind::cancelled:
        return QStringLiteral("cancelled");
    case Outcome::Kind::none:
        break;
    }
    return QStringLiteral("no outcome");
}

} // namespace

// Each figure keeps -1 when its source cannot be read; an empty clip root leaves the clip count at
// -1 instead of counting.
ProcessFigures ProcessFigures::now(const QString &clipRoot)
{
    ProcessFigures figures;
    QFile statusFile(QStringLiteral("/proc/self/status"));
    if (statusFile.open(QIODevice::ReadOnly)) {
        const QByteArray status = statusFile.readAll();
        figures.residentKiB = statusField(status, "VmRSS");
        figures.threads = int(statusField(status, "Threads"));
    }
    // The listing holds a descriptor of its own while it reads: the same one after every run.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    if (descriptors.exists())
        figures.openFiles = int(descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    if (!clipRoot.isEmpty()) {
        figures.clipFiles = 0;
        // Counts files only, hidden and system ones included and in every subfolder; the folders
        // themselves are not counted.
        QDirIterator files(clipRoot, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            files.next();
            ++figures.clipFiles;
        }
    }
    return figures;
}

// A value outside the four kinds gives an empty name.
QString KioskRuns::name(Kind kind)
{
    switch (kind) {
    case Kind::success:
        return QStringLiteral("success");
    case Kind::livenessGiveUp:
        return QStringLiteral("liveness give-up");
    case Kind::cancel:
        return QStringLiteral("cancel");
    case Kind::offlineRetry:
        return QStringLiteral("offline then retry");
    }
    return QString();
}

KioskRuns::KioskRuns(DemoWindow &window, ScriptedUser &user, EmbeddedServer &server, int count, int timeoutSeconds,
                     QTextStream &out, QObject *parent)
    : QObject(parent), m_window(window), m_user(user), m_server(server), m_count(count),
      m_timeoutSeconds(timeoutSeconds), m_out(out)
{
    // One shot per run: startNext() arms it and runFinished() stops it, so it fires only when a
    // run never produces an outcome.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_user.stop();
        const Screen screen = ScreenWatcher::find();
        // m_run has already been incremented when the run started, so m_run - 1 is the index of
        // the run under way and m_run its 1-based number.
        m_out << "Run " << m_run << "/" << m_count << " " << name(kindOf(m_run - 1)) << ": no outcome in "
              << m_timeoutSeconds << " s; on screen: " << (screen.isEmpty() ? QStringLiteral("none") : screen.name)
              << Qt::endl;
        // A timeout ends the whole series with 1; no summary is printed.
        emit finished(1);
    });
    connect(&m_window, &DemoWindow::runFinished, this, &KioskRuns::runFinished);
}

void KioskRuns::start()
{
    startNext();
}

void KioskRuns::startNext()
{
    // Runs cycle by the count before incrementing: with m_run at 5, 5 % 4 = 1 picks
    // livenessGiveUp, which is printed as run 6.
    const Kind kind = kindOf(m_run);
    ++m_run;
    switch (kind) {
    case Kind::success:
        break;
    case Kind::livenessGiveUp: {
        QString error;
        // Asks the server to refuse as many attempts as the run has, so the liveness check gives
        // up; a refused scenario ends the series with 1.
        if (!m_server.applyScenario(QStringLiteral("liveness-fails=%1").arg(livenessAttempts), &error)) {
            m_out << "Run " << m_run << ": the server refused the scenario: " << error << Qt::endl;
            emit finished(1);
            return;
        }
        break;
    }
    case Kind::cancel:
        m_user.setLeaveOn(QStringLiteral("RecorderVC"));
        break;
    case Kind::offlineRetry:
        // Set before startRun() so that registration sees it; runFinished() clears it again.
        qputenv(networkVariable, "offline");
        break;
    }
    // A run the SDK will not show ends the series with 1 and no summary.
    if (!m_window.startRun()) {
        m_out << "Run " << m_run << ": the SDK's screens could not be shown" << Qt::endl;
        emit finished(1);
        return;
    }
    m_user.start();
    m_deadline.start(m_timeoutSeconds * 1000);
}

void KioskRuns::runFinished(const Outcome &outcome)
{
    // Everything a kind set up is undone here, whatever the outcome, so the next run starts from
    // plain settings.
    m_deadline.stop();
    m_user.stop();
    m_user.setLeaveOn(QString());
    qunsetenv(networkVariable);
    // The outcome is captured by value because it is read only after the settle delay.
    QTimer::singleShot(settleMs, this, [this, outcome] { settled(outcome); });
}

void KioskRuns::settled(const Outcome &outcome)
{
    // The kind of the run that has just ended, for the same reason the timeout uses m_run - 1.
    const Kind kind = kindOf(m_run - 1);
    Outcome expected;
    switch (kind) {
    case Kind::success:
        expected.kind = Outcome::Kind::succeeded;
        break;
    case Kind::livenessGiveUp:
        expected.kind = Outcome::Kind::failed;
        expected.errorCode = QStringLiteral("LivenessRefused");
        break;
    case Kind::cancel:
        expected.kind = Outcome::Kind::cancelled;
        break;
    case Kind::offlineRetry:
        expected.kind = Outcome::Kind::failed;
        expected.errorCode = QStringLiteral("NoNetwork");
        break;
    }
    // Both kind and code must match, so for success and cancel, whose expected code is empty, an
    // outcome carrying a code counts as unexpected.
    const bool asExpected = outcome.kind == expected.kind && outcome.errorCode == expected.errorCode;
    if (asExpected)
        ++m_asExpected;
    const ProcessFigures figures = ProcessFigures::now(m_clipRoot);
    m_figures.append(figures);
    // Once set it stays set for the series; an unknown count of -1 does not set it.
    if (figures.clipFiles > 0)
        m_clipsLeft = true;
    m_out << "Run " << m_run << "/" << m_count << " " << name(kind) << ": " << describe(outcome)
          << (asExpected ? QStringLiteral(", as expected")
                         : QStringLiteral(", UNEXPECTED: expected ") + describe(expected))
          << "; " << describe(figures) << Qt::endl;
    // The error's full description is printed only for a failure that was not expected.
    if (!asExpected && outcome.kind == Outcome::Kind::failed)
        m_out << "    the error: " << outcome.describe() << Qt::endl;
    // m_run counts runs started, so after the last one settles the summary follows.
    if (m_run < m_count)
        startNext();
    else
        summarise();
}

void KioskRuns::summarise()
{
    m_out << "Runs: " << m_count << "; outcomes as expected: " << m_asExpected << " of " << m_count
          << "; clip folder empty after every run: "
          << (m_clipRoot.isEmpty() ? QStringLiteral("not known")
              : m_clipsLeft        ? QStringLiteral("no")
                                   : QStringLiteral("yes"))
          << Qt::endl;
    // From the fifth run on the process has met every kind of run once or more: what it still
    // gains after that is what it keeps per person.
    constexpr int settledRun = 5;
    // Index settledRun - 1 holds the figures after the fifth run; with 12 runs this compares run 5
    // with run 12, and fewer than 5 runs print no comparison.
    if (m_figures.size() >= settledRun) {
        const ProcessFigures &from = m_figures.at(settledRun - 1);
        const ProcessFigures &to = m_figures.last();
        m_out << "From run " << settledRun << " to run " << m_figures.size() << ": resident memory "
              << (to.residentKiB - from.residentKiB >= 0 ? "+" : "") << to.residentKiB - from.residentKiB << " KiB ("
              << from.residentKiB << " -> " << to.residentKiB << "), open files " << from.openFiles << " -> "
              << to.openFiles << ", threads " << from.threads << " -> " << to.threads << Qt::endl;
    }
    // 0 only when every run gave its expected outcome and no run left a clip file behind.
    emit finished(m_asExpected == m_count && !m_clipsLeft ? 0 : 1);
}

} // namespace kelvo::demo
