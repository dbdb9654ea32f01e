// The 24 management functions of the write filter. Each call is recorded;
// a scripted call returns what its script says, any other asks the simulated
// machine, whose state is read from its file at every call (the find
// functions: at FbwfFindFirst).
#include "FbwfLib.h"

#include <type_traits>

#include "Delivery.h"
#include "FindEnumeration.h"
#include "Guarded.h"
#include "Names.h"
#include "PlannedExit.h"
#include "PlannedFailures.h"
#include "Scripts.h"
#include "StateFile.h"
#include "ThresholdNotification.h"
#include "WriteFilter.h"

namespace util = kx::strata::util;

// The exports must match the signatures the library's callers use.
static_assert(std::is_same_v<decltype(&FbwfEnableFilter), util::FbwfNoArgumentFn>);
static_assert(std::is_same_v<decltype(&FbwfProtectVolume), util::FbwfVolumeFn>);
static_assert(std::is_same_v<decltype(&FbwfUnprotectVolume), util::FbwfUnprotectVolumeFn>);
static_assert(std::is_same_v<decltype(&FbwfSetCacheThreshold), util::FbwfSetCacheThresholdFn>);
static_assert(std::is_same_v<decltype(&FbwfGetVolumeList), util::FbwfGetVolumeListFn>);
static_assert(std::is_same_v<decltype(&FbwfIsFilterEnabled), util::FbwfFlagsFn>);
static_assert(std::is_same_v<decltype(&FbwfIsVolumeProtected), util::FbwfIsVolumeProtectedFn>);
static_assert(std::is_same_v<decltype(&FbwfGetMemoryUsage), util::FbwfGetMemoryUsageFn>);
static_assert(std::is_same_v<decltype(&FbwfFindNext), util::FbwfFindNextFn>);
static_assert(std::is_same_v<decltype(&FbwfFindFirst), util::FbwfFindFirstFn>);
static_assert(std::is_same_v<decltype(&FbwfAddExclusion), util::FbwfVolumePathFn>);
static_assert(std::is_same_v<decltype(&FbwfGetExclusionList), util::FbwfGetExclusionListFn>);
#ifndef FBWFSIM_LACKS_THRESHOLD_NOTIFICATION
// This check exists only when the threshold notification export is built.
static_assert(std::is_same_v<decltype(&FbwfCacheThresholdNotification), util::FbwfCacheThresholdNotificationFn>);
#endif

namespace {

using namespace fbwfsim;

// Every export passes through here. The planned-exit count is bumped first, then the call is
// recorded. A scripted result wins over a planned failure, and a planned failure wins over running
// the body. The body has its own Guarded, so whatever Guarded makes of a failure inside it still
// reaches call.Finish and is recorded. The outer Guarded covers the recording itself, and noexcept
// keeps exceptions from crossing the exported C boundary.
template <class Body>
std::uint32_t Serve(const char* function, const CallArguments& arguments, Body body) noexcept
{
    CountCallTowardsPlannedExit();
    return Guarded([&] {
        RecordedCall call(function, arguments);
        std::optional<std::uint32_t> answer = call.ScriptedResult();
        if (!answer)
            answer = TakePlannedFailure(function);
        // The optional is tested, not its value, so a script or planned failure answering 0 still
        // replaces the body.
        const std::uint32_t result = answer ? *answer : Guarded(body);
        call.Finish(result);
        return result;
    });
}

// A request that changes the machine.
template <class Change>
std::uint32_t ServeChange(const char* function, const CallArguments& arguments, Change change) noexcept
{
    // ChangeMachine applies the edit to the machine state, and its return value is the call's
    // result.
    return Serve(function, arguments, [&] { return ChangeMachine(change); });
}

// These builders fill only the fields a call uses; every other field keeps CallArguments'
// defaults.
CallArguments Volume(const wchar_t* volume)
{
    CallArguments arguments;
    arguments.text1 = volume;
    return arguments;
}

CallArguments VolumeAndPath(const wchar_t* volume, const wchar_t* path)
{
    CallArguments arguments;
    arguments.text1 = volume;
    arguments.text2 = path;
    return arguments;
}

CallArguments Number(std::uint32_t number)
{
    CallArguments arguments;
    arguments.number = number;
    return arguments;
}

// Only whether the buffer was null is recorded, never its contents. Callers pass nullptr for a
// missing volume and 0 for an unused number.
CallArguments Buffer(const wchar_t* volume, std::uint32_t number, const void* buffer, const std::uint32_t* size)
{
    CallArguments arguments;
    arguments.text1 = volume;
    arguments.number = number;
    arguments.size = size;
    arguments.bufferNull = buffer == nullptr;
    return arguments;
}

Session SessionOf(std::uint32_t currentSession)
{
    // Any nonzero value selects the running session, and 0 selects the next one.
    return currentSession ? Session::Current : Session::Next;
}

using FlagOf = bool (*)(const SessionSettings&);

// Shared by the three Is…Enabled queries: `flag` picks one setting from a session, and each
// out-value becomes 1 or 0. Both pointers are checked before the script, so a null pointer fails
// even when a FlagsScript exists.
std::uint32_t ServeFlags(const char* function, std::uint32_t* current, std::uint32_t* next, FlagOf flag) noexcept
{
    return Serve(function, {}, [&]() -> std::uint32_t {
        if (!current || !next)
            return result::kInvalidParameter;
        if (const std::optional<FlagsScript> scripted = ScriptedFlags(function)) {
            *current = scripted->current;
            *next = scripted->next;
            return result::kSuccess;
        }
        // Both flags are read from one loaded view, so current and next come from the same state.
        const MachineView view = LoadSettings();
        const MachineState& machine = *view;
        *current = flag(machine.current) ? 1 : 0;
        *next = flag(machine.next) ? 1 : 0;
        return result::kSuccess;
    });
}

// The record the open enumeration stands at, from the scripts or the files
// that FbwfFindFirst found.
std::uint32_t FetchRecord(void* record, std::uint32_t* size)
{
    const std::optional<Enumeration> enumeration = OpenedEnumeration();
    // Without an open enumeration, a fetch fails with kNotActive.
    if (!enumeration)
        return result::kNotActive;
    std::uint32_t delivered;
    // A null files pointer means the scripts serve the records, looked up by volume and position.
    if (!enumeration->files) {
        const std::optional<BytesScript> scripted = ScriptedRecord(enumeration->volume, enumeration->position);
        if (!scripted)
            return result::kNoMoreEntries;
        delivered = DeliverScriptedRecord(*scripted, record, size);
    } else {
        const std::vector<CachedFile>& files = *enumeration->files;
        // A position past the end answers kNoMoreEntries. FetchRecord never closes the enumeration
        // itself.
        if (enumeration->position >= files.size())
            return result::kNoMoreEntries;
        delivered = DeliverRecord(files[enumeration->position], record, size);
    }
    // A size query leaves the enumeration where it stands.
    if (delivered == result::kSuccess)
        AdvanceEnumeration(*enumeration);
    return delivered;
}

// Whether the volume has a cached file to enumerate, or why not. `files`
// gets the volume's cached files from the machine, and stays null when the
// scripts serve the records.
std::uint32_t FindEnumerable(const std::wstring& volume, CachedFiles& files)
{
    // Once any scripted records exist, the scripts alone decide: a volume without a scripted
    // sequence is kNotFound, and the machine is not read.
    if (HasScriptedRecords())
        return HasScriptedSequence(volume) ? result::kSuccess : result::kNotFound;
    auto found = std::make_shared<std::vector<CachedFile>>();
    // Any nonzero result from CachedFilesOf is returned as it stands, before the list is looked
    // at.
    if (const std::uint32_t listed = CachedFilesOf(*LoadMachine(), volume, *found))
        return listed;
    // An empty cache is kNotFound, checked before memory so that it never reports kNoMemory.
    if (found->empty())
        return result::kNotFound;
    // With files to walk through, the enumeration needs its buffers.
    if (EnumerationMemoryShort())
        return result::kNoMemory;
    // `files` is set only on success, so every failure leaves it as it came in.
    files = std::move(found);
    return result::kSuccess;
}

} // namespace

extern "C" {

std::uint32_t __stdcall FbwfEnableFilter()
{
    // Each change export hands its MachineState edit to ServeChange; the result the edit returns
    // is the call's result.
    return ServeChange("FbwfEnableFilter", {}, [](MachineState& machine) { return SetFilter(machine, true); });
}

std::uint32_t __stdcall FbwfDisableFilter()
{
    return ServeChange("FbwfDisableFilter", {}, [](MachineState& machine) { return SetFilter(machine, false); });
}

std::uint32_t __stdcall FbwfProtectVolume(const wchar_t* volume)
{
    return ServeChange("FbwfProtectVolume", Volume(volume),
                       [&](MachineState& machine) { return ProtectVolume(machine, NameArgument(volume)); });
}

std::uint32_t __stdcall FbwfUnprotectVolume(const wchar_t* volume, std::uint32_t removeExclusions)
{
    CallArguments arguments = Volume(volume);
    // The flag is recorded as the call's number, and any nonzero value counts as true.
    arguments.number = removeExclusions;
    return ServeChange("FbwfUnprotectVolume", arguments, [&](MachineState& machine) {
        return UnprotectVolume(machine, NameArgument(volume), removeExclusions != 0);
    });
}

std::uint32_t __stdcall FbwfSetCacheThreshold(std::uint32_t threshold)
{
    // The threshold is recorded as the call's number and passed to SetCacheThreshold as given.
    return ServeChange("FbwfSetCacheThreshold", Number(threshold),
                       [&](MachineState& machine) { return SetCacheThreshold(machine, threshold); });
}

std::uint32_t __stdcall FbwfGetVolumeList(std::uint32_t currentSession, void* buffer, std::uint32_t* size)
{
    // A scripted list is served before the size is checked here, and DeliverScriptedList checks
    // the size itself. Without a script, the chosen session's protected volumes go out as
    // NUL-ended names.
    return Serve("FbwfGetVolumeList", Buffer(nullptr, currentSession, buffer, size), [&]() -> std::uint32_t {
        if (const std::optional<BytesScript> scripted = ScriptedList("FbwfGetVolumeList"))
            return DeliverScriptedList(*scripted, buffer, size);
        if (!size)
            return result::kInvalidParameter;
        return DeliverNames(ProtectedVolumes(*LoadSettings(), SessionOf(currentSession)), buffer, size);
    });
}

std::uint32_t __stdcall FbwfIsFilterEnabled(std::uint32_t* currentSession, std::uint32_t* nextSession)
{
    // The running and next session's filterEnabled settings become the two out-values.
    return ServeFlags("FbwfIsFilterEnabled", currentSession, nextSession,
                      [](const SessionSettings& settings) { return settings.filterEnabled; });
}

std::uint32_t __stdcall FbwfIsVolumeProtected(const wchar_t* volume, std::uint32_t* currentSession,
                                              std::uint32_t* nextSession)
{
    return Serve("FbwfIsVolumeProtected", Volume(volume), [&]() -> std::uint32_t {
        if (!currentSession || !nextSession)
            return result::kInvalidParameter;
        bool current = false;
        bool next = false;
        // An error from VolumeProtection returns before either out-value is written, leaving the
        // caller's values as they were.
        if (const std::uint32_t found = VolumeProtection(*LoadSettings(), NameArgument(volume), current, next))
            return found;
        *currentSession = current ? 1 : 0;
        *nextSession = next ? 1 : 0;
        return result::kSuccess;
    });
}

std::uint32_t __stdcall FbwfGetMemoryUsage(FilterMemoryUsage* usage)
{
    // The usage pointer is recorded as the call's buffer, only as null or not; there is no size
    // pointer.
    return Serve("FbwfGetMemoryUsage", Buffer(nullptr, 0, usage, nullptr), [&]() -> std::uint32_t {
        if (!usage)
            return result::kInvalidParameter;
        if (const std::optional<FilterMemoryUsage> scripted = ScriptedMemoryUsage()) {
            *usage = *scripted;
            return result::kSuccess;
        }
        const MachineView view = LoadSettings();
        const MachineState& machine = *view;
        // Cache usage is computed from the same loaded state as both thresholds.
        const CacheUsage cache = UsageOf(machine);
        // Set in megabytes, reported in bytes.
        usage->currentCacheThreshold = ThresholdMegabytes(machine, machine.current) * kMegabyte;
        usage->nextCacheThreshold = ThresholdMegabytes(machine, machine.next) * kMegabyte;
        usage->directoryStructureUsage = cache.directoryStructure;
        usage->fileDataUsage = cache.fileData;
        return result::kSuccess;
    });
}

std::uint32_t __stdcall FbwfFindClose()
{
    return Serve("FbwfFindClose", {}, [] {
        // Closing with no open enumeration is kNotActive, and so is a second close after a
        // successful one.
        if (!OpenedEnumeration())
            return result::kNotActive;
        CloseEnumeration();
        return result::kSuccess;
    });
}

std::uint32_t __stdcall FbwfFindNext(FilterCacheDetail* record, std::uint32_t* size)
{
    // FbwfFindNext walks only what FbwfFindFirst opened; it never reloads the cached file list.
    return Serve("FbwfFindNext", Buffer(nullptr, 0, record, size), [&]() -> std::uint32_t {
        if (!size)
            return result::kInvalidParameter;
        // The filter switched off in the running session (a restart by
        // another program) has no cache to walk through any more.
        if (OpenedEnumeration() && !HasScriptedRecords() && !LoadSettings()->current.filterEnabled)
            return result::kNotActive;
        // Every other case, including no open enumeration, is decided by FetchRecord.
        return FetchRecord(record, size);
    });
}

std::uint32_t __stdcall FbwfFindFirst(const wchar_t* volume, FilterCacheDetail* record, std::uint32_t* size)
{
    return Serve("FbwfFindFirst", Buffer(volume, 0, record, size), [&]() -> std::uint32_t {
        if (!size)
            return result::kInvalidParameter;
        // The volume name is converted once and used both for the lookup and as the enumeration's
        // volume.
        const std::wstring name = NameArgument(volume);
        CachedFiles files;
        // On failure, any enumeration left open is closed before returning, so nothing remains for
        // FbwfFindNext to continue.
        if (const std::uint32_t enumerable = FindEnumerable(name, files)) {
            CloseEnumeration();
            return enumerable;
        }
        OpenEnumeration(name, std::move(files));
        // Only a record fetched or a size asked for leaves the enumeration open.
        const std::uint32_t fetched = FetchRecord(record, size);
        // Example: a caller passing size 0 gets kMoreData and the needed size. The enumeration
        // stays open at position 0, and FbwfFindNext then fetches that first record.
        if (fetched != result::kSuccess && fetched != result::kMoreData)
            CloseEnumeration();
        return fetched;
    });
}

std::uint32_t __stdcall FbwfEnableCompression()
{
    // The compression and pre-allocation exports follow the filter pattern: a setter with true or
    // false, run through ServeChange.
    return ServeChange("FbwfEnableCompression", {},
                       [](MachineState& machine) { return SetCompression(machine, true); });
}

std::uint32_t __stdcall FbwfDisableCompression()
{
    return ServeChange("FbwfDisableCompression", {},
                       [](MachineState& machine) { return SetCompression(machine, false); });
}

std::uint32_t __stdcall FbwfIsCompressionEnabled(std::uint32_t* currentSession, std::uint32_t* nextSession)
{
    // Reads the compression setting of each session through the shared flag query.
    return ServeFlags("FbwfIsCompressionEnabled", currentSession, nextSession,
                      [](const SessionSettings& settings) { return settings.compression; });
}

std::uint32_t __stdcall FbwfEnableCachePreAllocation()
{
    return ServeChange("FbwfEnableCachePreAllocation", {},
                       [](MachineState& machine) { return SetPreAllocation(machine, true); });
}

std::uint32_t __stdcall FbwfDisableCachePreAllocation()
{
    return ServeChange("FbwfDisableCachePreAllocation", {},
                       [](MachineState& machine) { return SetPreAllocation(machine, false); });
}

std::uint32_t __stdcall FbwfIsCachePreAllocationEnabled(std::uint32_t* currentSession, std::uint32_t* nextSession)
{
    // Reads the pre-allocation setting of each session through the shared flag query.
    return ServeFlags("FbwfIsCachePreAllocationEnabled", currentSession, nextSession,
                      [](const SessionSettings& settings) { return settings.preAllocation; });
}

std::uint32_t __stdcall FbwfAddExclusion(const wchar_t* volume, const wchar_t* path)
{
    return Serve("FbwfAddExclusion", VolumeAndPath(volume, path), [&] {
        // Exclusion edits use the journaled form, and AddExclusion receives the ChangeJournal
        // along with the machine.
        return ChangeMachineJournaled([&](MachineState& machine, ChangeJournal& journal) {
            return AddExclusion(machine, NameArgument(volume), NameArgument(path), &journal);
        });
    });
}

std::uint32_t __stdcall FbwfRemoveExclusion(const wchar_t* volume, const wchar_t* path)
{
    return Serve("FbwfRemoveExclusion", VolumeAndPath(volume, path), [&] {
        // Removal goes through the same journaled change as addition, with the journal passed to
        // RemoveExclusion.
        return ChangeMachineJournaled([&](MachineState& machine, ChangeJournal& journal) {
            return RemoveExclusion(machine, NameArgument(volume), NameArgument(path), &journal);
        });
    });
}

std::uint32_t __stdcall FbwfGetExclusionList(const wchar_t* volume, std::uint32_t currentSession, void* buffer,
                                             std::uint32_t* size)
{
    return Serve("FbwfGetExclusionList", Buffer(volume, currentSession, buffer, size), [&]() -> std::uint32_t {
        if (const std::optional<BytesScript> scripted = ScriptedList("FbwfGetExclusionList"))
            return DeliverScriptedList(*scripted, buffer, size);
        if (!size)
            return result::kInvalidParameter;
        std::vector<std::wstring> paths;
        // Errors from Exclusions for that session and volume return before any delivery, so `size`
        // is left untouched.
        if (const std::uint32_t found =
                Exclusions(*LoadSettings(), SessionOf(currentSession), NameArgument(volume), paths))
            return found;
        return DeliverNames(paths, buffer, size);
    });
}

std::uint32_t __stdcall FbwfCommitFile(const wchar_t* volume, const wchar_t* path)
{
    // Commit and restore record the volume and path as the call's two texts, and change the
    // machine through ChangeMachine.
    return ServeChange("FbwfCommitFile", VolumeAndPath(volume, path), [&](MachineState& machine) {
        return CommitFile(machine, NameArgument(volume), NameArgument(path));
    });
}

std::uint32_t __stdcall FbwfRestoreFile(const wchar_t* volume, const wchar_t* path)
{
    return ServeChange("FbwfRestoreFile", VolumeAndPath(volume, path), [&](MachineState& machine) {
        return RestoreFile(machine, NameArgument(volume), NameArgument(path));
    });
}

#ifndef FBWFSIM_LACKS_THRESHOLD_NOTIFICATION
std::uint32_t __stdcall FbwfCacheThresholdNotification(std::uint32_t threshold, void* event)
{
    // The checks run in order: a null event, then the filter off in the running session, then the
    // threshold range. With a running-session threshold of 64, a threshold from 1 to 64 registers
    // the event, while 0 or 65 gives kInvalidParameter. RegisterThresholdEvent is reached only
    // when every check passes.
    return Serve("FbwfCacheThresholdNotification", Buffer(nullptr, threshold, event, nullptr), [&]() -> std::uint32_t {
        if (!event)
            return result::kInvalidParameter;
        const MachineView view = LoadSettings();
        const MachineState& machine = *view;
        if (!machine.current.filterEnabled)
            return result::kNotActive;
        // A mark of free cache the cache can reach: within its threshold.
        if (threshold == 0 || threshold > ThresholdMegabytes(machine, machine.current))
            return result::kInvalidParameter;
        RegisterThresholdEvent(threshold, event);
        return result::kSuccess;
    });
}
#endif

} // extern "C"
