#pragma once
// How Windows names a volume, read alike by the tool and the simulated write
// filter: a drive letter (C:), the volume's device name
// (\Device\HarddiskVolume1) or its GUID name (\\?\Volume{...}\). Were the
// two to read a form differently, the tool would call a volume by a name the
// write filter refuses.
#include <windows.h>

#include <cwctype>
#include <string>

#include "kx/orka/osdep/UpperCaseUnit.h"

namespace kx::common {

inline const wchar_t kDevicePrefix[] = L"\\Device\\";
inline const wchar_t kGuidPrefix[] = L"\\\\?\\Volume{";

// Whether `name` is `prefix` followed by more, compared without regard to case.
inline bool HasNamePrefix(const std::wstring& name, const wchar_t* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != L'\0'; ++i)
        if (i >= name.size() || orka::osdep::UpperCaseUnit(name[i]) != orka::osdep::UpperCaseUnit(prefix[i]))
            return false;
    return name.size() > i;
}

// Whether `name` has the form of a volume device name (\Device\...).
inline bool IsDeviceName(const std::wstring& name)
{
    return HasNamePrefix(name, kDevicePrefix);
}

// "C:", "c:" or "C:\" as "C:"; empty for any other name.
inline std::wstring DriveLetterName(const std::wstring& name)
{
    const bool rooted = name.size() == 3 && name[2] == L'\\';
    if ((name.size() != 2 && !rooted) || name[1] != L':')
        return {};
    const wchar_t letter = name[0];
    if (letter >= L'a' && letter <= L'z')
        return {static_cast<wchar_t>(letter - (L'a' - L'A')), L':'};
    if (letter >= L'A' && letter <= L'Z')
        return {letter, L':'};
    return {};
}

// Whether `name` is a drive letter and its colon alone, such as "C:" or "d:".
inline bool IsDriveLetter(const std::wstring& name)
{
    return name.size() == 2 && !DriveLetterName(name).empty();
}

// "\\?\Volume{01234567-89ab-cdef-0123-456789abcdef}\", with or without its
// last backslash, as the name of its DOS device, "Volume{...}"; empty for
// any other name.
inline std::wstring GuidDeviceName(const std::wstring& name)
{
    const std::size_t prefixLength = std::char_traits<wchar_t>::length(kGuidPrefix);
    std::wstring rest = name;
    if (!rest.empty() && rest.back() == L'\\')
        rest.pop_back();
    if (rest.size() != prefixLength + 37 || !HasNamePrefix(rest, kGuidPrefix) || rest.back() != L'}')
        return {};
    for (std::size_t i = 0; i < 36; ++i) {
        const wchar_t c = rest[prefixLength + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != L'-' : !iswxdigit(c))
            return {};
    }
    return rest.substr(4);
}

// The first name a DOS device name ("C:", "Volume{...}") maps to; empty when
// it maps to none.
inline std::wstring DosDeviceTarget(const std::wstring& name)
{
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        if (QueryDosDeviceW(name.c_str(), &target[0], static_cast<DWORD>(target.size())) != 0)
            return target.c_str();
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || target.size() >= 32768)
            return {};
        target.resize(target.size() * 4);
    }
}

} // namespace kx::common
