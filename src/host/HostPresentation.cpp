// SPDX-License-Identifier: Apache-2.0
// What a host calls to show the SDK's screens over its window, and to let go of one it did not show.
#include "host/HostPresentation.h"

#include "api/AppConfig.h"
#include "api/RunState.h"
#include "api/network/TlsPolicy.h"
#include "core/Log.h"
#include "core/MainQueue.h"
#include "core/Settings.h"
#include "flow/RunSteps.h"
#include "flow/register/AuthenticatorVC.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/presentation/ScreenStack.h"

namespace kelvo {

namespace {

// The settings the host set in code are the run's from the moment its first screen is shown until
// that screen and every screen it made have gone: until then they still guard whatever the run
// sends. A run that starts in the meantime holds its own, which the earlier run leaves alone.
void holdHostValues(const QVariantMap &values, QObject *firstScreen)
{
    static quint64 runs = 0;
    static quint64 holding = 0;
    const quint64 run = ++runs;
    holding = run;
    Settings::setHostValues(values);
    QObject::connect(firstScreen, &QObject::destroyed, [run] {
        // Its screens are deleted with it, after this signal: let go once they are all gone.
        MainQueue::post([run] {
            if (holding != run)
                return;
            holding = 0;
            Settings::setHostValues({});
        });
    });
}

} // namespace

PresentRefusal presentRun(ViewController *screen, QWidget *host)
{
    QWidget *window = host ? host->window() : nullptr;
    if (!screen || !window) {
        consoleLine(QStringLiteral("kelvo::present needs a screen and a host window"));
        delete screen;
        return PresentRefusal::noScreen;
    }
    if (RunState::isShowing()) {
        consoleLine(QStringLiteral("kelvo::present: another verification is still showing; one run at a time"));
        delete screen;
        return PresentRefusal::alreadyRunning;
    }
    // One presentation window per host window, kept for later runs.
    ScreenStack *attached = window->findChild<ScreenStack *>(QString(), Qt::FindDirectChildrenOnly);
    if (!attached)
        attached = ScreenStack::attach(window);
    ViewController *root = attached->rootViewController();
    if (!root || root->presentedViewController()) {
        consoleLine(QStringLiteral("kelvo::present: the SDK's screens are already showing over this window"));
        delete screen;
        return PresentRefusal::alreadyRunning;
    }
    if (auto *first = qobject_cast<AuthenticatorVC *>(screen)) {
        // A new run starts without an earlier one's tokens (a run that ended has forgotten them
        // already), and without anything of another server.
        AuthenticatorListener::sharedInstance().delegate = first->delegate;
        holdHostValues(first->hostValues, first);
        RunState::begin(first->serverPath);
        TlsPolicy::prepare();
        AppConfig::sharedInstance().setServerPath(first->serverPath);
        RunState::showing(first);
    }
    const bool runStarts = qobject_cast<AuthenticatorVC *>(screen) != nullptr;
    root->present(screen, true);
    if (runStarts)
        flow::recordRunEvents(attached);
    return PresentRefusal::none;
}

void discard(ViewController *screen)
{
    delete screen;
}

bool present(ViewController *screen, QWidget *host)
{
    return presentRun(screen, host) == PresentRefusal::none;
}

} // namespace kelvo
