// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCameraDevice>
#include <QString>

#include <optional>

namespace kelvo::test {

// The test cameras of kelvofakecamera.c as this program sees them. The program loads them before
// Qt starts GStreamer; set() changes what they do, also while they film.
class FakeCamera {
public:
    enum class State { ok, unplugged, broken };
    // The colour camera.
    static constexpr const char *name = "Kelvo Test Camera";
    // The camera that gives greyscale pictures only: the system's default, listed first.
    static constexpr const char *greyscaleName = "Kelvo Test IR Camera";

    static void set(State state);
    // The camera called `description` as Qt Multimedia lists it; nothing when the plugin was not
    // found.
    static std::optional<QCameraDevice> device(const char *description = name);
};

// Puts the fake camera back to "ok" when it goes.
struct FakeCameraReset {
    ~FakeCameraReset() { FakeCamera::set(FakeCamera::State::ok); }
};

} // namespace kelvo::test
