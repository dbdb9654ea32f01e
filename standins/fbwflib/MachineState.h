// The simulated machine: the write filter's settings for the session running
// now and for the next one, and the overlay cache of the running session.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>
#include "common/Megabyte.h"

namespace fbwfsim {

using kx::common::kMegabyte;
// A session's threshold while none has been set: the platform's default.
constexpr std::uint32_t kPlatformDefaultThreshold = 0;

// Volumes are held by their device names (\Device\HarddiskVolume1).
struct VolumeExclusions {
    std::wstring volume;
    std::vector<std::wstring> paths; // as given, in the order added
    // The names of `paths` as they compare (NameKey), so that adding one to
    // thousands finds a path listed at once. Kept by the functions below.
    std::unordered_set<std::wstring> keys;

    bool operator==(const VolumeExclusions& other) const { return volume == other.volume && paths == other.paths; }
};

struct SessionSettings {
    bool filterEnabled = false;
    std::uint32_t thresholdMegabytes = kPlatformDefaultThreshold;
    bool compression = false;
    bool preAllocation = false;
    std::vector<std::wstring> volumes; // protected, in the order protected
    // Kept per volume, also for a volume unprotected without removing them:
    // protecting it again brings them back.
    std::vector<VolumeExclusions> exclusions;

    bool operator==(const SessionSettings& other) const
    {
        return filterEnabled == other.filterEnabled && thresholdMegabytes == other.thresholdMegabytes &&
               compression == other.compression && preAllocation == other.preAllocation && volumes == other.volumes &&
               exclusions == other.exclusions;
    }
};

// What the overlay holds for a path: a file the volume underneath holds too,
// changed under protection; a file created under protection, which the
// media do not have; or a folder created under protection. Only the first
// can be committed.
enum class CachedKind { ChangedFile, NewFile, NewFolder };

// A file or folder written on a protected volume and held in the overlay
// cache.
struct CachedFile {
    std::wstring volume;
    std::wstring path;
    std::uint32_t size = 0;
    std::uint32_t openHandles = 0;
    bool readOnly = false;
    CachedKind kind = CachedKind::ChangedFile;

    bool operator==(const CachedFile& other) const
    {
        return volume == other.volume && path == other.path && size == other.size && openHandles == other.openHandles &&
               readOnly == other.readOnly && kind == other.kind;
    }
};

// The form in which the machine answers with volume names: the device name
// (\Device\HarddiskVolume1), as a real device's filter does, or the drive
// letter (C:). Either form is taken in every request.
enum class VolumeNameForm { Device, Letter };

// The system the filter runs on, for its default cache threshold: 64 MB on
// XP Embedded, 128 MB on 32-bit Standard 7.
enum class Platform { XpEmbedded, Standard7 };

// The two figures of the cache's memory usage, in bytes.
struct CacheUsage {
    std::uint32_t directoryStructure = 0;
    std::uint32_t fileData = 0;
};

// The overlay's lines of a state file not read into files yet, with what
// they use: most calls never look at the cache's files, and a process
// should not pay for reading 100,000 of them to show the settings. Checked
// whole when the file is read, so a damaged line is found at once.
struct UnreadCache {
    // UTF-8, as in the file: the lines lie in [begin, end). Empty when they
    // were not read at all: then they lie there in the state file itself.
    std::string text;
    std::size_t begin = 0;
    std::size_t end = 0;
    CacheUsage usage;
};

struct MachineState {
    VolumeNameForm names = VolumeNameForm::Device;
    Platform platform = Platform::XpEmbedded;
    // Volumes whose media cannot be written: commits to them fail.
    std::vector<std::wstring> readOnlyVolumes;
    // Volumes whose drive letter went away (an unplugged drive): the machine
    // knows them by device name only.
    std::vector<std::wstring> unpluggedVolumes;
    SessionSettings current;
    SessionSettings next;
    std::vector<CachedFile> cache; // in the order first written
    // When set, the cache's files are these lines, and `cache` is empty
    // until they are read (StateFile.h: a call that needs the files).
    std::shared_ptr<const UnreadCache> unreadCache;

    bool operator==(const MachineState& other) const
    {
        return names == other.names && platform == other.platform && readOnlyVolumes == other.readOnlyVolumes &&
               unpluggedVolumes == other.unpluggedVolumes && current == other.current && next == other.next &&
               cache == other.cache;
    }
    bool operator!=(const MachineState& other) const { return !(*this == other); }
};

// A path into a volume's exclusions unless one listed compares the same;
// whether it was added.
bool ListExclusion(VolumeExclusions& exclusions, const std::wstring& path);
// The listed path that compares the same as `path` out; whether there was one.
bool DropExclusion(VolumeExclusions& exclusions, const std::wstring& path);

CacheUsage UsageOf(const MachineState& machine);

// The bytes one cached file takes: its directory entry and its data pages.
std::uint64_t CachedBytes(const std::wstring& path, std::uint32_t size);

// A session's cache threshold in megabytes, the platform's default unless
// one was set.
std::uint32_t ThresholdMegabytes(const MachineState& machine, const SessionSettings& session);

// Bytes of the cache still free under the current session's threshold.
std::uint64_t FreeCacheBytes(const MachineState& machine);

} // namespace fbwfsim
