// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CameraPermission.h"

#include <QThreadPool>

#include <mutex>
#include <optional>

namespace kelvo {

namespace {

struct Script {
    std::optional<CameraPermission::AuthorizationStatus> status;
    bool answer = true;
    int requests = 0;
};

std::mutex &scriptMutex()
{
    static std::mutex mutex;
    return mutex;
}

Script &script()
{
    static Script value;
    return value;
}

} // namespace

CameraPermission::AuthorizationStatus CameraPermission::authorizationStatus(MediaType)
{
    std::lock_guard lock(scriptMutex());
    // Desktop Linux has no camera permission of its own: a user who can open the device may use it.
    return script().status.value_or(AuthorizationStatus::authorized);
}

void CameraPermission::requestAccess(MediaType, std::function<void(bool granted)> completionHandler)
{
    bool granted = true;
    {
        std::lock_guard lock(scriptMutex());
        Script &current = script();
        ++current.requests;
        if (current.status) {
            granted = current.answer;
            current.status = granted ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
        }
    }
    // The answer comes from elsewhere, as a system prompt's would: never inside this call.
    QThreadPool::globalInstance()->start([granted, completionHandler = std::move(completionHandler)] {
        if (completionHandler)
            completionHandler(granted);
    });
}

void CameraPermission::setScripted(AuthorizationStatus status, bool answerOnRequest)
{
    std::lock_guard lock(scriptMutex());
    script() = Script{status, answerOnRequest, 0};
}

void CameraPermission::resetScripted()
{
    std::lock_guard lock(scriptMutex());
    script() = Script{};
}

int CameraPermission::requestCount()
{
    std::lock_guard lock(scriptMutex());
    return script().requests;
}

} // namespace kelvo
