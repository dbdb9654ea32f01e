/*
 * Reads a table of the drive letters A to Z once, with each letter's device and whether it is
 * local. Names of three forms resolve against it: a drive letter through the table, and a device
 * name through the table or else by walking every volume's GUID name. A GUID name maps to its
 * device. Identify turns the filter's own names into a Volume and keeps an unresolved name as a
 * volume of its own.
 */
#include "fbwfctl/binding/VolumeIdentity.h"

#include <windows.h>

#include "common/VolumeNames.h"
#include "fbwfctl/model/FilterName.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

namespace {

struct VolumeSearchTraits : kx::orka::osdep::NullIsInvalid<HANDLE> {
    // FindFirstVolumeW fails with INVALID_HANDLE_VALUE rather than null, so both count as invalid
    // and neither reaches FindVolumeClose.
    static bool IsValid(Handle handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) noexcept { FindVolumeClose(handle); }
};
using VolumeSearch = kx::orka::osdep::UniqueHandle<VolumeSearchTraits>;

using kx::common::DosDeviceTarget;
using kx::common::DriveLetterName;
using kx::common::GuidDeviceName;
using kx::common::IsDeviceName;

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
        // Fixed and removable drives are local. Other types, such as DRIVE_CDROM, stay in the
        // table for resolving but are left out of LocalDrives.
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
    // A volume found only by GUID name has an empty letter.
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
    // A GUID name that cannot be converted gives an empty DOS name and no lookup.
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
    // Windows APIs stop at a NUL, so "C:" with a NUL and more text after it would pass for "C:".
    if (HoldsNul(name))
        return std::nullopt;
    const std::wstring letter = DriveLetterName(name);
    if (!letter.empty())
        return FromLetter(letter);
    if (IsDeviceName(name))
        return FromDevice(name);
    return FromGuidName(name);
}

Volume VolumeMap::Identify(const std::wstring& filterName) const
{
    std::optional<Volume> volume = Resolve(filterName);
    // An unresolved device name keeps its device, so for example an absent \Device\HarddiskVolume9
    // still compares by device. Any other name keeps its letter form, which is empty when it is no
    // letter.
    if (!volume) {
        volume = Volume{};
        if (IsDeviceName(filterName))
            volume->device = filterName;
        else
            volume->letter = DriveLetterName(filterName);
    }
    // Set in every case, so later library queries use the filter's exact spelling.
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
