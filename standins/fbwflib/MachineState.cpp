/*
 * Keeps each volume's exclusion paths and their key set in step, and sizes the overlay cache as
 * the filter counts it: per file a directory entry plus its UTF-16 name, and data rounded up to
 * whole pages, weighed against the current session's threshold.
 */
#include "MachineState.h"

#include <algorithm>

#include "Names.h"

namespace fbwfsim {

namespace {

// The filter keeps a directory entry for each cached file, with its name in
// UTF-16, and stores the data of each file in whole 4 KB pages.
constexpr std::uint64_t kDirectoryEntryBytes = 80;
constexpr std::uint64_t kPageBytes = 4096;

// Usage is reported in 32-bit fields, so larger sums stop at UINT32_MAX instead of wrapping.
std::uint32_t Saturated(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

} // namespace

bool ListExclusion(VolumeExclusions& exclusions, const std::wstring& path)
{
    // A path whose key is already listed is refused, and `paths` keeps the spelling given first.
    if (!exclusions.keys.insert(NameKey(path)).second)
        return false;
    exclusions.paths.push_back(path);
    return true;
}

bool DropExclusion(VolumeExclusions& exclusions, const std::wstring& path)
{
    const std::wstring key = NameKey(path);
    if (exclusions.keys.erase(key) == 0)
        return false;
    // The most recent first: an undo takes back what was added last.
    std::vector<std::wstring>& paths = exclusions.paths;
    // Only listed paths of the same length as `path` have their key computed and compared.
    for (auto known = paths.rbegin(); known != paths.rend(); ++known)
        if (known->size() == path.size() && NameKey(*known) == key) {
            // The base of the next reverse iterator is the forward iterator of the element found.
            paths.erase(std::next(known).base());
            break;
        }
    return true;
}

std::uint64_t CachedBytes(const std::wstring& path, std::uint32_t size)
{
    // Example: a path of 10 characters and 5000 bytes takes 80 + 20 + 8192 = 8292 bytes; an empty
    // file takes no page.
    return kDirectoryEntryBytes + 2 * static_cast<std::uint64_t>(path.size()) +
           (size + kPageBytes - 1) / kPageBytes * kPageBytes;
}

std::uint32_t ThresholdMegabytes(const MachineState& machine, const SessionSettings& session)
{
    // A set threshold is 16 to 1024, so 0 marks one never set.
    if (session.thresholdMegabytes != kPlatformDefaultThreshold)
        return session.thresholdMegabytes;
    return machine.platform == Platform::Standard7 ? 128 : 64;
}

CacheUsage UsageOf(const MachineState& machine)
{
    // The usage counted when the state file was read serves here without reading the files.
    if (machine.unreadCache)
        return machine.unreadCache->usage;
    std::uint64_t directory = 0;
    std::uint64_t data = 0;
    for (const CachedFile& file : machine.cache) {
        directory += kDirectoryEntryBytes + 2 * static_cast<std::uint64_t>(file.path.size());
        data += (file.size + kPageBytes - 1) / kPageBytes * kPageBytes;
    }
    return {Saturated(directory), Saturated(data)};
}

std::uint64_t FreeCacheBytes(const MachineState& machine)
{
    const CacheUsage usage = UsageOf(machine);
    const std::uint64_t used = std::uint64_t(usage.directoryStructure) + usage.fileData;
    const std::uint64_t threshold = std::uint64_t(ThresholdMegabytes(machine, machine.current)) * kMegabyte;
    // A cache at or past the threshold gives 0 rather than wrapping.
    return used >= threshold ? 0 : threshold - used;
}

} // namespace fbwfsim
