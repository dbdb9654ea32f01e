#pragma once
// A failure reported by the host runtime: its code travels to the caller as
// the status, its text (from the runtime) as the description.
#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/orka/exception/Exception.h"

namespace kx::orka::qn {

class QNErrorException : public exception::Exception {
public:
    explicit QNErrorException(std::int32_t code);             // text from the host runtime
    QNErrorException(std::int32_t code, const char* context); // text given here

    const char* what() const noexcept override { return message.CStr(); }
    std::int32_t GetErrorCode() const noexcept override { return code; }

private:
    TaskString message;
    std::int32_t code;
};

// The host runtime's text for a code, or a fixed fallback.
TaskString GetQNErrorText(std::int32_t code);

// "Error Code: <decimal> (<8 hex digits>): "
TaskString QNErrorPrefix(std::int32_t code);

} // namespace kx::orka::qn
