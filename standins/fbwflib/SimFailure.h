// A failure of the simulator itself (its state file, memory), carried up to
// the exported function as the Win32 error code it returns.
#pragma once
#include <windows.h>

#include <cstdint>
#include <exception>

namespace fbwfsim {

class SimFailure : public std::exception {
public:
    explicit SimFailure(std::uint32_t code) : code(code ? code : ERROR_GEN_FAILURE) {}
    const char* what() const noexcept override { return "write filter simulator failure"; }
    std::uint32_t Code() const noexcept { return code; }

private:
    std::uint32_t code;
};

// The thread's last error as a failure; never 0.
inline SimFailure LastError()
{
    return SimFailure(GetLastError());
}

} // namespace fbwfsim
