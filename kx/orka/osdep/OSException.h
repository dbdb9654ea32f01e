#pragma once
// Operating-system failures: Win32 error numbers and runtime-library errno
// values, with the system's own text and a mapped status code.
#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/orka/exception/Exception.h"

namespace kx::orka::osdep {

class OSException : public exception::Exception {
public:
    OSException();
    OSException(const TaskString& message, std::int32_t code);

    const char* what() const noexcept override { return message.CStr(); }
    std::int32_t GetErrorCode() const noexcept override { return 42; }
    virtual std::int32_t GetOSErrorCode() const noexcept { return code; }

protected:
    TaskString message;
    std::int32_t code;
};

class WinError : public OSException {
public:
    WinError(); // the calling thread's last error
    explicit WinError(std::int32_t code);
    WinError(const TaskString& message, std::int32_t code);

    std::int32_t GetErrorCode() const noexcept override;

private:
    void TakeSystemText();
};

class PosixError : public OSException {
public:
    PosixError(); // the calling thread's errno

    std::int32_t GetErrorCode() const noexcept override;

private:
    explicit PosixError(int saved);
};

} // namespace kx::orka::osdep
