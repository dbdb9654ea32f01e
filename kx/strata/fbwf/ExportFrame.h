#pragma once
// What every export does with its arguments and its failures.
#include <cstdint>
#include <exception>
#include <type_traits>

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

// The status of the exception being handled, which no class of the export's
// list matched: a standard exception is reported, anything else too.
std::int32_t ReturnUnlisted(std::int32_t line) noexcept;

// The status of the exception being handled: the first class of the list that
// catches it has its description written, as a catch clause of that class in
// that place would; past the list, ReturnUnlisted.
template <class Listed, class... Rest>
std::int32_t ReturnCaught(HostStrHandle error, std::int32_t line) noexcept
{
    static_assert(std::is_base_of_v<orka::exception::Exception, Listed>, "a listed failure has a description");
    try {
        throw;
    } catch (const Listed& failure) {
        return ReturnDescribed(failure, error, line);
    } catch (...) {
        if constexpr (sizeof...(Rest) == 0)
            return ReturnUnlisted(line);
        else
            return ReturnCaught<Rest...>(error, line);
    }
}

// An export: runs its body and returns 0, or sorts what the body throws by
// the export's catch list, in order. No exception leaves.
template <class... Listed, class Body>
std::int32_t RunExport(std::int32_t line, HostStrHandle error, Body body) noexcept
{
    try {
        body();
        return 0;
    } catch (...) {
        return ReturnCaught<Listed...>(error, line);
    }
}

} // namespace kx::strata::fbwf
