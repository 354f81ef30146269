// SPDX-License-Identifier: Apache-2.0
#include <kelvo/Event.h>

#include "api/RunEvents.h"

#include <QMetaEnum>

namespace kelvo {

namespace {

// Implements kelvo::Event as a read-only view over EventFields that never change once built. A
// default Event points at one empty EventFields made on first use, an Event built from fields gets
// its own copy, and copying an Event shares the same fields. Each getter reads one field, and
// kindName turns a kind into its enumerator name through Qt's meta-enum.
const std::shared_ptr<const EventFields> &emptyEvent()
{
    static const std::shared_ptr<const EventFields> empty = std::make_shared<const EventFields>();
    return empty;
}

} // namespace

Event::Event() : d(emptyEvent()) {}

Event::Event(const EventFields &fields) : d(std::make_shared<const EventFields>(fields)) {}

Event::Event(const Event &other) = default;

Event &Event::operator=(const Event &other) = default;

Event::~Event() = default;

QUuid Event::runId() const
{
    return d->runId;
}

Event::Kind Event::kind() const
{
    return d->kind;
}

QString Event::kindName() const
{
    return kindName(d->kind);
}

Step Event::step() const
{
    return d->step;
}

qint64 Event::elapsedMs() const
{
    return d->elapsedMs;
}

int Event::attempt() const
{
    return d->attempt;
}

int Event::refusalCode() const
{
    return d->refusalCode;
}

Error::Code Event::errorCode() const
{
    return d->errorCode;
}

QString Event::alertKey() const
{
    return d->alertKey;
}

double Event::secondsToReady() const
{
    return d->secondsToReady;
}

QString Event::hintKey() const
{
    return d->hintKey;
}

qint64 Event::bytesSent() const
{
    return d->bytesSent;
}

QString Event::cameraId() const
{
    return d->cameraId;
}

QString Event::cameraName() const
{
    return d->cameraName;
}

QString Event::kindName(Kind kind)
{
    // A value with no enumerator makes valueToKey return null, which gives an empty name.
    return QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
}

} // namespace kelvo
