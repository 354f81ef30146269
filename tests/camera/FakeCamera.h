// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCameraDevice>
#include <QString>

#include <optional>

namespace kelvo::test {

// The test camera of kelvofakecamera.c as this program sees it. The program loads it before Qt
// starts GStreamer; set() changes what it does, also while it films.
class FakeCamera {
public:
    enum class State { ok, unplugged, broken };
    static constexpr const char *name = "Kelvo Test Camera";

    static void set(State state);
    // The camera as Qt Multimedia lists it; nothing when the plugin was not found.
    static std::optional<QCameraDevice> device();
};

// Puts the fake camera back to "ok" when it goes.
struct FakeCameraReset {
    ~FakeCameraReset() { FakeCamera::set(FakeCamera::State::ok); }
};

} // namespace kelvo::test
