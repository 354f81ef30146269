#include <kelvo/Version.h>

namespace kelvo {

const char *version()
{
    return KELVO_VERSION;
}

} // namespace kelvo
