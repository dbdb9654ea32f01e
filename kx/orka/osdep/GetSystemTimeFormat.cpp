/*
 * Makes a picture format from the user's time picture. GetSystemTimeFormat builds a fresh
 * UserPictureFormat on each call.
 */
#include "kx/orka/osdep/GetSystemTimeFormat.h"

#include <windows.h>

#include "kx/orka/osdep/LocalePictureToFormat.h"

namespace kx::orka::osdep {

UserPictureFormat UserTimeFormat()
{
    return UserPictureFormat(LOCALE_STIMEFORMAT, "kx\\orka\\osdep\\GetSystemTimeFormat", __LINE__);
}

TaskWString GetSystemTimeFormat()
{
    return UserTimeFormat().Get();
}

} // namespace kx::orka::osdep
