#pragma once
#include <cstdint>

namespace kx::orka::osdep {

// Code page for a locale name: "" is the system ANSI code page. Names are
// matched exactly; an unknown one is InvalidLocale.
std::uint32_t GetCodePageID(const char* localeName);

} // namespace kx::orka::osdep
