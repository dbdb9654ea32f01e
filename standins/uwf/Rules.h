// What each method does to the machine, by Microsoft's rules, and the
// ReturnValue it answers (docs/uwf.md lists them): 0 done, else a WMI status.
// Changes go to the next session; the thresholds alone apply at once.
#pragma once
#include <windows.h>
#include <wbemcli.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Machine.h"
#include "Volumes.h"

namespace uwfsim {

namespace returns {
constexpr std::uint32_t kDone = 0;
// A path, size, type or threshold the method does not take.
constexpr std::uint32_t kInvalidParameter = static_cast<std::uint32_t>(WBEM_E_INVALID_PARAMETER);
// A file, folder, exclusion or volume that is not there.
constexpr std::uint32_t kNotFound = static_cast<std::uint32_t>(WBEM_E_NOT_FOUND);
// The current session does not allow it (UWF on or off, volume not protected).
constexpr std::uint32_t kInvalidOperation = static_cast<std::uint32_t>(WBEM_E_INVALID_OPERATION);
// Not over WMI (RestartSystem, ShutdownSystem, ResetSettings), or not on
// this file system (GetOverlayFiles off NTFS).
constexpr std::uint32_t kNotSupported = static_cast<std::uint32_t>(WBEM_E_NOT_SUPPORTED);
} // namespace returns

// The smallest disk overlay.
constexpr std::uint32_t kSmallestDiskOverlayMb = 1024;

std::uint32_t SetFilter(Machine& machine, bool enabled);

std::uint32_t SetProtection(Machine& machine, const ComputerVolume& volume, bool protect);
std::uint32_t SetBindByDriveLetter(Machine& machine, const ComputerVolume& volume, bool byLetter);
std::uint32_t AddExclusion(Machine& machine, const ComputerVolume& volume, const std::wstring& path);
std::uint32_t RemoveExclusion(Machine& machine, const ComputerVolume& volume, const std::wstring& path);
std::uint32_t RemoveAllExclusions(Machine& machine, const ComputerVolume& volume);
// A session's exclusions of the volume, as listed: entries only, not what
// lies below an excluded folder.
const std::vector<std::wstring>& Exclusions(const Machine& machine, const ComputerVolume& volume, bool current);
std::uint32_t FindExclusion(const Machine& machine, const ComputerVolume& volume, bool current,
                            const std::wstring& path, bool& found);

std::uint32_t CommitFile(Machine& machine, const ComputerVolume& volume, const std::wstring& path);
std::uint32_t CommitFileDeletion(Machine& machine, const ComputerVolume& volume, const std::wstring& path);

std::uint32_t SetWarningThreshold(Machine& machine, std::uint32_t megabytes);
std::uint32_t SetCriticalThreshold(Machine& machine, std::uint32_t megabytes);
std::uint32_t SetOverlayType(Machine& machine, std::uint32_t type);
std::uint32_t SetMaximumSize(Machine& machine, std::uint32_t megabytes);
// The overlay's files on the volume, as GetOverlayFiles lists them: those of
// a cluster or more.
std::uint32_t OverlayFilesOf(const Machine& machine, const ComputerVolume& volume, std::vector<OverlayFile>& files);

// A program writes a file on a volume protected in the current session: it
// joins the overlay (again: its size is replaced), unless an exclusion of the
// current session lets it through to the volume. Win32 results: 1 filter
// off now, 15 volume not protected now, 87 not a volume-relative path.
// `writtenThrough` tells which way a write that succeeded went.
std::uint32_t WriteToOverlay(Machine& machine, const ComputerVolume& volume, const std::wstring& path,
                             std::uint64_t bytes, bool& writtenThrough);

} // namespace uwfsim
