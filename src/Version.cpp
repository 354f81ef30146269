// SPDX-License-Identifier: Apache-2.0
#include <kelvo/Version.h>

namespace kelvo {

const char *version()
{
    return KELVO_VERSION;
}

} // namespace kelvo
