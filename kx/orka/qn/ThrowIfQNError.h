#pragma once
#include <cstdint>

namespace kx::orka::qn {

// Nothing for 0; otherwise a QNErrorException with the host's text.
void ThrowIfQNError(std::int32_t code);
// Nothing for 0; otherwise a QNErrorException with the given text.
void ThrowIfQNError(std::int32_t code, const char* context);

} // namespace kx::orka::qn
