/*
 * Maps a caught standard exception to a status code: the library's own exceptions give their code,
 * allocation failures a fixed host code, anything else one generic code.
 */
#include "kx/orka/exception/Exception.h"

#include <new>

namespace kx::orka::exception {

std::int32_t GetErrorCodeOf(const std::exception& caught) noexcept
{
    if (const auto* own = dynamic_cast<const Exception*>(&caught))
        return own->GetErrorCode();
    if (dynamic_cast<const std::bad_alloc*>(&caught))
        return 2; // the host's own out-of-memory code
    return static_cast<std::int32_t>(0x80004005u);
}

} // namespace kx::orka::exception
