#pragma once
// Text and lists in and out of the host runtime's handles. Every write goes
// through the host's memory functions, so the host owns what it receives.
#include <cstdint>

#include "kx/orka/TaskString.h"
#include "kx/orka/osdep/LocalWideText.h"
#include "kx/strata/fbwf/NameSet.h"
#include "kxfbwfapi.h"

namespace kx::strata::fbwf {

using HostStrHandle = KxHostString;              // count, then ANSI bytes
using HostStringArrayHandle = KxHostStringArray; // count, then string handles
using HostNumberArrayHandle = KxHostNumberArray; // count, then packed 8-byte numbers

// The handle's text in UTF-16; a null handle or a count of 0 is empty.
orka::osdep::LocalWideText ReadHostString(HostStrHandle handle);

// Each writer takes the address of a handle variable; a null variable gets a
// new handle.
void WriteHostBytes(const char* bytes, std::uint32_t length, HostStrHandle* variable);
void WriteHostString(const orka::TaskWString& text, HostStrHandle* variable);
void WriteHostString(const wchar_t* text, std::uint32_t length, HostStrHandle* variable);
void ResizeHostStringArray(std::int32_t count, HostStringArrayHandle* variable);
void ResizeHostNumberArray(std::int32_t count, HostNumberArrayHandle* variable);
void WriteHostStringArray(const NameSet& names, HostStringArrayHandle* variable);

// Refuses an array whose stored count is negative, as the resizes do, for
// an export that must refuse it before filling any other array.
void RequireSoundCount(HostStringArrayHandle array);
void RequireSoundCount(HostNumberArrayHandle array);

// Element i of an array of string handles.
HostStrHandle* StringElement(HostStringArrayHandle array, std::int32_t i);
// Stores element i of an array of 8-byte numbers (packed right after the
// count, so not 8-byte aligned).
void StoreHostNumber(HostNumberArrayHandle array, std::int32_t i, std::uint64_t value);

} // namespace kx::strata::fbwf
