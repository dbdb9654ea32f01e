#include "Volumes.h"

#include <windows.h>

#include "Names.h"
#include "WriteFilter.h"

namespace fbwfsim {

namespace {

constexpr wchar_t kDevicePrefix[] = L"\\Device\\";
constexpr wchar_t kGuidPrefix[] = L"\\\\?\\Volume{";

bool StartsWith(const std::wstring& name, const wchar_t* prefix)
{
    const std::wstring start(prefix);
    return name.size() > start.size() && SameName(name.substr(0, start.size()), start);
}

// The first target of a DOS device name such as "C:", or nothing.
std::wstring DosDeviceTarget(const std::wstring& letter)
{
    std::vector<wchar_t> target(MAX_PATH);
    for (;;) {
        const DWORD length = QueryDosDeviceW(letter.c_str(), target.data(), static_cast<DWORD>(target.size()));
        if (length > 0)
            return target.data();
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || target.size() >= 32768)
            return {};
        target.resize(target.size() * 2);
    }
}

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
    return StartsWith(target, kDevicePrefix) && GetDriveTypeW((letter + L"\\").c_str()) != DRIVE_REMOTE;
}

std::wstring LetterOf(const std::wstring& name)
{
    if (IsDriveLetter(name))
        return name;
    if (StartsWith(name, kDevicePrefix))
        return DriveLetterOf(name);
    if (StartsWith(name, kGuidPrefix))
        return DriveLetterOfGuidName(name);
    return {};
}

} // namespace

bool IsDeviceName(const std::wstring& name)
{
    return StartsWith(name, kDevicePrefix);
}

bool IsDriveLetter(const std::wstring& name)
{
    if (name.size() != 2 || name[1] != L':')
        return false;
    const wchar_t letter = name[0];
    return (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
}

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
