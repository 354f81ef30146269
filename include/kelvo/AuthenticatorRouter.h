// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <kelvo/AuthenticatorDelegate.h>
#include <kelvo/Export.h>
#include <kelvo/Options.h>
#include <kelvo/UserInfo.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace kelvo {

class ViewController;

/// What the registration screen's presenter asks of its router. It lives here, beside the router,
/// because the router is also the SDK's entry.
class AuthenticatorPTR {
public:
    virtual ~AuthenticatorPTR() = default;
    /// Presents the signature screen from the registration screen.
    virtual void next() = 0;
};

/// The router of the registration screen, the first screen of a verification run.
class KELVO_EXPORT AuthenticatorRouter final : public AuthenticatorPTR {
public:
    /// The SDK's entry; call it on the GUI thread. Returns the registration screen, which the host
    /// hands to kelvo::present() (or, if it decides not to show it, to kelvo::discard()). The
    /// screen keeps `delegate` (weakly: keep it alive for the whole run) and the server address
    /// `url`; they become the run's when the screen is shown. Nothing is sent before that.
    static ViewController *createModule(const QString &url, const UserInfo &userInfo,
                                        const std::shared_ptr<AuthenticatorDelegate> &delegate);
    /// The SDK's entry with everything a host may set from code: the server and the person of
    /// `options`, and its settings (trust, language, texts, ...), which become the run's when the
    /// screen is shown and stay so until the run's screens have gone. The first overload is this
    /// one with Options that set nothing else.
    static ViewController *createModule(const Options &options, const std::shared_ptr<AuthenticatorDelegate> &delegate);

    /// The router of `presentingViewController`, the registration screen (createModule() makes both).
    explicit AuthenticatorRouter(ViewController *presentingViewController);
    ~AuthenticatorRouter() override;

    /// The registration screen; nullptr once it has gone (the presentation stack owns it).
    ViewController *presentingViewController() const;

    void next() override;

private:
    QPointer<QObject> m_presentingViewController;
};

/// Presents `screen` (what createModule() returned) modally over `host`'s window: the SDK's
/// screens cover that window until the run ends, and are deleted with it. Returns false, and
/// deletes `screen`, when it cannot be shown: no screen, no host, or another verification still
/// showing (one run at a time, whichever entry started it; the run that is showing goes on
/// unchanged, with its own delegate and server).
KELVO_EXPORT bool present(ViewController *screen, QWidget *host);

/// Deletes a screen that createModule() returned and the host decided not to show. Do not call
/// it for a screen handed to present(): the SDK owns that one. nullptr is ignored.
KELVO_EXPORT void discard(ViewController *screen);

} // namespace kelvo
