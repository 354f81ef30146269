// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "capture/camera/CaptureDevice.h"

#include <functional>

namespace kelvo {

// Whether the SDK may use the camera. Desktop Linux asks nobody: the answer is always
// authorised. Tests script every state with setScripted().
class CameraPermission {
public:
    enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

    static AuthorizationStatus authorizationStatus(MediaType mediaType);

    // Asks for access. The answer arrives on a worker thread, never inside the call; after a
    // scripted answer the status is authorised (granted) or denied (refused).
    static void requestAccess(MediaType mediaType, std::function<void(bool granted)> completionHandler);

    // From now on the status is `status`, and a request is answered with `answerOnRequest`.
    static void setScripted(AuthorizationStatus status, bool answerOnRequest = true);
    // Back to the machine's own answer.
    static void resetScripted();
    // How many requests were made since the last setScripted / resetScripted.
    static int requestCount();
};

} // namespace kelvo
