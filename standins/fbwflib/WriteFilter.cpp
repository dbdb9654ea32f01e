#include "WriteFilter.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#include "Names.h"

namespace fbwfsim {

namespace {

const SessionSettings& Settings(const MachineState& machine, Session session)
{
    return session == Session::Current ? machine.current : machine.next;
}

template <class Items, class Matches>
auto FindIf(Items& items, Matches matches)
{
    return std::find_if(items.begin(), items.end(), matches);
}

auto FindVolume(std::vector<std::wstring>& volumes, const std::wstring& volume)
{
    return FindIf(volumes, [&](const std::wstring& known) { return SameName(known, volume); });
}

template <class Settings>
auto FindExclusions(Settings& settings, const std::wstring& volume)
{
    return FindIf(settings.exclusions, [&](const VolumeExclusions& known) { return SameName(known.volume, volume); });
}

auto FindCached(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    return FindIf(machine.cache,
                  [&](const CachedFile& file) { return SameName(file.volume, volume) && SameName(file.path, path); });
}

// Checks shared by every request that names a volume: an empty name is a bad
// parameter, anything but a drive is not a volume.
std::uint32_t CheckVolumeName(const std::wstring& volume)
{
    if (volume.empty())
        return result::kInvalidParameter;
    return IsDriveVolume(volume) ? result::kSuccess : result::kInvalidVolume;
}

std::uint32_t CheckVolumeAndPath(const std::wstring& volume, const std::wstring& path)
{
    if (volume.empty() || path.empty())
        return result::kInvalidParameter;
    return IsDriveVolume(volume) ? result::kSuccess : result::kInvalidVolume;
}

// A request on the running session's cache: the filter must be on now and
// the volume protected now.
std::uint32_t CheckCacheRequest(const MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    if (const std::uint32_t checked = CheckVolumeAndPath(volume, path))
        return checked;
    if (!machine.current.filterEnabled)
        return result::kNotActive;
    return IsProtected(machine, Session::Current, volume) ? result::kSuccess : result::kInvalidVolume;
}

// A write the filter accepts goes into the cache, or past it to the volume
// when it lies below an exclusion of the running session.
std::uint32_t CheckWrite(const MachineState& machine, const FileWrite& write, bool& excluded)
{
    if (const std::uint32_t checked = CheckCacheRequest(machine, write.volume, write.path))
        return checked;
    const auto exclusions = FindExclusions(machine.current, write.volume);
    excluded = exclusions != machine.current.exclusions.end() &&
               std::any_of(exclusions->paths.begin(), exclusions->paths.end(),
                           [&](const std::wstring& directory) { return IsWithin(write.path, directory); });
    return result::kSuccess;
}

// The cached files by volume and path, so that each of many writes finds
// its file at once rather than by a walk through the whole cache.
class CacheIndex {
public:
    explicit CacheIndex(const std::vector<CachedFile>& cache)
    {
        for (std::size_t i = 0; i < cache.size(); ++i)
            Add(cache[i].volume, cache[i].path, i);
    }
    // The file's place in the cache; past its end when not cached. The first
    // of two spellings of one file keeps its place.
    std::size_t Find(const std::wstring& volume, const std::wstring& path) const
    {
        const auto found = places.find(Key(volume, path));
        return found == places.end() ? SIZE_MAX : found->second;
    }
    void Add(const std::wstring& volume, const std::wstring& path, std::size_t place)
    {
        places.emplace(Key(volume, path), place);
    }

private:
    using FileKey = std::pair<std::wstring, std::wstring>;
    static FileKey Key(const std::wstring& volume, const std::wstring& path)
    {
        return {NameKey(volume), NameKey(path)};
    }

    std::map<FileKey, std::size_t> places;
};

std::uint32_t SetCacheSetting(MachineState& machine, bool SessionSettings::*setting, bool enabled)
{
    if (!machine.next.filterEnabled)
        return result::kNotActive;
    machine.next.*setting = enabled;
    return result::kSuccess;
}

} // namespace

MachineState FreshMachine()
{
    return MachineState();
}

void Restart(MachineState& machine)
{
    machine.current = machine.next;
    machine.cache.clear();
}

std::uint32_t SetFilter(MachineState& machine, bool enabled)
{
    machine.next.filterEnabled = enabled;
    return result::kSuccess;
}

std::uint32_t ProtectVolume(MachineState& machine, const std::wstring& volume)
{
    if (const std::uint32_t checked = CheckVolumeName(volume))
        return checked;
    if (FindVolume(machine.next.volumes, volume) == machine.next.volumes.end())
        machine.next.volumes.push_back(volume);
    return result::kSuccess;
}

std::uint32_t UnprotectVolume(MachineState& machine, const std::wstring& volume, bool removeExclusions)
{
    if (const std::uint32_t checked = CheckVolumeName(volume))
        return checked;
    const auto found = FindVolume(machine.next.volumes, volume);
    if (found == machine.next.volumes.end())
        return result::kInvalidVolume;
    machine.next.volumes.erase(found);
    if (removeExclusions) {
        const auto exclusions = FindExclusions(machine.next, volume);
        if (exclusions != machine.next.exclusions.end())
            machine.next.exclusions.erase(exclusions);
    }
    return result::kSuccess;
}

std::uint32_t SetCacheThreshold(MachineState& machine, std::uint32_t megabytes)
{
    if (megabytes < kMinThresholdMegabytes || megabytes > kMaxThresholdMegabytes)
        return result::kInvalidParameter;
    if (!machine.next.filterEnabled)
        return result::kNotActive;
    machine.next.thresholdMegabytes = megabytes;
    return result::kSuccess;
}

std::uint32_t SetCompression(MachineState& machine, bool enabled)
{
    return SetCacheSetting(machine, &SessionSettings::compression, enabled);
}

std::uint32_t SetPreAllocation(MachineState& machine, bool enabled)
{
    return SetCacheSetting(machine, &SessionSettings::preAllocation, enabled);
}

std::uint32_t AddExclusion(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    if (const std::uint32_t checked = CheckVolumeAndPath(volume, path))
        return checked;
    if (!IsProtected(machine, Session::Next, volume))
        return result::kInvalidVolume;
    auto exclusions = FindExclusions(machine.next, volume);
    if (exclusions == machine.next.exclusions.end()) {
        machine.next.exclusions.push_back({volume, {}});
        exclusions = machine.next.exclusions.end() - 1;
    }
    std::vector<std::wstring>& paths = exclusions->paths;
    if (FindIf(paths, [&](const std::wstring& known) { return SameName(known, path); }) == paths.end())
        paths.push_back(path);
    return result::kSuccess;
}

std::uint32_t RemoveExclusion(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    if (const std::uint32_t checked = CheckVolumeAndPath(volume, path))
        return checked;
    if (!IsProtected(machine, Session::Next, volume))
        return result::kInvalidVolume;
    const auto exclusions = FindExclusions(machine.next, volume);
    if (exclusions == machine.next.exclusions.end())
        return result::kNotFound;
    std::vector<std::wstring>& paths = exclusions->paths;
    const auto found = FindIf(paths, [&](const std::wstring& known) { return SameName(known, path); });
    if (found == paths.end())
        return result::kNotFound;
    paths.erase(found);
    if (paths.empty())
        machine.next.exclusions.erase(exclusions);
    return result::kSuccess;
}

std::uint32_t CommitFile(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    if (const std::uint32_t checked = CheckCacheRequest(machine, volume, path))
        return checked;
    const auto found = FindCached(machine, volume, path);
    if (found == machine.cache.end())
        return result::kNotFound;
    // Written through to the volume, the file no longer needs the cache.
    machine.cache.erase(found);
    return result::kSuccess;
}

std::uint32_t RestoreFile(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    if (const std::uint32_t checked = CheckCacheRequest(machine, volume, path))
        return checked;
    const auto found = FindCached(machine, volume, path);
    if (found == machine.cache.end())
        return result::kNotInCache;
    if (found->readOnly)
        return result::kReadOnly;
    machine.cache.erase(found);
    return result::kSuccess;
}

std::uint32_t CacheFile(MachineState& machine, const std::wstring& volume, const std::wstring& path, std::uint32_t size,
                        std::uint32_t openHandles)
{
    std::size_t refused = 0;
    return CacheFiles(machine, {{volume, path, size, openHandles}}, refused);
}

std::uint32_t CacheFiles(MachineState& machine, const std::vector<FileWrite>& writes, std::size_t& refused)
{
    // Every write is checked before any is made: the settings they depend on
    // do not change while files are written.
    std::vector<bool> excluded(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        bool below = false;
        if (const std::uint32_t checked = CheckWrite(machine, writes[i], below)) {
            refused = i;
            return checked;
        }
        excluded[i] = below;
    }
    CacheIndex index(machine.cache);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (excluded[i])
            continue;
        const FileWrite& write = writes[i];
        const std::size_t found = index.Find(write.volume, write.path);
        if (found < machine.cache.size()) {
            machine.cache[found].size = write.size;
            machine.cache[found].openHandles = write.openHandles;
        } else {
            index.Add(write.volume, write.path, machine.cache.size());
            machine.cache.push_back({write.volume, write.path, write.size, write.openHandles, false});
        }
    }
    return result::kSuccess;
}

std::uint32_t SetReadOnly(MachineState& machine, const std::wstring& volume, const std::wstring& path, bool readOnly)
{
    if (const std::uint32_t checked = CheckCacheRequest(machine, volume, path))
        return checked;
    const auto found = FindCached(machine, volume, path);
    if (found == machine.cache.end())
        return result::kNotFound;
    found->readOnly = readOnly;
    return result::kSuccess;
}

bool IsProtected(const MachineState& machine, Session session, const std::wstring& volume)
{
    const SessionSettings& settings = Settings(machine, session);
    if (session == Session::Current && !settings.filterEnabled)
        return false;
    return std::any_of(settings.volumes.begin(), settings.volumes.end(),
                       [&](const std::wstring& known) { return SameName(known, volume); });
}

std::vector<std::wstring> ProtectedVolumes(const MachineState& machine, Session session)
{
    const SessionSettings& settings = Settings(machine, session);
    if (session == Session::Current && !settings.filterEnabled)
        return {};
    return settings.volumes;
}

std::uint32_t Exclusions(const MachineState& machine, Session session, const std::wstring& volume,
                         std::vector<std::wstring>& paths)
{
    if (const std::uint32_t checked = CheckVolumeName(volume))
        return checked;
    if (!IsProtected(machine, session, volume))
        return result::kInvalidVolume;
    const SessionSettings& settings = Settings(machine, session);
    const auto found = FindExclusions(settings, volume);
    paths = found == settings.exclusions.end() ? std::vector<std::wstring>() : found->paths;
    return result::kSuccess;
}

std::uint32_t CachedFilesOf(const MachineState& machine, const std::wstring& volume, std::vector<CachedFile>& files)
{
    if (const std::uint32_t checked = CheckVolumeName(volume))
        return checked;
    if (!machine.current.filterEnabled)
        return result::kNotActive;
    if (!IsProtected(machine, Session::Current, volume))
        return result::kInvalidVolume;
    files.clear();
    for (const CachedFile& file : machine.cache)
        if (SameName(file.volume, volume))
            files.push_back(file);
    return result::kSuccess;
}

} // namespace fbwfsim
