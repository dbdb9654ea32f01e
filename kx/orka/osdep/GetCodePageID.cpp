/*
 * Maps a locale name to a code page number: null or empty gives 0, the two known names give their
 * numbers, and any other name throws InvalidLocale.
 */
#include "kx/orka/osdep/GetCodePageID.h"

#include <cstring>

#include "kx/orka/exception/Exceptions.h"

namespace kx::orka::osdep {

std::uint32_t GetCodePageID(const char* localeName)
{
    if (!localeName || !*localeName)
        return 0; // CP_ACP
    if (std::strcmp(localeName, "US-ASCII") == 0)
        return 20127;
    if (std::strcmp(localeName, "cp932") == 0)
        return 932;
    throw exception::WithLocation(exception::InvalidLocale(), "kx\\orka\\osdep\\_GetCodePageID", 58);
}

} // namespace kx::orka::osdep
