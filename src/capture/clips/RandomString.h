// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace kelvo {

// `length` characters drawn uniformly from letters and digits
// ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") by the system's random
// generator. A negative length is a programming error.
QString randomString(int length);

} // namespace kelvo
