#pragma once
// The generic failures of the library, each with its fixed code and text.
#include "kx/orka/TaskString.h"
#include "kx/orka/exception/Exception.h"

namespace kx::orka::exception {

KX_FIXED_EXCEPTION(OutOfRange, Exception, 0x8ABC7007u, "Out of range");
KX_FIXED_EXCEPTION(ObjectAlreadyExists, Exception, 0x8ABC7009u, "Object already exists");
KX_FIXED_EXCEPTION(InvalidOperation, Exception, 0x8ABC700Eu, "Invalid operation");
KX_FIXED_EXCEPTION(InvalidArgument, Exception, 0x8ABC700Fu, "Invalid argument(s)");
KX_FIXED_EXCEPTION(BufferOverflow, Exception, 0x8ABC7017u, "Buffer overflowed");
KX_FIXED_EXCEPTION(InvalidLocale, Exception, 0x8ABC7024u, "Invalid locale");
KX_FIXED_EXCEPTION(InvalidSequence, Exception, 0x8ABC7030u, "Invalid UTF8 encoding sequence");
KX_FIXED_EXCEPTION(UnableToConvert, Exception, 0x8ABC7034u, "Unable to convert.");

// An invalid argument with a detail: "Invalid argument(s): " + detail.
class InvalidArgument2 : public InvalidArgument {
public:
    explicit InvalidArgument2(const TaskString& detail) : message(TaskString("Invalid argument(s): ") + detail) {}
    const char* what() const noexcept override { return message.CStr(); }

private:
    TaskString message;
};

// Access to a named object was refused: "Access denied: " + name.
class AccessDenied : public Exception {
public:
    explicit AccessDenied(const TaskWString& name);
    const char* what() const noexcept override { return message.CStr(); }
    std::int32_t GetErrorCode() const noexcept override { return std::int32_t(0x8ABC7019u); }

private:
    TaskString message;
};

} // namespace kx::orka::exception
