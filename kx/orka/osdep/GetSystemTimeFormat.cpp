#include "kx/orka/osdep/GetSystemTimeFormat.h"

#include <windows.h>

#include "kx/orka/osdep/LocalePictureToFormat.h"

namespace kx::orka::osdep {

TaskWString GetSystemTimeFormat()
{
    return GetUserPictureFormat(LOCALE_STIMEFORMAT, "kx\\orka\\osdep\\GetSystemTimeFormat", __LINE__);
}

} // namespace kx::orka::osdep
