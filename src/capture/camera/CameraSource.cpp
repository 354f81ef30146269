// SPDX-License-Identifier: Apache-2.0
#include "capture/camera/CameraSource.h"

#include <chrono>

namespace kelvo {

qint64 captureClock()
{
    using namespace std::chrono;
    // The steady clock does not jump with wall-clock changes; only differences between its values
    // carry meaning.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace kelvo
