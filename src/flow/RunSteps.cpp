// SPDX-License-Identifier: Apache-2.0
#include "flow/RunSteps.h"

#include "api/RunEvents.h"
#include "flow/identify/IdentifyVC.h"
#include "flow/liveness/LivenessVC.h"
#include "flow/recorder/RecorderVC.h"
#include "flow/recorderguide/RecorderGuideVC.h"
#include "flow/register/AuthenticatorVC.h"
#include "flow/signature/ImagePickerController.h"
#include "flow/signature/SignatureVC.h"
#include "ui/base/AuthenticatorListener.h"
#include "ui/presentation/ScreenStack.h"
#include "ui/presentation/ViewController.h"

namespace kelvo::flow {

std::optional<Step> stepOf(ViewController *screen)
{
    if (dynamic_cast<AuthenticatorVC *>(screen))
        return Step::Registration;
    if (dynamic_cast<SignatureVC *>(screen))
        return Step::Signature;
    if (dynamic_cast<ImagePickerController *>(screen))
        return Step::Photo;
    if (dynamic_cast<RecorderGuideVC *>(screen))
        return Step::Guide;
    if (dynamic_cast<RecorderVC *>(screen))
        return Step::Recording;
    if (dynamic_cast<LivenessVC *>(screen))
        return Step::LivenessCheck;
    if (dynamic_cast<IdentifyVC *>(screen))
        return Step::Identification;
    return std::nullopt;
}

void recordRunEvents(ScreenStack *window)
{
    // The run's delegate is looked up for each event: one the host let go of hears nothing.
    RunEvents::begin([](const Event &event) {
        const std::shared_ptr<AuthenticatorDelegate> alive = AuthenticatorListener::sharedInstance().delegate.lock();
        if (alive)
            alive->authenticatorDidRecord(event);
    });
    // One window serves a host window's runs one after the other: one run's connection at a time.
    static QMetaObject::Connection restacked;
    QObject::disconnect(restacked);
    if (!window)
        return;
    restacked = QObject::connect(window, &ScreenStack::restacked, window, [window] {
        if (!RunEvents::isRecording())
            return;
        const std::optional<Step> next = stepOf(window->topViewController());
        // The recording is sent from the recorder's screen: Sending stays the step until another
        // screen comes.
        if (!next || (*next == Step::Recording && RunEvents::step() == Step::Sending))
            return;
        RunEvents::enter(*next);
    });
}

} // namespace kelvo::flow
