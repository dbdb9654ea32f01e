#include "fbwfctl/binding/VolumeIdentity.h"

#include <windows.h>

#include <cwctype>

#include "fbwfctl/model/FilterName.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

namespace {

struct VolumeSearchTraits : kx::orka::osdep::NullIsInvalid<HANDLE> {
    static bool IsValid(Handle handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) noexcept { FindVolumeClose(handle); }
};
using VolumeSearch = kx::orka::osdep::UniqueHandle<VolumeSearchTraits>;

const std::wstring kDevicePrefix = L"\\Device\\";
const std::wstring kGuidPrefix = L"\\\\?\\Volume{";

// The first name a DOS device name maps to; empty when it maps to none.
std::wstring DosDeviceTarget(const std::wstring& name)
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

bool StartsWith(const std::wstring& name, const std::wstring& prefix)
{
    return name.size() >= prefix.size() && SameName(name.substr(0, prefix.size()), prefix);
}

bool IsDeviceName(const std::wstring& name)
{
    return name.size() > kDevicePrefix.size() && StartsWith(name, kDevicePrefix);
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// "C:", "c:" or "C:\" as "C:"; empty for any other name.
std::wstring LetterName(const std::wstring& name)
{
    const bool rooted = name.size() == 3 && name[2] == L'\\';
    if ((name.size() != 2 && !rooted) || name[1] != L':' || !IsAsciiLetter(name[0]))
        return {};
    const wchar_t letter = name[0] >= L'a' ? static_cast<wchar_t>(name[0] - (L'a' - L'A')) : name[0];
    return {letter, L':'};
}

// "\\?\Volume{01234567-89ab-cdef-0123-456789abcdef}\", with or without its
// last backslash, as the name of its DOS device, "Volume{...}"; empty for
// any other name.
std::wstring GuidDeviceName(const std::wstring& name)
{
    std::wstring rest = name;
    if (!rest.empty() && rest.back() == L'\\')
        rest.pop_back();
    if (rest.size() != kGuidPrefix.size() + 37 || !StartsWith(rest, kGuidPrefix) || rest.back() != L'}')
        return {};
    for (std::size_t i = 0; i < 36; ++i) {
        const wchar_t c = rest[kGuidPrefix.size() + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != L'-' : !iswxdigit(c))
            return {};
    }
    return rest.substr(4);
}

} // namespace

VolumeMap::VolumeMap()
{
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const std::wstring name{letter, L':'};
        const std::wstring device = DosDeviceTarget(name);
        // A drive made with subst maps to a folder, and a network drive is
        // no volume of this machine: the write filter protects neither.
        const UINT type = GetDriveTypeW((name + L"\\").c_str());
        if (!IsDeviceName(device) || type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR)
            continue;
        drives.push_back({name, device, type == DRIVE_FIXED || type == DRIVE_REMOVABLE});
    }
}

std::optional<Volume> VolumeMap::FromLetter(const std::wstring& letter) const
{
    for (const Drive& drive : drives)
        if (drive.letter == letter)
            return Volume{drive.letter, drive.device, {}};
    return std::nullopt;
}

std::optional<Volume> VolumeMap::FromDevice(const std::wstring& device) const
{
    for (const Drive& drive : drives)
        if (SameName(drive.device, device))
            return Volume{drive.letter, drive.device, {}};
    // A volume without a drive letter still has a GUID name.
    wchar_t guidName[MAX_PATH];
    const VolumeSearch search(FindFirstVolumeW(guidName, MAX_PATH));
    if (!search)
        return std::nullopt;
    do {
        const std::wstring target = DosDeviceTarget(GuidDeviceName(guidName));
        if (!target.empty() && SameName(target, device))
            return Volume{{}, target, {}};
    } while (FindNextVolumeW(search.Get(), guidName, MAX_PATH));
    return std::nullopt;
}

std::optional<Volume> VolumeMap::FromGuidName(const std::wstring& name) const
{
    const std::wstring dosName = GuidDeviceName(name);
    const std::wstring device = dosName.empty() ? std::wstring() : DosDeviceTarget(dosName);
    if (device.empty())
        return std::nullopt;
    for (const Drive& drive : drives)
        if (SameName(drive.device, device))
            return Volume{drive.letter, drive.device, {}};
    return Volume{{}, device, {}};
}

std::optional<Volume> VolumeMap::Resolve(const std::wstring& name) const
{
    if (HoldsNul(name))
        return std::nullopt;
    const std::wstring letter = LetterName(name);
    if (!letter.empty())
        return FromLetter(letter);
    if (IsDeviceName(name))
        return FromDevice(name);
    return FromGuidName(name);
}

Volume VolumeMap::Identify(const std::wstring& filterName) const
{
    std::optional<Volume> volume = Resolve(filterName);
    if (!volume) {
        volume = Volume{};
        if (IsDeviceName(filterName))
            volume->device = filterName;
        else
            volume->letter = LetterName(filterName);
    }
    volume->filterName = filterName;
    return *volume;
}

std::vector<Volume> VolumeMap::LocalDrives() const
{
    std::vector<Volume> local;
    for (const Drive& drive : drives)
        if (drive.local)
            local.push_back({drive.letter, drive.device, {}});
    return local;
}

} // namespace fbwfctl
