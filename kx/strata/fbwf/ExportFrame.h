#pragma once
// What every export does with its arguments and its failures.
#include <cstdint>
#include <exception>
#include <type_traits>
#include <typeinfo>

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

// A class of an export's list: its type, and a test of a failure for it
// (the failure as that class, or null when it is not one).
struct ListedClass {
    const std::type_info* type;
    const orka::exception::Exception* (*as)(const orka::exception::Exception& failure) noexcept;
};

template <class Listed>
const orka::exception::Exception* AsListed(const orka::exception::Exception& failure) noexcept
{
    static_assert(std::is_base_of_v<orka::exception::Exception, Listed>, "a listed failure has a description");
    return dynamic_cast<const Listed*>(&failure);
}

// True when no class of the list derives from another class of it.
template <class First, class... Rest>
constexpr bool NoneDerivesFromAnother()
{
    if constexpr (sizeof...(Rest) == 0)
        return true;
    else
        return ((!std::is_base_of_v<First, Rest> && !std::is_base_of_v<Rest, First>)&&...) &&
               NoneDerivesFromAnother<Rest...>();
}

// A failure of the library's tree, sorted by the export's list in order: the
// first class that it is one of has its description written, as a catch
// clause of that class in that place would; past the list, it is reported.
// Since no listed class derives from another, a failure of exactly a listed
// class is first of all that one: a comparison of types finds it, and only a
// failure of some other class pays a cast for each. Either way a refusal
// costs one throw and one unwind, wherever its class stands in the list.
std::int32_t ReturnClassified(const orka::exception::Exception& failure, const ListedClass* first,
                              const ListedClass* last, HostStrHandle error, std::int32_t line) noexcept;

// An export: runs its body and returns 0, or sorts what the body throws by
// the export's catch list, in order. No exception leaves.
template <class... Listed, class Body>
std::int32_t RunExport(std::int32_t line, HostStrHandle error, Body body) noexcept
{
    static_assert(NoneDerivesFromAnother<Listed...>(), "a failure of a listed class is of no other listed class");
    static constexpr ListedClass listed[] = {{&typeid(Listed), &AsListed<Listed>}...};
    try {
        body();
        return 0;
    } catch (const orka::exception::Exception& failure) {
        return ReturnClassified(failure, listed, listed + sizeof...(Listed), error, line);
    } catch (const std::exception& failure) {
        return ReturnReported(failure, line);
    } catch (...) {
        return ReturnReportedUnknown(line);
    }
}

} // namespace kx::strata::fbwf
