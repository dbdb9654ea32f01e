// The key of a simulated machine: its state file's full path in upper case,
// hashed, so that two spellings of one path are one machine and two state
// files are two. Kernel object names may not hold backslashes, hence the
// hash. The stand-in names its own lock by it, and so does any program that
// keeps a lock per simulated machine.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace fbwfsim {

inline std::wstring StatePathKey(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    full.resize(length && length < full.size() ? length : 0);
    if (full.empty())
        full = path;
    std::wstring upper(full.size(), L'\0');
    if (!full.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()), &upper[0],
                     static_cast<int>(upper.size()));
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (wchar_t c : upper) {
        hash = (hash ^ (c & 0xFF)) * 16777619u;
        hash = (hash ^ (c >> 8)) * 16777619u;
    }
    wchar_t key[16];
    std::swprintf(key, 16, L"%08lX", static_cast<unsigned long>(hash));
    return key;
}

} // namespace fbwfsim
