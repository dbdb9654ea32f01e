#include "kx/orka/osdep/GetSystemDateFormat.h"

#include <windows.h>

#include "kx/orka/osdep/LocalePictureToFormat.h"

namespace kx::orka::osdep {

TaskWString GetSystemDateFormat()
{
    return GetUserPictureFormat(LOCALE_SSHORTDATE, "kx\\orka\\osdep\\GetSystemDateFormat", __LINE__);
}

} // namespace kx::orka::osdep
