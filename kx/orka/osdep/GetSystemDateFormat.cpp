/*
 * Makes a picture format from the user's short-date picture. GetSystemDateFormat builds a fresh
 * UserPictureFormat on each call.
 */
#include "kx/orka/osdep/GetSystemDateFormat.h"

#include <windows.h>

#include "kx/orka/osdep/LocalePictureToFormat.h"

namespace kx::orka::osdep {

UserPictureFormat UserDateFormat()
{
    return UserPictureFormat(LOCALE_SSHORTDATE, "kx\\orka\\osdep\\GetSystemDateFormat", __LINE__);
}

TaskWString GetSystemDateFormat()
{
    return UserDateFormat().Get();
}

} // namespace kx::orka::osdep
