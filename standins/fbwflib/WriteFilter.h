// What the write filter does with each request, on a machine held in memory.
// Each operation returns the Win32 result code a caller of the real library
// would see; a non-zero result leaves the machine as it was.
//
// As with the real filter, every setting takes effect in the next session:
// enabling and disabling, protecting and unprotecting, exclusions, the cache
// threshold, compression and pre-allocation change the next session's
// settings only. Commit and restore act on the running session's cache.
// Volumes, exclusions and the cache settings (threshold, compression,
// pre-allocation) can only be changed while the filter is enabled for the
// next session; an exclusion can only be removed while it is on in the
// running one. A volume counts as protected in the running session only
// while the filter is on in it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MachineState.h"

namespace fbwfsim {

class ChangeJournal;

namespace result {
constexpr std::uint32_t kSuccess = 0;
constexpr std::uint32_t kNotActive = 1;         // ERROR_INVALID_FUNCTION
constexpr std::uint32_t kNotFound = 2;          // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kNoMemory = 8;          // ERROR_NOT_ENOUGH_MEMORY
constexpr std::uint32_t kNotInCache = 5;        // ERROR_ACCESS_DENIED
constexpr std::uint32_t kInvalidVolume = 15;    // ERROR_INVALID_DRIVE
constexpr std::uint32_t kNoMoreEntries = 18;    // ERROR_NO_MORE_FILES
constexpr std::uint32_t kWriteProtected = 19;   // ERROR_WRITE_PROTECT
constexpr std::uint32_t kDiskFull = 112;        // ERROR_DISK_FULL
constexpr std::uint32_t kInvalidParameter = 87; // ERROR_INVALID_PARAMETER
constexpr std::uint32_t kMoreData = 234;        // ERROR_MORE_DATA
constexpr std::uint32_t kFileCorrupt = 1392;    // ERROR_FILE_CORRUPT
constexpr std::uint32_t kReadOnly = 6009;       // ERROR_FILE_READ_ONLY
} // namespace result

enum class Session { Current, Next };

// A machine never configured; it answers with volume names in the form
// FBWFSIM_VOLUME_NAMES gives ("letter" or, by default, "device").
MachineState FreshMachine();
void Restart(MachineState& machine);

std::uint32_t SetFilter(MachineState& machine, bool enabled);
std::uint32_t ProtectVolume(MachineState& machine, const std::wstring& volume);
std::uint32_t UnprotectVolume(MachineState& machine, const std::wstring& volume, bool removeExclusions);
std::uint32_t SetCacheThreshold(MachineState& machine, std::uint32_t megabytes);
std::uint32_t SetCompression(MachineState& machine, bool enabled);
std::uint32_t SetPreAllocation(MachineState& machine, bool enabled);
// These two tell what they changed in `journal` when given, so that the
// state file takes the change as a line rather than written whole.
std::uint32_t AddExclusion(MachineState& machine, const std::wstring& volume, const std::wstring& path,
                           ChangeJournal* journal = nullptr);
std::uint32_t RemoveExclusion(MachineState& machine, const std::wstring& volume, const std::wstring& path,
                              ChangeJournal* journal = nullptr);
std::uint32_t CommitFile(MachineState& machine, const std::wstring& volume, const std::wstring& path);
std::uint32_t RestoreFile(MachineState& machine, const std::wstring& volume, const std::wstring& path);

struct FileWrite {
    std::wstring volume;
    std::wstring path;
    std::uint32_t size = 0;
    std::uint32_t openHandles = 0;
    CachedKind kind = CachedKind::ChangedFile; // what a path not cached yet becomes
};

// Programs write files, one after another. A file enters the cache unless
// an exclusion of the running session lets the write through to the volume
// (`writtenThrough`, when given, tells which did). Writing a cached file
// again replaces its size and handle count and keeps what it is (a changed
// file, a new file or a new folder). A write that would take the
// cache past the running session's threshold is refused with 112
// (ERROR_DISK_FULL), one through to a read-only volume with 19. When the
// filter refuses a file, no file is written: its result is returned and its
// index stored in `refused`.
std::uint32_t CacheFiles(MachineState& machine, const std::vector<FileWrite>& writes, std::size_t& refused,
                         std::vector<bool>* writtenThrough = nullptr);
std::uint32_t SetReadOnly(MachineState& machine, const std::wstring& volume, const std::wstring& path, bool readOnly);

// Marks a volume's media read-only, or writable again; any volume of the
// computer, protected or not.
std::uint32_t SetVolumeReadOnly(MachineState& machine, const std::wstring& volume, bool readOnly);
// Takes a volume's drive letter away (an unplugged drive), or gives it back:
// meanwhile the machine knows the volume by its device name only.
std::uint32_t SetVolumeUnplugged(MachineState& machine, const std::wstring& volume, bool unplugged);
// The form in which the machine names volumes in its answers.
std::uint32_t SetVolumeNameForm(MachineState& machine, VolumeNameForm form);
// The platform, which gives a threshold never set its default.
std::uint32_t SetPlatform(MachineState& machine, Platform platform);

// The cached files marked read-only, each as its volume then its path, and
// the volumes whose media are read-only; volumes named as the machine answers.
std::vector<std::wstring> ReadOnlyFiles(const MachineState& machine);
std::vector<std::wstring> ReadOnlyVolumes(const MachineState& machine);
// The folders in the overlay, as pairs of the volume's answered name and the
// path.
std::vector<std::wstring> CachedFolders(const MachineState& machine);

// Whether a volume, named in any form, is protected in each session.
std::uint32_t VolumeProtection(const MachineState& machine, const std::wstring& volume, bool& current, bool& next);
// The protected volumes, named in the form the machine answers in.
std::vector<std::wstring> ProtectedVolumes(const MachineState& machine, Session session);
std::uint32_t Exclusions(const MachineState& machine, Session session, const std::wstring& volume,
                         std::vector<std::wstring>& paths);
// The cached files of a volume for the find functions; an empty list means
// the volume has none.
std::uint32_t CachedFilesOf(const MachineState& machine, const std::wstring& volume, std::vector<CachedFile>& files);

// A state written with drive letters holds the volumes by their device
// names from now on; a letter that maps to no volume stays as it is.
void KnowVolumesByDevice(MachineState& machine);

} // namespace fbwfsim
