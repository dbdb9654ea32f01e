#include "kx/orka/osdep/LocalWideText.h"

#include "kx/orka/osdep/AnsiToWide.h"

namespace kx::orka::osdep {

LocalWideText::LocalWideText(const char* narrow, std::uint32_t narrowLength, const char* localeName)
    : text(local), length(TryAnsiToWide(narrow, narrowLength, local, kRoom - 1, localeName))
{
    local[length] = L'\0';
    // Too long for the buffer, or not convertible: AnsiToWide sizes it, or
    // throws what it throws for such text.
    if (length == 0 && narrowLength != 0) {
        text = spilled.emplace(AnsiToWide(narrow, narrowLength, localeName)).CStr();
        length = spilled->Length();
    }
}

} // namespace kx::orka::osdep
