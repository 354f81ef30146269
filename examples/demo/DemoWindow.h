// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ScreenWatcher.h"

#include <kelvo/Kelvo.h>

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kelvo::demo {

// How a verification run ended.
struct Outcome {
    enum class Kind { none, succeeded, failed, cancelled };
    Kind kind = Kind::none;
    QString errorText; // the error's localized description, for a failure
    QString errorCode; // the error's code, by name, for a failure
    QString causeText; // the description of the error underneath, when there is one

    QString describe() const;
};

// The time a person spent on one screen.
struct Step {
    QString screen;
    qint64 milliseconds = 0;
};

// The demo host's window: the person's identity data, the server, a start button; the SDK's
// screens are presented over it, and once a run ends it shows the outcome and the time each
// screen took. Written as an integrator would write theirs, with nothing but <kelvo/Kelvo.h>.
class DemoWindow : public QWidget {
    Q_OBJECT
public:
    explicit DemoWindow(QWidget *parent = nullptr);
    ~DemoWindow() override;

    void setServer(const QString &url);
    // Replaces the sample identity data; an empty value keeps the sample.
    void setIdentity(const QString &nationalCode, const QString &serial);
    ScreenWatcher *watcher() { return &m_watcher; }
    const QList<Step> &steps() const { return m_steps; }
    qint64 runTime() const { return m_runTime; }

    // Starts a verification with what the fields hold; false when the SDK refuses to show it.
    bool startRun();

signals:
    void runFinished(const kelvo::demo::Outcome &outcome);

private:
    class Delegate;

    void finish(const Outcome &outcome);
    void screenChanged(const Screen &screen);
    void closeStep();

    QLineEdit *m_nationalCode;
    QLineEdit *m_serial;
    QLineEdit *m_server;
    QPushButton *m_run;
    QLabel *m_outcome;
    QTableWidget *m_stepTable;

    std::shared_ptr<Delegate> m_delegate;
    ScreenWatcher m_watcher;
    QList<Step> m_steps;
    QString m_stepScreen;
    qint64 m_stepStart = 0;
    qint64 m_runTime = 0;
    bool m_running = false;
};

} // namespace kelvo::demo
