// SPDX-License-Identifier: Apache-2.0
#include "api/RunEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kelvo {

namespace {

struct Recording {
    RunEvents::Sink sink;
    QUuid runId;
    QElapsedTimer clock;
    Step step = Step::Registration;
};

Recording &recording()
{
    static Recording run;
    return run;
}

} // namespace

void RunEvents::deliver(EventFields fields)
{
    Recording &run = recording();
    if (!run.sink)
        return;
    fields.runId = run.runId;
    fields.elapsedMs = run.clock.elapsed();
    // The sink may end the run (a host that cancels from its event handler): it is called from a
    // copy.
    const RunEvents::Sink sink = run.sink;
    sink(Event(fields));
}

void RunEvents::begin(Sink sink)
{
    Recording &run = recording();
    run.sink = std::move(sink);
    run.runId = QUuid::createUuid();
    run.clock.start();
    run.step = Step::Registration;
    EventFields started;
    started.kind = Event::Kind::Started;
    started.step = run.step;
    deliver(started);
}

void RunEvents::enter(Step step)
{
    Recording &run = recording();
    if (!run.sink || run.step == step)
        return;
    run.step = step;
    EventFields entered;
    entered.kind = Event::Kind::StepEntered;
    entered.step = step;
    deliver(entered);
}

void RunEvents::record(EventFields fields)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // Recorded where it happened (the camera's session queue, say): delivered in order on the
        // main thread.
        QMetaObject::invokeMethod(
            app, [fields = std::move(fields)] { record(fields); }, Qt::QueuedConnection);
        return;
    }
    if (fields.kind != Event::Kind::TransferEnded)
        fields.step = recording().step;
    deliver(std::move(fields));
}

void RunEvents::finish(Event::Kind outcome, Error::Code code)
{
    Recording &run = recording();
    if (!run.sink)
        return;
    EventFields last;
    last.kind = outcome;
    last.step = run.step;
    last.errorCode = code;
    deliver(last);
    run.sink = nullptr;
}

bool RunEvents::isRecording()
{
    return bool(recording().sink);
}

Step RunEvents::step()
{
    return recording().step;
}

} // namespace kelvo
