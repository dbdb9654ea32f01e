// The simulated machine: the write filter's settings for the session running
// now and for the next one, and the overlay cache of the running session.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fbwfsim {

constexpr std::uint32_t kDefaultThresholdMegabytes = 64;
constexpr std::uint32_t kMegabyte = 1024 * 1024;

// Volumes are held by their device names (\Device\HarddiskVolume1).
struct VolumeExclusions {
    std::wstring volume;
    std::vector<std::wstring> paths; // as given, in the order added

    bool operator==(const VolumeExclusions& other) const { return volume == other.volume && paths == other.paths; }
};

struct SessionSettings {
    bool filterEnabled = false;
    std::uint32_t thresholdMegabytes = kDefaultThresholdMegabytes;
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

// A file written on a protected volume and held in the overlay cache.
struct CachedFile {
    std::wstring volume;
    std::wstring path;
    std::uint32_t size = 0;
    std::uint32_t openHandles = 0;
    bool readOnly = false;

    bool operator==(const CachedFile& other) const
    {
        return volume == other.volume && path == other.path && size == other.size && openHandles == other.openHandles &&
               readOnly == other.readOnly;
    }
};

// The form in which the machine answers with volume names: the device name
// (\Device\HarddiskVolume1), as a real device's filter does, or the drive
// letter (C:). Either form is taken in every request.
enum class VolumeNameForm { Device, Letter };

struct MachineState {
    VolumeNameForm names = VolumeNameForm::Device;
    SessionSettings current;
    SessionSettings next;
    std::vector<CachedFile> cache; // in the order first written

    bool operator==(const MachineState& other) const
    {
        return names == other.names && current == other.current && next == other.next && cache == other.cache;
    }
    bool operator!=(const MachineState& other) const { return !(*this == other); }
};

// The two figures of the cache's memory usage, in bytes.
struct CacheUsage {
    std::uint32_t directoryStructure = 0;
    std::uint32_t fileData = 0;
};

CacheUsage UsageOf(const MachineState& machine);

// Bytes of the cache still free under the current session's threshold.
std::uint64_t FreeCacheBytes(const MachineState& machine);

} // namespace fbwfsim
