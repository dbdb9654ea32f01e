/*
 * Simulates the write filter's answers on a MachineState held in memory. Each request first turns
 * the caller's volume name into a device name through MachineVolume or CheckVolumeAndPath, then
 * checks the filter state of the relevant session, and only then changes anything. Settings
 * requests edit machine.next; commit, restore, read-only marks and writes act on machine.cache
 * under machine.current, and Restart copies next over current. Volumes are stored and compared by
 * device name with SameName, and AnsweredName turns them back into the answering form.
 */
#include "WriteFilter.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "Names.h"
#include "StateText.h"
#include "Volumes.h"
#include "common/ThresholdRange.h"

namespace fbwfsim {

namespace {

// Session::Current picks the running session's settings; Next picks the settings for the next one.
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

// Templated on the settings type: a const SessionSettings, as in Exclusions, yields a const
// iterator, while a mutable one yields an iterator that can be erased through.
template <class Settings>
auto FindExclusions(Settings& settings, const std::wstring& volume)
{
    return FindIf(settings.exclusions, [&](const VolumeExclusions& known) { return SameName(known.volume, volume); });
}

// A linear walk matching both volume and path by SameName; CacheFiles uses CacheIndex instead so
// that large batches avoid this walk.
auto FindCached(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    return FindIf(machine.cache,
                  [&](const CachedFile& file) { return SameName(file.volume, volume) && SameName(file.path, path); });
}

bool Holds(const std::vector<std::wstring>& devices, const std::wstring& device)
{
    return std::any_of(devices.begin(), devices.end(),
                       [&](const std::wstring& known) { return SameName(known, device); });
}

bool IsUnplugged(const MachineState& machine, const std::wstring& device)
{
    return Holds(machine.unpluggedVolumes, device);
}

// The machine's own spelling of a device it holds anything for, or nothing.
std::optional<std::wstring> KnownDevice(const MachineState& machine, const std::wstring& name)
{
    // Searches the protected volumes of both sessions and the read-only and unplugged lists first,
    // then the volumes that have exclusion lists. The first match's stored spelling is returned.
    std::vector<const std::vector<std::wstring>*> lists = {&machine.current.volumes, &machine.next.volumes,
                                                           &machine.readOnlyVolumes, &machine.unpluggedVolumes};
    for (const std::vector<std::wstring>* devices : lists)
        for (const std::wstring& known : *devices)
            if (SameName(known, name))
                return known;
    for (const SessionSettings* settings : {&machine.current, &machine.next})
        for (const VolumeExclusions& exclusions : settings->exclusions)
            if (SameName(exclusions.volume, name))
                return exclusions.volume;
    return std::nullopt;
}

// A volume named in any form, as the machine sees it: a drive whose letter
// went away (unplugged) is no longer reached by that letter, but a volume
// the machine holds stays reachable by its device name, so that it can be
// listed, shown and removed.
std::uint32_t MachineVolume(const MachineState& machine, const std::wstring& name, std::wstring& device)
{
    const std::uint32_t mapped = VolumeDevice(name, device);
    // A name that maps is accepted unless its volume is marked unplugged and it was given by
    // letter or GUID name. For example, "C:" of an unplugged volume falls through and ends as 15,
    // while its \Device\... name passes here.
    if (mapped == result::kSuccess && (!IsUnplugged(machine, device) || IsDeviceName(name)))
        return result::kSuccess;
    if (mapped == result::kInvalidParameter)
        return mapped;
    // A device name that no letter reaches any more still counts when the machine holds something
    // for it, and the machine's stored spelling replaces the one given.
    if (IsDeviceName(name))
        if (const std::optional<std::wstring> known = KnownDevice(machine, name)) {
            device = *known;
            return result::kSuccess;
        }
    return result::kInvalidVolume;
}

// A request naming a volume and a path on it: empty names are bad
// parameters; the volume is taken in any form and given by its device name.
std::uint32_t CheckVolumeAndPath(const MachineState& machine, const std::wstring& volume, const std::wstring& path,
                                 std::wstring& device)
{
    // An empty volume or path is 87 before any volume lookup, which keeps path[0] readable in
    // IsFileOnVolume.
    if (volume.empty() || path.empty())
        return result::kInvalidParameter;
    return MachineVolume(machine, volume, device);
}

bool IsProtectedDevice(const MachineState& machine, Session session, const std::wstring& device)
{
    const SessionSettings& settings = Settings(machine, session);
    // In the running session, a disabled filter protects nothing even when volumes are listed. The
    // next session's list counts whatever its filter flag says.
    if (session == Session::Current && !settings.filterEnabled)
        return false;
    return std::any_of(settings.volumes.begin(), settings.volumes.end(),
                       [&](const std::wstring& known) { return SameName(known, device); });
}

// A volume in the form the machine answers in; a device without a letter
// keeps its device name.
std::wstring AnsweredName(const MachineState& machine, const std::wstring& device)
{
    // An unplugged volume always answers by device name, because its letter no longer reaches it.
    // In letter form, a device with no letter also keeps its device name.
    if (machine.names == VolumeNameForm::Device || IsUnplugged(machine, device))
        return device;
    const std::wstring letter = DriveLetterOf(device);
    return letter.empty() ? device : letter;
}

VolumeNameForm FormNamedByEnvironment()
{
    wchar_t value[16];
    // The buffer holds 16 wide characters. A length of 16 or more means the value did not fit, and
    // zero means it is unset. Either case, or any value SameName does not match to "letter", gives
    // the device form.
    const DWORD length = GetEnvironmentVariableW(L"FBWFSIM_VOLUME_NAMES", value, 16);
    return length > 0 && length < 16 && SameName(value, L"letter") ? VolumeNameForm::Letter : VolumeNameForm::Device;
}

// Whether a path lies below an exclusion of the running session, where
// writes go to the volume rather than the cache.
bool IsExcluded(const MachineState& machine, const std::wstring& device, const std::wstring& path)
{
    // Only the running session's exclusions count, because writes happen now; next-session
    // exclusions wait for Restart.
    const auto exclusions = FindExclusions(machine.current, device);
    return exclusions != machine.current.exclusions.end() &&
           std::any_of(exclusions->paths.begin(), exclusions->paths.end(),
                       [&](const std::wstring& directory) { return IsWithin(path, directory); });
}

// Whether the volume underneath holds a file (not a folder) at `path`. The
// machine's volumes are the computer's drives, so the drive is asked; a
// volume without a letter has nothing to show.
bool IsFileOnVolume(const MachineState& machine, const std::wstring& device, const std::wstring& path)
{
    const std::wstring letter = IsUnplugged(machine, device) ? std::wstring() : DriveLetterOf(device);
    // The path must begin with a backslash so that letter + path forms "C:\..."; a path without
    // one is treated as no file.
    if (letter.empty() || path[0] != L'\\')
        return false;
    const DWORD attributes = GetFileAttributesW((letter + path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReadOnlyVolume(const MachineState& machine, const std::wstring& device)
{
    return std::any_of(machine.readOnlyVolumes.begin(), machine.readOnlyVolumes.end(),
                       [&](const std::wstring& known) { return SameName(known, device); });
}

// A request on the running session's cache: the filter must be on now and
// the volume protected now.
std::uint32_t CheckCacheRequest(const MachineState& machine, const std::wstring& volume, const std::wstring& path,
                                std::wstring& device)
{
    // The order sets which code wins. A bad name or volume gives 87 or 15 first, then a filter
    // that is off now gives 1, then an unprotected volume gives 15.
    if (const std::uint32_t checked = CheckVolumeAndPath(machine, volume, path, device))
        return checked;
    if (!machine.current.filterEnabled)
        return result::kNotActive;
    return IsProtectedDevice(machine, Session::Current, device) ? result::kSuccess : result::kInvalidVolume;
}

// A write the filter accepts goes into the cache, or past it to the volume
// when it lies below an exclusion of the running session.
std::uint32_t CheckWrite(const MachineState& machine, const FileWrite& write, std::wstring& device, bool& excluded)
{
    if (const std::uint32_t checked = CheckCacheRequest(machine, write.volume, write.path, device))
        return checked;
    excluded = IsExcluded(machine, device, write.path);
    // Write protection matters only for a write that goes through to the volume; a cached write on
    // a read-only volume is accepted.
    return excluded && IsReadOnlyVolume(machine, device) ? result::kWriteProtected : result::kSuccess;
}

// The cached files by volume and path, so that each of many writes finds
// its file at once rather than by a walk through the whole cache.
class CacheIndex {
public:
    // Places stay valid only while the cache is appended to and not erased from, as within one
    // CacheFiles call.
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
        // SIZE_MAX never falls below cache.size(), so callers test found < size to tell a hit.
        return found == places.end() ? SIZE_MAX : found->second;
    }
    void Add(const std::wstring& volume, const std::wstring& path, std::size_t place)
    {
        // emplace leaves an existing key untouched, which is how an earlier place survives a
        // second spelling.
        places.emplace(Key(volume, path), place);
    }

private:
    using FileKey = std::pair<std::wstring, std::wstring>;
    static FileKey Key(const std::wstring& volume, const std::wstring& path)
    {
        // Both parts go through NameKey, so spellings that map to one key share one entry.
        return {NameKey(volume), NameKey(path)};
    }

    std::map<FileKey, std::size_t> places;
};

// The pointer to member lets compression and pre-allocation share the single rule that the filter
// must be on for the next session.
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
    MachineState machine;
    // Only the name form is set here; every other setting keeps MachineState's defaults.
    machine.names = FormNamedByEnvironment();
    return machine;
}

void Restart(MachineState& machine)
{
    // The next session's settings carry over unchanged into the session after. The cache is
    // emptied because the overlay does not survive a restart.
    machine.current = machine.next;
    machine.cache.clear();
}

std::uint32_t SetFilter(MachineState& machine, bool enabled)
{
    // Enabling and disabling are always allowed and always succeed, whatever the volumes or the
    // current session say.
    machine.next.filterEnabled = enabled;
    return result::kSuccess;
}

std::uint32_t ProtectVolume(MachineState& machine, const std::wstring& volume)
{
    std::wstring device;
    // The volume is resolved before the filter check, so an unknown volume answers 15 even with
    // the filter off.
    if (const std::uint32_t checked = MachineVolume(machine, volume, device))
        return checked;
    if (!machine.next.filterEnabled)
        return result::kNotActive;
    // Protecting an already listed volume, in any spelling, succeeds without adding a duplicate.
    if (FindVolume(machine.next.volumes, device) == machine.next.volumes.end())
        machine.next.volumes.push_back(device);
    return result::kSuccess;
}

std::uint32_t UnprotectVolume(MachineState& machine, const std::wstring& volume, bool removeExclusions)
{
    std::wstring device;
    if (const std::uint32_t checked = MachineVolume(machine, volume, device))
        return checked;
    if (!machine.next.filterEnabled)
        return result::kNotActive;
    const auto found = FindVolume(machine.next.volumes, device);
    // Unprotecting a volume not listed for the next session is 15. When removeExclusions is false,
    // the volume's exclusion list stays in next.exclusions.
    if (found == machine.next.volumes.end())
        return result::kInvalidVolume;
    machine.next.volumes.erase(found);
    if (removeExclusions) {
        const auto exclusions = FindExclusions(machine.next, device);
        if (exclusions != machine.next.exclusions.end())
            machine.next.exclusions.erase(exclusions);
    }
    return result::kSuccess;
}

std::uint32_t SetCacheThreshold(MachineState& machine, std::uint32_t megabytes)
{
    // The range check comes first, so an out-of-range value is 87 even while the filter is off.
    if (!kx::common::InThresholdRange(megabytes))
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

std::uint32_t AddExclusion(MachineState& machine, const std::wstring& volume, const std::wstring& path,
                           ChangeJournal* journal)
{
    std::wstring device;
    if (const std::uint32_t checked = CheckVolumeAndPath(machine, volume, path, device))
        return checked;
    if (!machine.next.filterEnabled)
        return result::kNotActive;
    // Exclusions may be added only to volumes protected in the next session, whether or not they
    // are protected now.
    if (!IsProtectedDevice(machine, Session::Next, device))
        return result::kInvalidVolume;
    auto exclusions = FindExclusions(machine.next, device);
    if (exclusions == machine.next.exclusions.end()) {
        machine.next.exclusions.push_back({device, {}, {}});
        // The iterator is taken after push_back, since the append may move the elements; end() - 1
        // is the new entry.
        exclusions = machine.next.exclusions.end() - 1;
    }
    if (journal)
        journal->Told();
    // A journal line is written only when ListExclusion reports true. It uses the stored spelling
    // of the volume, not the caller's.
    if (ListExclusion(*exclusions, path) && journal)
        journal->Add(ExclusionLine(true, exclusions->volume, path));
    return result::kSuccess;
}

std::uint32_t RemoveExclusion(MachineState& machine, const std::wstring& volume, const std::wstring& path,
                              ChangeJournal* journal)
{
    std::wstring device;
    if (const std::uint32_t checked = CheckVolumeAndPath(machine, volume, path, device))
        return checked;
    // Unlike the other settings, this one asks for the filter on now.
    if (!machine.current.filterEnabled)
        return result::kNotActive;
    // The filter must be on now, but the volume must be protected in the next session, whose
    // exclusion list is the one edited.
    if (!IsProtectedDevice(machine, Session::Next, device))
        return result::kInvalidVolume;
    const auto exclusions = FindExclusions(machine.next, device);
    if (exclusions == machine.next.exclusions.end())
        return result::kNotFound;
    if (!DropExclusion(*exclusions, path))
        return result::kNotFound;
    if (journal)
        journal->Add(ExclusionLine(false, exclusions->volume, path));
    // An entry left with no paths is removed, so no volume keeps an empty exclusion list.
    if (exclusions->paths.empty())
        machine.next.exclusions.erase(exclusions);
    return result::kSuccess;
}

std::uint32_t CommitFile(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    std::wstring device;
    if (const std::uint32_t checked = CheckCacheRequest(machine, volume, path, device))
        return checked;
    // An excluded path answers 1 even when a cached entry for it exists.
    if (IsExcluded(machine, device, path))
        return result::kNotActive; // written through already, never cached
    const auto found = FindCached(machine, device, path);
    if (found == machine.cache.end())
        return result::kNotFound;
    // Created under protection, it has nothing on the media to be written
    // over: the filter cannot commit it.
    if (found->kind != CachedKind::ChangedFile)
        return result::kNotActive;
    if (IsReadOnlyVolume(machine, device))
        return result::kWriteProtected;
    // Written through to the volume, the file no longer needs the cache.
    machine.cache.erase(found);
    return result::kSuccess;
}

std::uint32_t RestoreFile(MachineState& machine, const std::wstring& volume, const std::wstring& path)
{
    std::wstring device;
    if (const std::uint32_t checked = CheckCacheRequest(machine, volume, path, device))
        return checked;
    if (IsExcluded(machine, device, path))
        return result::kNotActive; // written through: nothing cached to discard
    const auto found = FindCached(machine, device, path);
    if (found == machine.cache.end())
        return IsFileOnVolume(machine, device, path) ? result::kNotInCache : result::kNotFound;
    if (found->kind == CachedKind::NewFolder)
        return result::kNotFound; // a directory
    if (found->kind == CachedKind::NewFile)
        return result::kNotActive; // not on the media: nothing to restore it to
    // A cached file marked read-only cannot be discarded: 6009.
    if (found->readOnly)
        return result::kReadOnly;
    machine.cache.erase(found);
    return result::kSuccess;
}

std::uint32_t CacheFiles(MachineState& machine, const std::vector<FileWrite>& writes, std::size_t& refused,
                         std::vector<bool>* writtenThrough)
{
    // Every write is checked before any is made: the settings they depend on
    // do not change while files are written.
    std::vector<std::wstring> devices(writes.size());
    std::vector<bool> excluded(writes.size());
    // The first failing check stores its index in refused and returns before the cache is touched,
    // so later writes are not checked.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        bool below = false;
        if (const std::uint32_t checked = CheckWrite(machine, writes[i], devices[i], below)) {
            refused = i;
            return checked;
        }
        excluded[i] = below;
    }
    // The cache as it was, for a write that would overfill it: then no file
    // of the batch is written.
    const std::vector<CachedFile> before = machine.cache;
    // Megabytes are widened to 64 bits before multiplying, so the byte limit cannot wrap. The
    // limit is the running session's threshold, resolved by ThresholdMegabytes.
    const std::uint64_t threshold = std::uint64_t(ThresholdMegabytes(machine, machine.current)) * kMegabyte;
    const CacheUsage usage = UsageOf(machine);
    // Used space starts from the whole cache's usage, directory structure included, not only this
    // volume's.
    std::uint64_t used = std::uint64_t(usage.directoryStructure) + usage.fileData;
    CacheIndex index(machine.cache);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (excluded[i])
            continue;
        const FileWrite& write = writes[i];
        // Looked up by the resolved device name, so a letter and a device name for one volume find
        // the same file.
        const std::size_t found = index.Find(devices[i], write.path);
        if (found < machine.cache.size()) {
            CachedFile& file = machine.cache[found];
            // A rewrite swaps the file's old cost for its new one. With 50 bytes used, an old cost
            // of 10 and a new cost of 30, used becomes 70. Kind and read-only mark stay as they
            // were.
            used = used - CachedBytes(file.path, file.size) + CachedBytes(file.path, write.size);
            file.size = write.size;
            file.openHandles = write.openHandles;
        } else {
            used += CachedBytes(write.path, write.size);
            // The new file is indexed at once, so a later write to it in the same batch updates it
            // instead of adding a second entry.
            index.Add(devices[i], write.path, machine.cache.size());
            // New entries start without a read-only mark and take the write's kind.
            machine.cache.push_back({devices[i], write.path, write.size, write.openHandles, false, write.kind});
        }
        // Checked after every write, so refused names the first write that goes past the limit.
        // Reaching the threshold exactly is still accepted.
        if (used > threshold) {
            machine.cache = before;
            refused = i;
            return result::kDiskFull;
        }
    }
    // writtenThrough is filled only on success, with one flag per write in order.
    if (writtenThrough)
        *writtenThrough = excluded;
    return result::kSuccess;
}

std::uint32_t SetReadOnly(MachineState& machine, const std::wstring& volume, const std::wstring& path, bool readOnly)
{
    std::wstring device;
    if (const std::uint32_t checked = CheckCacheRequest(machine, volume, path, device))
        return checked;
    const auto found = FindCached(machine, device, path);
    // Only cached files can be marked; an excluded path is never cached, so it answers 2.
    if (found == machine.cache.end())
        return result::kNotFound;
    found->readOnly = readOnly;
    return result::kSuccess;
}

std::uint32_t SetVolumeReadOnly(MachineState& machine, const std::wstring& volume, bool readOnly)
{
    std::wstring device;
    if (const std::uint32_t checked = MachineVolume(machine, volume, device))
        return checked;
    std::vector<std::wstring>& volumes = machine.readOnlyVolumes;
    // Every spelling of the device is removed first, then added back once, so repeated calls leave
    // a single entry. Neither the filter nor protection is required.
    volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                 [&](const std::wstring& known) { return SameName(known, device); }),
                  volumes.end());
    if (readOnly)
        volumes.push_back(device);
    return result::kSuccess;
}

std::uint32_t SetVolumeUnplugged(MachineState& machine, const std::wstring& volume, bool unplugged)
{
    std::wstring device;
    // Resolved with VolumeDevice rather than MachineVolume, so the unplugged mark never blocks
    // resolving. The name must still reach a local volume through a drive letter of the computer.
    if (const std::uint32_t checked = VolumeDevice(volume, device))
        return checked;
    std::vector<std::wstring>& volumes = machine.unpluggedVolumes;
    volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                 [&](const std::wstring& known) { return SameName(known, device); }),
                  volumes.end());
    if (unplugged)
        volumes.push_back(device);
    return result::kSuccess;
}

std::vector<std::wstring> ReadOnlyFiles(const MachineState& machine)
{
    std::vector<std::wstring> names;
    for (const CachedFile& file : machine.cache)
        if (file.readOnly) {
            // Flat pairs: each marked file adds its volume's answered name, then its path.
            names.push_back(AnsweredName(machine, file.volume));
            names.push_back(file.path);
        }
    return names;
}

std::vector<std::wstring> CachedFolders(const MachineState& machine)
{
    std::vector<std::wstring> names;
    for (const CachedFile& file : machine.cache)
        if (file.kind == CachedKind::NewFolder) {
            names.push_back(AnsweredName(machine, file.volume));
            names.push_back(file.path);
        }
    return names;
}

std::vector<std::wstring> ReadOnlyVolumes(const MachineState& machine)
{
    std::vector<std::wstring> names;
    for (const std::wstring& device : machine.readOnlyVolumes)
        names.push_back(AnsweredName(machine, device));
    return names;
}

std::uint32_t SetVolumeNameForm(MachineState& machine, VolumeNameForm form)
{
    machine.names = form;
    return result::kSuccess;
}

std::uint32_t SetPlatform(MachineState& machine, Platform platform)
{
    machine.platform = platform;
    return result::kSuccess;
}

std::uint32_t VolumeProtection(const MachineState& machine, const std::wstring& volume, bool& current, bool& next)
{
    std::wstring device;
    if (const std::uint32_t checked = MachineVolume(machine, volume, device))
        return checked;
    // Each session is judged on its own, so a volume can be protected now and not next, or the
    // reverse.
    current = IsProtectedDevice(machine, Session::Current, device);
    next = IsProtectedDevice(machine, Session::Next, device);
    return result::kSuccess;
}

std::vector<std::wstring> ProtectedVolumes(const MachineState& machine, Session session)
{
    const SessionSettings& settings = Settings(machine, session);
    // While the filter is off now, the running session lists no volumes, even when its list holds
    // some.
    if (session == Session::Current && !settings.filterEnabled)
        return {};
    std::vector<std::wstring> names;
    for (const std::wstring& device : settings.volumes)
        names.push_back(AnsweredName(machine, device));
    return names;
}

std::uint32_t Exclusions(const MachineState& machine, Session session, const std::wstring& volume,
                         std::vector<std::wstring>& paths)
{
    std::wstring device;
    if (const std::uint32_t checked = MachineVolume(machine, volume, device))
        return checked;
    // The volume must be protected in the asked session, or the answer is 15. A protected volume
    // with no exclusions gets an empty list and success.
    if (!IsProtectedDevice(machine, session, device))
        return result::kInvalidVolume;
    const SessionSettings& settings = Settings(machine, session);
    const auto found = FindExclusions(settings, device);
    paths = found == settings.exclusions.end() ? std::vector<std::wstring>() : found->paths;
    return result::kSuccess;
}

std::uint32_t CachedFilesOf(const MachineState& machine, const std::wstring& volume, std::vector<CachedFile>& files)
{
    std::wstring device;
    if (const std::uint32_t checked = MachineVolume(machine, volume, device))
        return checked;
    if (!machine.current.filterEnabled)
        return result::kNotActive;
    if (!IsProtectedDevice(machine, Session::Current, device))
        return result::kInvalidVolume;
    // The list is cleared only after every check passes, so a failed call leaves the caller's list
    // as it was.
    files.clear();
    for (const CachedFile& file : machine.cache)
        if (SameName(file.volume, device))
            files.push_back(file);
    return result::kSuccess;
}

void KnowVolumesByDevice(MachineState& machine)
{
    const auto byDevice = [](std::wstring& volume) {
        std::wstring device;
        // Only entries written as drive letters that still map are rewritten. Device names and
        // unmapped letters stay, and the unplugged list is left as written.
        if (IsDriveLetter(volume) && VolumeDevice(volume, device) == result::kSuccess)
            volume = device;
    };
    for (SessionSettings* settings : {&machine.current, &machine.next}) {
        for (std::wstring& volume : settings->volumes)
            byDevice(volume);
        for (VolumeExclusions& exclusions : settings->exclusions)
            byDevice(exclusions.volume);
    }
    for (CachedFile& file : machine.cache)
        byDevice(file.volume);
    for (std::wstring& volume : machine.readOnlyVolumes)
        byDevice(volume);
}

} // namespace fbwfsim
