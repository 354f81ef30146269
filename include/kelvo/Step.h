// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// The screens of a verification run, as kelvo::Verification::stepChanged() reports them.

#include <kelvo/Export.h>

#include <QObject>

namespace kelvo {

Q_NAMESPACE_EXPORT(KELVO_EXPORT)

/// The screen the person is on during a verification run, in the order a whole run meets them.
enum class Step {
    Registration,   ///< the identity data are being registered with the server
    Signature,      ///< the signature screen: the person photographs their signature
    Photo,          ///< the photo picker, taking the signature photo
    Guide,          ///< the guide before the face recording
    Recording,      ///< the face is being recorded
    Sending,        ///< the recording is on its way to the server
    LivenessCheck,  ///< the server checks the recording for liveness
    Identification, ///< the server identifies the person
};
Q_ENUM_NS(Step)

} // namespace kelvo
