// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DemoWindow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QTimer>

namespace kelvo::demo {

class EmbeddedServer;
class ScriptedUser;

// What the process holds after a run: resident memory, open descriptors, threads, and the
// recordings left in the clip folder.
struct ProcessFigures {
    qint64 residentKiB = -1; // VmRSS
    int openFiles = -1;      // entries of /proc/self/fd
    int threads = -1;
    int clipFiles = -1; // files below the clip folder; -1 when it is not known

    static ProcessFigures now(const QString &clipRoot);
};

// A day at the kiosk: verifications one after the other in one process, person after person.
// The runs cycle through a success, a liveness check that gives up (the server refuses every
// attempt), a person who leaves on the recorder, and a registration that finds no network whose
// alert's retry ends the run. After each run the outcome and the process's figures are printed;
// the last line sums them up.
class KioskRuns : public QObject {
    Q_OBJECT
public:
    enum class Kind { success, livenessGiveUp, cancel, offlineRetry };
    static QString name(Kind kind);

    KioskRuns(DemoWindow &window, ScriptedUser &user, EmbeddedServer &server, int count, int timeoutSeconds,
              QTextStream &out, QObject *parent = nullptr);

    // Where the SDK writes its clips, for the count after each run.
    void setClipRoot(const QString &root) { m_clipRoot = root; }

    void start();

signals:
    // All runs are done (or one could not start): 0 when every outcome was the expected one and
    // the clip folder was empty after every run, else 1.
    void finished(int exitCode);

private:
    Kind kindOf(int run) const { return Kind(run % 4); }
    void startNext();
    void runFinished(const Outcome &outcome);
    void settled(const Outcome &outcome);
    void summarise();

    DemoWindow &m_window;
    ScriptedUser &m_user;
    EmbeddedServer &m_server;
    const int m_count;
    const int m_timeoutSeconds;
    QTextStream &m_out;
    QString m_clipRoot;

    int m_run = 0; // runs started
    int m_asExpected = 0;
    bool m_clipsLeft = false;
    QList<ProcessFigures> m_figures; // after each run
    QTimer m_deadline;
};

} // namespace kelvo::demo
