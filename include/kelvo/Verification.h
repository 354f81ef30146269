// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// kelvo::Verification, the Qt-shaped way to run a verification.

#include <kelvo/Error.h>
#include <kelvo/Event.h>
#include <kelvo/Export.h>
#include <kelvo/Options.h>
#include <kelvo/Step.h>

#include <QObject>

#include <memory>

class QWidget;
class QWindow;

namespace kelvo {

class VerificationPrivate;

/// One verification run, with its outcome as signals: the SDK's screens over a host window,
/// the same screens and the same server protocol as AuthenticatorRouter::createModule().
///
/// @code
/// kelvo::Verification verification({url, kelvo::UserInfo{code, serial}});
/// connect(&verification, &kelvo::Verification::succeeded, this, &Host::onVerified);
/// connect(&verification, &kelvo::Verification::failed, this, &Host::onFailed);
/// verification.start(window());
/// @endcode
///
/// One run at a time: while any run is showing (from either entry), start() fails with
/// Error::Code::AlreadyRunning and the run that is showing goes on unchanged. Everything happens
/// on the GUI thread; each outcome signal comes once the SDK's screens are gone. Every run that
/// started ends with exactly one of succeeded(), failed() and cancelled(), after which
/// isRunning() is false and the next start() may follow. No signal is emitted inside start():
/// what a start leads to (its refusal, the first step, the first events) comes from the event
/// loop, after start() has returned.
class KELVO_EXPORT Verification : public QObject {
    Q_OBJECT
    // isRunning(), for QML and property bindings.
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    // step(), for QML and property bindings.
    Q_PROPERTY(kelvo::Step step READ step NOTIFY stepChanged)
public:
    /// A verification with `options`, not started.
    explicit Verification(const Options &options, QObject *parent = nullptr);
    /// Cancels a run that is still showing (without a signal).
    ~Verification() override;

    /// Shows the SDK's screens over `host`'s window (a Widgets host). Returns false when the run
    /// cannot start; failed() then follows from the event loop, never inside this call.
    bool start(QWidget *host);
    /// Shows the SDK's screens in a top-level window of their own, placed over and modal to
    /// `host` (a QML host's QQuickWindow, for example). Returns false when the run cannot start;
    /// failed() then follows from the event loop, never inside this call.
    bool start(QWindow *host);
    /// Ends the run: the screens close, then cancelled() is emitted. Nothing when not running.
    void cancel();
    /// Whether this verification's screens are showing.
    bool isRunning() const;
    /// The step of the run that is showing, or of the last one (Step::Registration before any).
    Step step() const;

signals:
    /// The person was identified.
    void succeeded();
    /// The run failed, or could not start; `error` says why.
    void failed(const kelvo::Error &error);
    /// The person left (closing the verification's own window counts), or the host called
    /// cancel() or deleted the window the run was showing over.
    void cancelled();
    /// The person is now on `step`, `elapsedMs` milliseconds after start().
    void stepChanged(kelvo::Step step, qint64 elapsedMs);
    /// isRunning() changed: true once a run started, false when its outcome is signalled.
    void runningChanged(bool running);
    /// Something happened in the run (kelvo::Event lists what): in order, from Event::Kind::Started
    /// to the outcome's event, which comes just before the outcome's own signal. Nothing personal
    /// is in it: a host may log it or count it.
    void event(const kelvo::Event &event);
    /// While the signature photo (`step` Signature) or the recording (`step` Sending) travels:
    /// `bytesSent` of `bytesTotal` have reached the server. `bytesTotal` is 0 until it is known;
    /// for a streamed recording it is reckoned from the frames sent so far and settles as they go.
    void progress(kelvo::Step step, qint64 bytesSent, qint64 bytesTotal);

private:
    Q_DISABLE_COPY_MOVE(Verification)
    std::unique_ptr<VerificationPrivate> d;
};

} // namespace kelvo
