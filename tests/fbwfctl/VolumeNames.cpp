/*
 * Gives the spellings one drive can be named by: the letter as given, the letter with its first
 * character in lower case, the device path QueryDosDeviceW maps it to, and the volume GUID path of
 * its root. Each lookup stops the test through REQUIRE if Windows cannot answer.
 */
#include "fbwfctl/VolumeNames.h"

#include <windows.h>

#include <doctest/doctest.h>

namespace fbwfctltest {

std::wstring DeviceName(const std::wstring& letter)
{
    wchar_t target[MAX_PATH];
    REQUIRE(QueryDosDeviceW(letter.c_str(), target, MAX_PATH) != 0);
    return target;
}

std::wstring GuidName(const std::wstring& letter)
{
    wchar_t name[MAX_PATH];
    // The mount-point lookup needs the root with a trailing backslash, so "C:" becomes "C:\".
    REQUIRE(GetVolumeNameForVolumeMountPointW((letter + L"\\").c_str(), name, MAX_PATH));
    return name;
}

std::vector<std::wstring> VolumeNames(const std::wstring& letter)
{
    std::wstring lower = letter;
    lower[0] = static_cast<wchar_t>(towlower(lower[0]));
    return {letter, lower, DeviceName(letter), GuidName(letter)};
}

} // namespace fbwfctltest
