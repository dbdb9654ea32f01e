// The simulator's own controls: the machine (reset, restart, a program
// writing a file) and the scripts of this process.
#include <cstring>
#include <vector>

#include "Delivery.h"
#include "FbwfSimControl.h"
#include "FindEnumeration.h"
#include "Guarded.h"
#include "Names.h"
#include "PlannedFailures.h"
#include "Scripts.h"
#include "StateFile.h"
#include "ThresholdNotification.h"
#include "WriteFilter.h"

namespace {

using namespace fbwfsim;

// FbwfSim_WriteItem casts the caller's kind straight to CachedKind, which is right only while
// these values agree.
static_assert(static_cast<std::uint32_t>(CachedKind::ChangedFile) == FBWFSIM_CHANGED_FILE &&
              static_cast<std::uint32_t>(CachedKind::NewFile) == FBWFSIM_NEW_FILE &&
              static_cast<std::uint32_t>(CachedKind::NewFolder) == FBWFSIM_NEW_FOLDER);

// For the controls that return nothing: a failure is dropped at the edge.
template <class Body>
void Quietly(Body body) noexcept
{
    // Guarded's return value is discarded, so a failure in body never reaches the caller.
    Guarded([&] {
        body();
        return result::kSuccess;
    });
}

// A null name reads as the empty name, because std::string cannot be built from a null pointer.
const char* FunctionName(const char* function)
{
    return function ? function : "";
}

// A null pointer gives empty bytes whatever byteCount says. reportedSize is kept on its own, so a
// script may claim a size that differs from the bytes it holds.
BytesScript Bytes(const void* bytes, std::uint32_t byteCount, std::uint32_t reportedSize)
{
    return {bytes ? std::string(static_cast<const char*>(bytes), byteCount) : std::string(), reportedSize};
}

// A restart or a reset ends what this process had going with the filter.
void ForgetSessionTies()
{
    // Closes this process's open find enumeration and drops its threshold event.
    CloseEnumeration();
    DropThresholdEvent();
}

// Programs write files, in one change of the machine; a drop of the free
// cache below the mark set for this process signals its event.
std::uint32_t CacheWrites(const std::vector<FileWrite>& writes, std::size_t& refused,
                          std::vector<bool>* writtenThrough = nullptr)
{
    // Both free-cache readings are taken inside the same change, so together they describe exactly
    // this batch of writes.
    std::uint64_t freeBefore = 0;
    std::uint64_t freeAfter = 0;
    const std::uint32_t cached = ChangeMachine([&](MachineState& machine) {
        freeBefore = FreeCacheBytes(machine);
        const std::uint32_t written = CacheFiles(machine, writes, refused, writtenThrough);
        freeAfter = FreeCacheBytes(machine);
        return written;
    });
    // Only a successful change can signal the threshold event, and the signal is sent after
    // ChangeMachine has returned.
    if (cached == result::kSuccess)
        NotifyFreeCacheChange(freeBefore, freeAfter);
    return cached;
}

} // namespace

extern "C" {

void __cdecl FbwfSim_SetStatePath(const wchar_t* path)
{
    Quietly([&] { SetStatePathOverride(path); });
}

// Sizes count characters, the terminator included. A 10-character path needs 11, so a count of 5,
// or a null buffer, returns kMoreData and sets *characters to 11.
uint32_t __cdecl FbwfSim_GetStatePath(wchar_t* buffer, uint32_t* characters)
{
    return Guarded([&]() -> std::uint32_t {
        if (!characters)
            return result::kInvalidParameter;
        const std::wstring path = StatePath();
        const std::uint32_t needed = static_cast<std::uint32_t>(path.size() + 1);
        if (*characters < needed || !buffer) {
            *characters = needed;
            return result::kMoreData;
        }
        std::memcpy(buffer, path.c_str(), needed * sizeof(wchar_t));
        *characters = needed;
        return result::kSuccess;
    });
}

// A fresh machine also drops the failure plans stored beside the state file, and this process's
// session ties.
uint32_t __cdecl FbwfSim_ResetMachine(void)
{
    return Guarded([] {
        StoreMachine(FreshMachine());
        ForgetPlannedFailures();
        ForgetSessionTies();
        return result::kSuccess;
    });
}

uint32_t __cdecl FbwfSim_Restart(void)
{
    // Session ties are dropped once ChangeMachine returns, whether or not the restart succeeded.
    return Guarded([] {
        const std::uint32_t restarted = ChangeMachine([](MachineState& machine) {
            Restart(machine);
            return result::kSuccess;
        });
        ForgetSessionTies();
        return restarted;
    });
}

uint32_t __cdecl FbwfSim_CacheFile(const wchar_t* volume, const wchar_t* path, uint32_t size, uint32_t openHandles)
{
    return Guarded([&] {
        std::size_t refused = 0;
        // This single write has no use for the refused index, so it is discarded.
        return CacheWrites({{NameArgument(volume), NameArgument(path), size, openHandles}}, refused);
    });
}

uint32_t __cdecl FbwfSim_WriteFile(const wchar_t* volume, const wchar_t* path, uint32_t size, uint32_t openHandles,
                                   uint32_t* where)
{
    return Guarded([&] {
        std::size_t refused = 0;
        std::vector<bool> through;
        // through[0] is read only on success; a null `where` is allowed and skips the report.
        const std::uint32_t written =
            CacheWrites({{NameArgument(volume), NameArgument(path), size, openHandles}}, refused, &through);
        if (written == result::kSuccess && where)
            *where = through[0] ? FBWFSIM_WRITTEN_THROUGH : FBWFSIM_WRITTEN_TO_CACHE;
        return written;
    });
}

uint32_t __cdecl FbwfSim_WriteItem(const wchar_t* volume, const wchar_t* path, uint32_t size, uint32_t openHandles,
                                   uint32_t kind, uint32_t* where)
{
    return Guarded([&] {
        // Kinds above FBWFSIM_NEW_FOLDER are rejected before the cast to CachedKind.
        if (kind > FBWFSIM_NEW_FOLDER)
            return result::kInvalidParameter;
        std::size_t refused = 0;
        std::vector<bool> through;
        FileWrite write{NameArgument(volume), NameArgument(path), size, openHandles, static_cast<CachedKind>(kind)};
        const std::uint32_t written = CacheWrites({write}, refused, &through);
        if (written == result::kSuccess && where)
            *where = through[0] ? FBWFSIM_WRITTEN_THROUGH : FBWFSIM_WRITTEN_TO_CACHE;
        return written;
    });
}

uint32_t __cdecl FbwfSim_CacheFiles(const FbwfSimCachedFile* files, uint32_t count, uint32_t* refused)
{
    return Guarded([&] {
        // A null array is allowed only with a count of 0.
        if (!files && count > 0)
            return result::kInvalidParameter;
        std::vector<FileWrite> writes;
        writes.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            writes.push_back(
                {NameArgument(files[i].volume), NameArgument(files[i].path), files[i].size, files[i].openHandles});
        std::size_t index = 0;
        // All writes go through in one change of the machine. The index of the refused write
        // reaches the caller only when the batch fails.
        const std::uint32_t cached = CacheWrites(writes, index);
        if (cached != result::kSuccess && refused)
            *refused = static_cast<std::uint32_t>(index);
        return cached;
    });
}

uint32_t __cdecl FbwfSim_SetReadOnly(const wchar_t* volume, const wchar_t* path, uint32_t readOnly)
{
    return Guarded([&] {
        return ChangeMachine([&](MachineState& machine) {
            return SetReadOnly(machine, NameArgument(volume), NameArgument(path), readOnly != 0);
        });
    });
}

uint32_t __cdecl FbwfSim_GetReadOnlyFiles(void* buffer, uint32_t* size)
{
    return Guarded([&] {
        if (!size)
            return result::kInvalidParameter;
        // A null size is rejected here, before DeliverNames sees it.
        return DeliverNames(ReadOnlyFiles(*LoadMachine()), buffer, size);
    });
}

uint32_t __cdecl FbwfSim_GetCachedFolders(void* buffer, uint32_t* size)
{
    return Guarded([&] {
        if (!size)
            return result::kInvalidParameter;
        return DeliverNames(CachedFolders(*LoadMachine()), buffer, size);
    });
}

uint32_t __cdecl FbwfSim_GetReadOnlyVolumes(void* buffer, uint32_t* size)
{
    return Guarded([&] {
        if (!size)
            return result::kInvalidParameter;
        // Read-only volumes come from the loaded settings, not from the machine state.
        return DeliverNames(ReadOnlyVolumes(*LoadSettings()), buffer, size);
    });
}

uint32_t __cdecl FbwfSim_SetVolumeReadOnly(const wchar_t* volume, uint32_t readOnly)
{
    return Guarded([&] {
        return ChangeMachine(
            [&](MachineState& machine) { return SetVolumeReadOnly(machine, NameArgument(volume), readOnly != 0); });
    });
}

uint32_t __cdecl FbwfSim_SetVolumeUnplugged(const wchar_t* volume, uint32_t unplugged)
{
    return Guarded([&] {
        return ChangeMachine(
            [&](MachineState& machine) { return SetVolumeUnplugged(machine, NameArgument(volume), unplugged != 0); });
    });
}

uint32_t __cdecl FbwfSim_SetPlatform(uint32_t platform)
{
    return Guarded([&] {
        // Only the two platform constants are accepted; any other value changes nothing.
        if (platform != FBWFSIM_PLATFORM_XPE && platform != FBWFSIM_PLATFORM_STANDARD7)
            return result::kInvalidParameter;
        return ChangeMachine([&](MachineState& machine) {
            return SetPlatform(machine,
                               platform == FBWFSIM_PLATFORM_STANDARD7 ? Platform::Standard7 : Platform::XpEmbedded);
        });
    });
}

void __cdecl FbwfSim_SetFindMemoryShort(uint32_t isShort)
{
    Quietly([&] { SetEnumerationMemoryShort(isShort != 0); });
}

uint32_t __cdecl FbwfSim_SetVolumeNameForm(uint32_t form)
{
    return Guarded([&] {
        // Only the device and letter constants are accepted.
        if (form != FBWFSIM_NAMES_DEVICE && form != FBWFSIM_NAMES_LETTER)
            return result::kInvalidParameter;
        return ChangeMachine([&](MachineState& machine) {
            return SetVolumeNameForm(machine,
                                     form == FBWFSIM_NAMES_LETTER ? VolumeNameForm::Letter : VolumeNameForm::Device);
        });
    });
}

// Any stored form other than Letter is reported as device names.
uint32_t __cdecl FbwfSim_GetVolumeNameForm(uint32_t* form)
{
    return Guarded([&] {
        if (!form)
            return result::kInvalidParameter;
        *form = LoadSettings()->names == VolumeNameForm::Letter ? FBWFSIM_NAMES_LETTER : FBWFSIM_NAMES_DEVICE;
        return result::kSuccess;
    });
}

void __cdecl FbwfSim_ClearScripts(void)
{
    // Clearing also closes any open find enumeration and turns off the short-memory setting, so no
    // earlier test setup carries over.
    Quietly([] {
        ClearScripts();
        CloseEnumeration();
        SetEnumerationMemoryShort(false);
    });
}

void __cdecl FbwfSim_ScriptResult(const char* function, uint32_t result)
{
    Quietly([&] { ScriptResult(FunctionName(function), result); });
}

void __cdecl FbwfSim_ScriptResultOnCall(const char* function, uint32_t nth, uint32_t result)
{
    Quietly([&] { ScriptResultOnCall(FunctionName(function), nth, result); });
}

void __cdecl FbwfSim_ScriptFlags(const char* function, uint32_t current, uint32_t next)
{
    Quietly([&] { ScriptFlags(FunctionName(function), {current, next}); });
}

void __cdecl FbwfSim_ScriptMemoryUsage(uint32_t currentThreshold, uint32_t nextThreshold, uint32_t directoryUsage,
                                       uint32_t fileDataUsage)
{
    Quietly([&] { ScriptMemoryUsage({currentThreshold, nextThreshold, directoryUsage, fileDataUsage}); });
}

void __cdecl FbwfSim_ScriptList(const char* function, const void* bytes, uint32_t byteCount, uint32_t reportedSize)
{
    Quietly([&] { ScriptList(FunctionName(function), Bytes(bytes, byteCount, reportedSize)); });
}

void __cdecl FbwfSim_ScriptCacheRecord(const wchar_t* volume, const void* bytes, uint32_t byteCount,
                                       uint32_t reportedSize)
{
    Quietly([&] { AppendScriptedRecord(NameArgument(volume), Bytes(bytes, byteCount, reportedSize)); });
}

uint32_t __cdecl FbwfSim_CallCount(const char* function)
{
    std::uint32_t count = 0;
    // Gives 0 if the lookup fails, since Quietly drops the failure.
    Quietly([&] { count = CallCount(FunctionName(function)); });
    return count;
}

uint32_t __cdecl FbwfSim_GetCall(const char* function, uint32_t nth, FbwfSimCall* call)
{
    bool found = false;
    // A null call yields 0 without looking anything up; the result is 1 or 0, never an error code.
    Quietly([&] { found = call && GetCall(FunctionName(function), nth, *call); });
    return found ? 1 : 0;
}

} // extern "C"
