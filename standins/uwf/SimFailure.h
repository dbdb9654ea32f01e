// A failure of the simulator itself (its state file, memory), carried up to
// the edge: a control function returns its Win32 code, a COM method the
// HRESULT of that code.
#pragma once
#include <windows.h>

#include <cstdint>
#include <exception>

namespace uwfsim {

class SimFailure : public std::exception {
public:
    explicit SimFailure(std::uint32_t code) : code(code ? code : ERROR_GEN_FAILURE) {}
    const char* what() const noexcept override { return "UWF simulator failure"; }
    std::uint32_t Code() const noexcept { return code; }

private:
    std::uint32_t code;
};

inline SimFailure LastError()
{
    return SimFailure(GetLastError());
}

} // namespace uwfsim
