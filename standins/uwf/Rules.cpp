/*
 * Applies the UWF configuration and overlay methods to the in-memory Machine and returns each
 * method's ReturnValue code. Setters write only the `next` side of the filter, protection,
 * binding, exclusions, overlay type and maximum size. ProtectedNow and WriteToOverlay read the
 * `current` side, so what a setter stages is not what those checks see. Paths are first brought to
 * one form by Normalize and compared without regard to case through SameName. The overlay is a
 * list of files keyed by drive letter and path, whose byte counts sum into consumptionBytes.
 */
#include "Rules.h"

#include <algorithm>

#include "Schema.h"

namespace uwfsim {

namespace {

// A volume-relative path: from a backslash, without a drive, a stream, a
// doubled separator or a wildcard. A trailing backslash is dropped.
bool Normalize(const std::wstring& path, std::wstring& normal)
{
    if (path.empty() || path[0] != L'\\' || path.find_first_of(L":*?\"<>|/") != std::wstring::npos ||
        path.find(L"\\\\") != std::wstring::npos)
        return false;
    normal = path;
    if (normal.size() > 1 && normal.back() == L'\\')
        normal.pop_back();
    return true;
}

bool Listed(const std::vector<std::wstring>& list, const std::wstring& path)
{
    return std::any_of(list.begin(), list.end(), [&](const std::wstring& entry) { return SameName(entry, path); });
}

// What no exclusion may name: the volume's root, paging files anywhere, and
// the system folders of the volume Windows runs from.
bool Forbidden(const ComputerVolume& volume, const std::wstring& path)
{
    if (path == L"\\")
        return true;
    for (const wchar_t* paging : {L"\\pagefile.sys", L"\\swapfile.sys"})
        if (SameName(path, paging))
            return true;
    if (!IsSystemVolume(volume))
        return false;
    // Only these exact paths are refused; a path below them, such as \Windows\Temp, passes.
    for (const wchar_t* system : {L"\\Windows", L"\\Windows\\System32", L"\\Windows\\System32\\drivers"})
        if (SameName(path, system))
            return true;
    return false;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Parent(const std::wstring& path)
{
    const std::size_t last = path.rfind(L'\\');
    return last == 0 ? L"\\" : path.substr(0, last);
}

bool ProtectedNow(const Machine& machine, const ComputerVolume& volume)
{
    const VolumeSettings* settings = FindSettings(machine, volume.letter);
    // Both the filter and the volume's protection must be on in the current settings; a volume
    // with no settings counts as unprotected.
    return machine.filter.current && settings && settings->protection.current;
}

std::vector<OverlayFile>::iterator FindOverlayFile(Machine& machine, const ComputerVolume& volume,
                                                   const std::wstring& path)
{
    return std::find_if(machine.overlay.begin(), machine.overlay.end(), [&](const OverlayFile& file) {
        return SameName(file.letter, volume.letter) && SameName(file.path, path);
    });
}

// This empty list is returned by reference when a volume has no settings, so Exclusions never
// returns a reference to a temporary.
const std::vector<std::wstring> kNoExclusions;

bool BelowExclusion(const std::vector<std::wstring>& exclusions, const std::wstring& path)
{
    return std::any_of(exclusions.begin(), exclusions.end(), [&](const std::wstring& entry) {
        // An entry covers itself and anything below it: \Data covers \Data\a.txt but not
        // \Database.
        return SameName(entry, path) || (path.size() > entry.size() && path[entry.size()] == L'\\' &&
                                         SameName(entry, path.substr(0, entry.size())));
    });
}

} // namespace

std::uint32_t SetFilter(Machine& machine, bool enabled)
{
    machine.filter.next = enabled;
    return returns::kDone;
}

std::uint32_t SetProtection(Machine& machine, const ComputerVolume& volume, bool protect)
{
    Settings(machine, volume.letter).protection.next = protect;
    return returns::kDone;
}

std::uint32_t SetBindByDriveLetter(Machine& machine, const ComputerVolume& volume, bool byLetter)
{
    Settings(machine, volume.letter).bindByDriveLetter.next = byLetter;
    return returns::kDone;
}

std::uint32_t AddExclusion(Machine& machine, const ComputerVolume& volume, const std::wstring& path)
{
    std::wstring normal;
    // The forbidden paths are checked only when adding, so RemoveExclusion still removes any entry
    // that is listed.
    if (!Normalize(path, normal) || Forbidden(volume, normal))
        return returns::kInvalidParameter;
    // A folder must exist to be excluded; a file may come later, in a folder
    // that exists.
    if (!IsFolder(OnVolume(volume, Parent(normal))))
        return returns::kNotFound;
    std::vector<std::wstring>& next = Settings(machine, volume.letter).exclusions.next;
    // Adding an entry already listed, in any case, still reports success and adds no duplicate.
    if (!Listed(next, normal))
        next.push_back(normal);
    return returns::kDone;
}

std::uint32_t RemoveExclusion(Machine& machine, const ComputerVolume& volume, const std::wstring& path)
{
    std::wstring normal;
    if (!Normalize(path, normal))
        return returns::kInvalidParameter;
    std::vector<std::wstring>& next = Settings(machine, volume.letter).exclusions.next;
    const auto listed =
        std::find_if(next.begin(), next.end(), [&](const std::wstring& entry) { return SameName(entry, normal); });
    if (listed == next.end())
        return returns::kNotFound;
    next.erase(listed);
    return returns::kDone;
}

std::uint32_t RemoveAllExclusions(Machine& machine, const ComputerVolume& volume)
{
    Settings(machine, volume.letter).exclusions.next.clear();
    return returns::kDone;
}

const std::vector<std::wstring>& Exclusions(const Machine& machine, const ComputerVolume& volume, bool current)
{
    const VolumeSettings* settings = FindSettings(machine, volume.letter);
    return settings ? settings->exclusions.In(current) : kNoExclusions;
}

std::uint32_t FindExclusion(const Machine& machine, const ComputerVolume& volume, bool current,
                            const std::wstring& path, bool& found)
{
    std::wstring normal;
    if (!Normalize(path, normal))
        return returns::kInvalidParameter;
    // Searches the current or the next list, as the caller asks; a path that fails Normalize is an
    // invalid parameter rather than not found.
    found = Listed(Exclusions(machine, volume, current), normal);
    return returns::kDone;
}

std::uint32_t CommitFile(Machine& machine, const ComputerVolume& volume, const std::wstring& path)
{
    std::wstring normal;
    if (!Normalize(path, normal) || normal == L"\\")
        return returns::kInvalidParameter;
    if (!ProtectedNow(machine, volume))
        return returns::kInvalidOperation;
    const auto cached = FindOverlayFile(machine, volume, normal);
    if (cached == machine.overlay.end()) {
        // A file the overlay does not hold is on the volume as it stands.
        return IsFile(OnVolume(volume, normal)) ? returns::kDone : returns::kNotFound;
    }
    // Committed files keep their place in the overlay until the restart.
    cached->committed = true;
    return returns::kDone;
}

std::uint32_t CommitFileDeletion(Machine& machine, const ComputerVolume& volume, const std::wstring& path)
{
    std::wstring normal;
    if (!Normalize(path, normal) || normal == L"\\")
        return returns::kInvalidParameter;
    if (!ProtectedNow(machine, volume))
        return returns::kInvalidOperation;
    // The file is deleted from the real volume first; only after that succeeds is its overlay
    // entry, if any, dropped.
    const std::wstring onDisk = OnVolume(volume, normal);
    if (!IsFile(onDisk))
        return returns::kNotFound;
    if (!DeleteFileW(onDisk.c_str()))
        return static_cast<std::uint32_t>(WBEM_E_ACCESS_DENIED);
    const auto cached = FindOverlayFile(machine, volume, normal);
    if (cached != machine.overlay.end())
        machine.overlay.erase(cached);
    return returns::kDone;
}

std::uint32_t SetWarningThreshold(Machine& machine, std::uint32_t megabytes)
{
    // Zero means no threshold and skips the check; otherwise the warning must stay below the
    // critical threshold. With critical at 1024, a warning of 1024 fails and 1023 is accepted.
    if (megabytes != 0 && machine.criticalMb != 0 && megabytes >= machine.criticalMb)
        return returns::kInvalidParameter;
    machine.warningMb = megabytes;
    return returns::kDone;
}

std::uint32_t SetCriticalThreshold(Machine& machine, std::uint32_t megabytes)
{
    // This is the same rule from the other side: with the warning at 512, a critical threshold of
    // 512 fails and 513 passes.
    if (megabytes != 0 && machine.warningMb != 0 && megabytes <= machine.warningMb)
        return returns::kInvalidParameter;
    machine.criticalMb = megabytes;
    return returns::kDone;
}

std::uint32_t SetOverlayType(Machine& machine, std::uint32_t type)
{
    // Only types 0 and 1 are accepted, and no change is allowed while the filter is currently on.
    if (type > 1)
        return returns::kInvalidParameter;
    if (machine.filter.current)
        return returns::kInvalidOperation;
    // The check uses the staged size, so the size must reach kSmallestDiskOverlayMb before
    // switching to type 1; SetMaximumSize enforces the same floor from the other side.
    if (type == 1 && static_cast<std::uint32_t>(machine.maximumSizeMb.next) < kSmallestDiskOverlayMb)
        return returns::kInvalidParameter;
    machine.overlayType.next = type;
    return returns::kDone;
}

std::uint32_t SetMaximumSize(Machine& machine, std::uint32_t megabytes)
{
    // MaximumSize is an sint32.
    if (megabytes == 0 || megabytes > INT32_MAX)
        return returns::kInvalidParameter;
    if (machine.filter.current)
        return returns::kInvalidOperation;
    // While type 1 is staged, the size may not drop below that floor.
    if (machine.overlayType.next == 1 && megabytes < kSmallestDiskOverlayMb)
        return returns::kInvalidParameter;
    machine.maximumSizeMb.next = static_cast<std::int32_t>(megabytes);
    return returns::kDone;
}

std::uint32_t OverlayFilesOf(const Machine& machine, const ComputerVolume& volume, std::vector<OverlayFile>& files)
{
    if (!IsNtfs(volume))
        return returns::kNotSupported;
    const DWORD cluster = ClusterBytes(volume);
    // Only this volume's files are listed, and only those of at least one cluster; smaller files
    // are left out.
    for (const OverlayFile& file : machine.overlay)
        if (SameName(file.letter, volume.letter) && file.bytes >= cluster)
            files.push_back(file);
    return returns::kDone;
}

std::uint32_t WriteToOverlay(Machine& machine, const ComputerVolume& volume, const std::wstring& path,
                             std::uint64_t bytes, bool& writtenThrough)
{
    writtenThrough = false;
    std::wstring normal;
    if (!Normalize(path, normal) || normal == L"\\")
        return ERROR_INVALID_PARAMETER;
    if (!machine.filter.current)
        return ERROR_INVALID_FUNCTION;
    if (!ProtectedNow(machine, volume))
        return ERROR_INVALID_DRIVE;
    // A write under a current exclusion goes to the volume directly and leaves the overlay and its
    // consumption unchanged.
    if (BelowExclusion(Exclusions(machine, volume, true), normal)) {
        writtenThrough = true;
        return ERROR_SUCCESS;
    }
    const auto cached = FindOverlayFile(machine, volume, normal);
    if (cached != machine.overlay.end()) {
        // Rewriting a file replaces its size in the total: with 1000 bytes consumed, a 100-byte
        // file rewritten as 40 bytes gives 1000 - 100 + 40 = 940. The min keeps the subtraction
        // from wrapping below zero, and the rewrite clears the committed mark.
        machine.consumptionBytes -= std::min(machine.consumptionBytes, cached->bytes);
        cached->bytes = bytes;
        cached->committed = false;
    } else {
        machine.overlay.push_back({volume.letter, normal, bytes, false});
    }
    machine.consumptionBytes += bytes;
    return ERROR_SUCCESS;
}

} // namespace uwfsim
