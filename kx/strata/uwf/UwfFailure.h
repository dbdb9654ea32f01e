#pragma once
// A refusal of COM, of WMI or of a UWF method, by its HRESULT. The write
// filter's operations turn it into the library's status for what they did.
#include <windows.h>

#include <exception>

namespace kx::strata::uwf {

class UwfFailure : public std::exception {
public:
    explicit UwfFailure(HRESULT result) noexcept : result(result) {}
    HRESULT Result() const noexcept { return result; }
    const char* what() const noexcept override { return "Unified Write Filter call failed"; }

private:
    HRESULT result;
};

// Returns for a success; throws UwfFailure for every failure.
inline void ThrowIfFailed(HRESULT result)
{
    if (FAILED(result))
        throw UwfFailure(result);
}

} // namespace kx::strata::uwf
