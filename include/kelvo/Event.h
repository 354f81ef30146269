// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// kelvo::Event, what a verification run records as it goes, for a host's logs and analytics.

#include <kelvo/Error.h>
#include <kelvo/Export.h>
#include <kelvo/Step.h>

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>

namespace kelvo {

struct EventFields;

/// One thing that happened during a verification run: a screen reached, a camera chosen, an alert
/// shown, a transfer ended, a liveness verdict, the outcome. kelvo::Verification::event() and
/// AuthenticatorDelegate::authenticatorDidRecord() deliver them, in order, on the GUI thread.
///
/// An event holds nothing personal: no national code, card serial, token, typed text or image,
/// and no text from the server. Its run id is made for the run on this device and never sent
/// anywhere. Each kind fills only the fields named beside it; the others keep their defaults
/// (0, an empty text, Error::Code::Unknown). Copies share one immutable value.
///
/// The names of the kinds (kindName()) and of the fields are stable across releases: a host may
/// store them.
class KELVO_EXPORT Event {
    Q_GADGET
    Q_PROPERTY(QUuid runId READ runId CONSTANT)
    Q_PROPERTY(kelvo::Event::Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString kindName READ kindName CONSTANT)
    Q_PROPERTY(kelvo::Step step READ step CONSTANT)
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs CONSTANT)
    Q_PROPERTY(int attempt READ attempt CONSTANT)
    Q_PROPERTY(int refusalCode READ refusalCode CONSTANT)
    Q_PROPERTY(kelvo::Error::Code errorCode READ errorCode CONSTANT)
    Q_PROPERTY(QString alertKey READ alertKey CONSTANT)
    Q_PROPERTY(double secondsToReady READ secondsToReady CONSTANT)
    Q_PROPERTY(QString hintKey READ hintKey CONSTANT)
    Q_PROPERTY(qint64 bytesSent READ bytesSent CONSTANT)
    Q_PROPERTY(QString cameraId READ cameraId CONSTANT)
    Q_PROPERTY(QString cameraName READ cameraName CONSTANT)
public:
    /// What happened. Every run begins with Started and ends with one of Succeeded, Failed and
    /// Cancelled (the same outcome the host is told), unless the host let go of the run first.
    enum class Kind {
        Started,         ///< the run's first screen is being shown: step() Registration
        StepEntered,     ///< the person reached step()
        CameraChosen,    ///< a camera was taken into use: cameraId(), cameraName()
        ReadyToRecord,   ///< the recorder's start could first be pressed: secondsToReady(), hintKey()
        TransferEnded,   ///< the signature photo's or the recording's transfer ended: bytesSent()
        AlertShown,      ///< an alert, a dialog or a status screen appeared: alertKey()
        LivenessPassed,  ///< the server found the recording live: attempt()
        LivenessRefused, ///< the liveness check failed: attempt(), refusalCode(), errorCode()
        Succeeded,       ///< the person was identified
        Failed,          ///< the run failed: errorCode()
        Cancelled,       ///< the person left, or the host cancelled
    };
    Q_ENUM(Kind)

    /// An empty event: kind Started, no run id, every field at its default.
    Event();
    /// Copies share the same value.
    Event(const Event &other);
    /// Copies share the same value.
    Event &operator=(const Event &other);
    ~Event();

    /// The run this event belongs to: made at random when the run starts, the same for each of
    /// its events, never sent to the server.
    QUuid runId() const;
    /// What happened.
    Kind kind() const;
    /// The name of kind(), as in the enumeration ("LivenessRefused").
    QString kindName() const;
    /// The step the person was on when it happened (for TransferEnded: the step whose transfer it
    /// was, Signature or Sending).
    Step step() const;
    /// Milliseconds from the run's start to the event.
    qint64 elapsedMs() const;

    /// LivenessPassed, LivenessRefused: the run's check attempt, from 1.
    int attempt() const;
    /// LivenessRefused: the status code of the server's refusal (its reply's "status"); 0 when
    /// the check got no answer (no network, a time-out).
    int refusalCode() const;
    /// LivenessRefused, Failed: why, as Error::code() names it.
    Error::Code errorCode() const;
    /// AlertShown: the message key of the first of the alert's texts that is one: its message,
    /// else its title, else its button (a server's text is no key).
    QString alertKey() const;
    /// ReadyToRecord: seconds from the recorder's camera starting (or the last attempt ending)
    /// until the start could be pressed.
    double secondsToReady() const;
    /// ReadyToRecord: the message key of the guidance hint shown longest while waiting
    /// ("FACE_GUIDE_NO_FACE", ...).
    QString hintKey() const;
    /// TransferEnded: the bytes that reached the server, whatever the transfer's outcome.
    qint64 bytesSent() const;
    /// CameraChosen: the camera's identifier, as kelvo::Options names cameras.
    QString cameraId() const;
    /// CameraChosen: the camera's description, as the system names it.
    QString cameraName() const;

    /// The name of `kind`, as in the enumeration ("Started").
    static QString kindName(Kind kind);

private:
    friend class RunEvents;
    explicit Event(const EventFields &fields);
    std::shared_ptr<const EventFields> d;
};

} // namespace kelvo
