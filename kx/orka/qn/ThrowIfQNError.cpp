/*
 * Turns host runtime statuses into exceptions: zero passes, and any other code throws a
 * QNErrorException tagged with this file's source name.
 */
#include "kx/orka/qn/ThrowIfQNError.h"

#include "kx/orka/qn/QNErrorException.h"

namespace kx::orka::qn {

namespace {
constexpr const char* kSource = "kx/orka/qn/ThrowIfQNError";
}

void ThrowIfQNError(std::int32_t code)
{
    if (code != 0)
        throw exception::WithLocation(QNErrorException(code), kSource, 75);
}

void ThrowIfQNError(std::int32_t code, const char* context)
{
    if (code != 0)
        throw exception::WithLocation(QNErrorException(code, context), kSource, 61);
}

} // namespace kx::orka::qn
