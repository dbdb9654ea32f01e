// Interim report: derives the status only. The full report reads the
// registry settings and shows a box or writes the event log.
#include "kx/orka/osdep/ReleaseAssert.h"

#include "kx/orka/exception/Exception.h"

namespace kx::orka::osdep {

std::int32_t ReportUnexpectedException(const std::exception& caught, const char*, std::int32_t) noexcept
{
    return exception::GetErrorCodeOf(caught);
}

void ReleaseAssert(const char*, const char*, std::int32_t) noexcept {}

int MessageBoxOnThread(HWND__*, const char*, const char*, unsigned int) noexcept
{
    return 0;
}

} // namespace kx::orka::osdep
