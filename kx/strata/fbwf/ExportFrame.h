#pragma once
// What every export does with its arguments and its failures.
#include <cstdint>
#include <exception>

#include "kx/orka/exception/Exception.h"
#include "kx/strata/fbwf/HostHandles.h"

namespace kx::strata::fbwf {

// The host's boolean: true only for the byte 1.
bool IsHostTrue(const std::uint8_t* flag);

// Input and output pointers the write filter's answers go through must exist.
void RequireArgument(const void* pointer, const char* what);

// An expected failure: its description into the caller's error handle, its
// status returned. A description that cannot be stored is reported instead;
// the status stays the failure's own.
std::int32_t ReturnDescribed(const orka::exception::Exception& failure, HostStrHandle error,
                             std::int32_t line) noexcept;

// An unexpected failure: reported, its status returned, the error handle left
// as the caller passed it.
std::int32_t ReturnReported(const std::exception& failure, std::int32_t line) noexcept;

// Something that is not even a standard exception.
std::int32_t ReturnReportedUnknown(std::int32_t line) noexcept;

} // namespace kx::strata::fbwf
