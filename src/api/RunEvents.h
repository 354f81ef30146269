// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/Event.h>

#include <QString>
#include <QUuid>

#include <functional>

namespace kelvo {

// The value of one Event: what its kind fills, the rest at the defaults.
struct EventFields {
    QUuid runId;
    Event::Kind kind = Event::Kind::Started;
    Step step = Step::Registration;
    qint64 elapsedMs = 0;
    int attempt = 0;
    int refusalCode = 0;
    Error::Code errorCode = Error::Code::Unknown;
    QString alertKey;
    double secondsToReady = 0;
    QString hintKey;
    qint64 bytesSent = 0;
    QString cameraId;
    QString cameraName;
};

// The events of the run that is showing, handed to the one sink the run's entry set (its host's
// delegate). Each layer records what it alone knows; the run id, the step and the time are added
// here. Between runs, and once a run's outcome is recorded, events are dropped. Main thread only,
// but for record().
class RunEvents {
public:
    using Sink = std::function<void(const Event &)>;

    // A run starts: a new random id, the clock at 0, the step Registration; records Started.
    static void begin(Sink sink);
    // The person is on `step`: records StepEntered when it differs from the step before.
    static void enter(Step step);
    // Records an event of the run: `fields`' kind and its own fields (run id, step and time are
    // filled in). `fields.step` is kept for TransferEnded, whose step is the transfer's. From
    // another thread, the event is recorded once the main thread comes to it.
    static void record(EventFields fields);
    // The run's outcome (Succeeded, Failed with `code`, Cancelled): recorded, and the run's
    // recording ends. Nothing when no run records.
    static void finish(Event::Kind outcome, Error::Code code = Error::Code::Unknown);
    // Whether a run records.
    static bool isRecording();
    // The step the run is on.
    static Step step();

private:
    // Fills in the run's id and time and hands the event to the sink.
    static void deliver(EventFields fields);
};

} // namespace kelvo
