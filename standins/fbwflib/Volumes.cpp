#include "Volumes.h"

#include <windows.h>

#include "Names.h"
#include "WriteFilter.h"

namespace fbwfsim {

namespace {

using kx::common::DosDeviceTarget;

// The drive letters Windows knows now, as "C:".
std::vector<std::wstring> DriveLetters()
{
    std::vector<std::wstring> letters;
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
        if (drives & (1u << i))
            letters.push_back({static_cast<wchar_t>(L'A' + i), L':'});
    return letters;
}

// The \\?\Volume{GUID}\ name of a drive, or nothing.
std::wstring GuidNameOf(const std::wstring& letter)
{
    wchar_t guid[64];
    const std::wstring root = letter + L"\\";
    return GetVolumeNameForVolumeMountPointW(root.c_str(), guid, 64) ? guid : L"";
}

std::wstring WithoutTrailingBackslash(const std::wstring& name)
{
    return !name.empty() && name.back() == L'\\' ? name.substr(0, name.size() - 1) : name;
}

// The letter of a \\?\Volume{GUID} name, with or without the closing
// backslash, as Windows takes it.
std::wstring DriveLetterOfGuidName(const std::wstring& name)
{
    const std::wstring wanted = WithoutTrailingBackslash(name);
    for (const std::wstring& letter : DriveLetters())
        if (SameName(WithoutTrailingBackslash(GuidNameOf(letter)), wanted))
            return letter;
    return {};
}

// A drive that is a volume of this computer: not a folder given a letter of
// its own (subst: \??\C:\folder) and not a network share. The write filter
// protects volumes only.
bool IsLocalVolume(const std::wstring& letter, const std::wstring& target)
{
    return IsDeviceName(target) && GetDriveTypeW((letter + L"\\").c_str()) != DRIVE_REMOTE;
}

std::wstring LetterOf(const std::wstring& name)
{
    if (IsDriveLetter(name))
        return name;
    if (IsDeviceName(name))
        return DriveLetterOf(name);
    if (!kx::common::GuidDeviceName(name).empty())
        return DriveLetterOfGuidName(name);
    return {};
}

} // namespace

std::uint32_t VolumeDevice(const std::wstring& name, std::wstring& device)
{
    if (name.empty())
        return result::kInvalidParameter;
    const std::wstring letter = LetterOf(name);
    device = letter.empty() ? std::wstring() : DosDeviceTarget(letter);
    if (!device.empty() && !IsLocalVolume(letter, device))
        device.clear();
    return device.empty() ? result::kInvalidVolume : result::kSuccess;
}

std::wstring DriveLetterOf(const std::wstring& device)
{
    for (const std::wstring& letter : DriveLetters())
        if (SameName(DosDeviceTarget(letter), device))
            return letter;
    return {};
}

} // namespace fbwfsim
