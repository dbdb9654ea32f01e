#pragma once
// One change of apply: its sentence for people, and its record for scripts,
// the action, what it concerns and the value before and after it.
#include <cstdint>
#include <string>

namespace fbwfctl {

// Nothing (a step that changes nothing, such as reading the configuration
// again), a flag (the filter, compression, pre-allocation, a volume's
// protection, an exclusion), or a threshold in bytes.
enum class ChangeValue : unsigned char { None, Flag, Bytes };

struct Change {
    std::wstring description;
    const char* action;  // "set", "protect", "unprotect", "addExclusion", ...
    const char* setting; // the setting that "set" changes; null for the others
    std::wstring volume; // as tables show it; empty when none
    std::wstring path;   // empty when none
    ChangeValue kind;
    std::uint64_t before; // a flag as 0 or 1
    std::uint64_t after;
};

} // namespace fbwfctl
