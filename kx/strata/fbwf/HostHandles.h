#pragma once
// Text and lists in and out of the host runtime's handles. Every write goes
// through the host's memory functions, so the host owns what it receives.
#include <cstdint>

#include "hostlink/HostFunctions.h"
#include "kx/orka/TaskString.h"
#include "kx/strata/fbwf/NameSet.h"

namespace kx::strata::fbwf {

using HostStrHandle = hostlink::HostHandle;   // count, then ANSI bytes
using HostArrayHandle = hostlink::HostHandle; // count, then packed elements

// The handle's text in UTF-16; a null handle or a count of 0 is empty.
orka::TaskWString ReadHostString(HostStrHandle handle);

// Each writer takes the address of a handle variable; a null variable gets a
// new handle.
void WriteHostBytes(const char* bytes, std::uint32_t length, HostStrHandle* variable);
void WriteHostString(const orka::TaskWString& text, HostStrHandle* variable);
void ResizeHostStringArray(std::int32_t count, HostArrayHandle* variable);
void ResizeHostNumberArray(std::int32_t count, HostArrayHandle* variable);
void WriteHostStringArray(const NameSet& names, HostArrayHandle* variable);

// Element i of an array of string handles.
HostStrHandle* StringElement(HostArrayHandle array, std::int32_t i);
// Stores element i of an array of 8-byte numbers (packed right after the
// count, so not 8-byte aligned).
void StoreHostNumber(HostArrayHandle array, std::int32_t i, std::uint64_t value);

} // namespace kx::strata::fbwf
