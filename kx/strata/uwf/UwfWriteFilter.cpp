/*
 * Implements the write-filter interface over the Unified Write Filter's WMI classes. Each public
 * method opens its own WmiSession through WithUwf and finds the instance it needs: the single
 * filter or overlay, or the overlay config or volume of one session. It then either reads
 * properties or runs a WMI method through WmiSession::Call. Any UwfFailure thrown in the body is
 * turned by ThrowUwfError into the library's status for that operation. Changes go to next-session
 * instances, except CommitFile, and reads take the session the caller names. UWF's megabyte
 * figures are multiplied by kMegabyte to give byte counts.
 */
#include "kx/strata/uwf/UwfWriteFilter.h"

#include <cwchar>
#include <optional>

#include "common/Megabyte.h"
#include "kx/orka/osdep/CompareTextOrdinalNoCase.h"
#include "kx/strata/exception/FbwfExceptions.h"
#include "kx/strata/uwf/ThrowUwfError.h"
#include "kx/strata/uwf/UwfFailure.h"
#include "kx/strata/uwf/WmiSession.h"

namespace kx::strata::uwf {

namespace {

using orka::TaskWString;
using Operation = UwfOperation;

constexpr const wchar_t* kFilterClass = L"UWF_Filter";
constexpr const wchar_t* kVolumeClass = L"UWF_Volume";
constexpr const wchar_t* kOverlayClass = L"UWF_Overlay";
constexpr const wchar_t* kOverlayConfigClass = L"UWF_OverlayConfig";

// UWF counts the overlay in megabytes; the library's figures are bytes.
using common::kMegabyte;

// With Kind::None, Call spawns no in-parameters and passes none to the method.
constexpr MethodArgument kNoArgument{MethodArgument::Kind::None, nullptr, 0};

// Only the pointer is kept; the text must stay valid until the Call that uses it has returned.
MethodArgument Text(const wchar_t* text)
{
    return {MethodArgument::Kind::Text, text, 0};
}

MethodArgument Number(std::int32_t number)
{
    return {MethodArgument::Kind::Number, nullptr, number};
}

// Runs `body` with a session; UWF's refusals become the library's statuses
// for `operation`. The session outlives every COM object of the body.
template <class Body>
auto WithUwf(Operation operation, Body body)
{
    // Held in an optional so that the connection can be made inside its own try: a failure to
    // connect is mapped as Operation::Connect, not as the body's operation.
    std::optional<WmiSession> wmi;
    try {
        wmi.emplace();
    } catch (const UwfFailure& failure) {
        ThrowUwfError(failure.Result(), Operation::Connect);
    }
    try {
        // The return type follows the body's, so void bodies and value-returning reads share this
        // wrapper; ThrowUwfError never returns, so no path falls off the end.
        return body(*wmi);
    } catch (const UwfFailure& failure) {
        ThrowUwfError(failure.Result(), operation);
    }
}

bool SameName(const TaskWString& a, const wchar_t* b)
{
    const std::size_t length = std::wcslen(b);
    // An empty listed name never matches, so a volume without a drive letter is not found by an
    // empty name. The comparison ignores case, so "c:" matches "C:".
    return !a.Empty() && orka::osdep::CompareTextOrdinalNoCase(a.Begin(), a.End(), b, b + length) == 0;
}

// The single instance of UWF_Filter or UWF_Overlay.
WmiObject SingleInstance(const WmiSession& wmi, const wchar_t* className)
{
    WmiObject found;
    // Only the first instance is kept; later ones are skipped once `found` is set.
    wmi.ForEachInstance(className, [&](WmiObject& instance) {
        if (!found)
            found = std::move(instance);
    });
    // Raised as a UwfFailure so that ThrowUwfError maps it by operation: for Read or ChangeFilter
    // this becomes UWFNotValidVolume.
    if (!found)
        throw UwfFailure(WBEM_E_NOT_FOUND);
    return found;
}

// The instance of a class keyed by CurrentSession.
WmiObject SessionInstance(const WmiSession& wmi, const wchar_t* className, bool currentSession)
{
    WmiObject found;
    wmi.ForEachInstance(className, [&](WmiObject& instance) {
        // The first instance whose CurrentSession matches the flag wins.
        if (!found && ReadBool(instance.Get(), L"CurrentSession") == currentSession)
            found = std::move(instance);
    });
    if (!found)
        throw UwfFailure(WBEM_E_NOT_FOUND);
    return found;
}

// The name a volume is listed by: its drive letter, or its volume name when
// it has none.
TaskWString ListedName(IWbemClassObject* volume)
{
    TaskWString letter = ReadText(volume, L"DriveLetter");
    return letter.Empty() ? ReadText(volume, L"VolumeName") : letter;
}

// The volume's instance for the session, named by drive letter or by volume
// name; a volume UWF does not know is not a valid one.
WmiObject VolumeInstance(const WmiSession& wmi, const wchar_t* name, bool currentSession)
{
    WmiObject found;
    wmi.ForEachInstance(kVolumeClass, [&](WmiObject& instance) {
        // Instances of the other session are skipped before any name is compared, so each volume
        // is matched only in the session asked for.
        if (found || ReadBool(instance.Get(), L"CurrentSession") != currentSession)
            return;
        if (SameName(ReadText(instance.Get(), L"DriveLetter"), name) ||
            SameName(ReadText(instance.Get(), L"VolumeName"), name))
            found = std::move(instance);
    });
    // Thrown directly, not as a UwfFailure, so WithUwf passes it through unchanged.
    if (!found)
        throw exception::UWFNotValidVolume();
    return found;
}

WmiObject ProtectedVolumeInstance(const WmiSession& wmi, const wchar_t* name, bool currentSession)
{
    WmiObject volume = VolumeInstance(wmi, name, currentSession);
    // Unprotecting a volume, or reading its exclusions, needs the volume protected in that
    // session; otherwise it counts as not valid.
    if (!ReadBool(volume.Get(), L"Protected"))
        throw exception::UWFNotValidVolume();
    return volume;
}

void CallOnVolume(const wchar_t* volume, bool currentSession, const wchar_t* method, const MethodArgument& argument,
                  Operation operation)
{
    WithUwf(operation, [&](const WmiSession& wmi) {
        const WmiObject instance = VolumeInstance(wmi, volume, currentSession);
        wmi.Call(kVolumeClass, instance.Get(), method, argument);
    });
}

void CallOnFilter(const wchar_t* method)
{
    WithUwf(Operation::ChangeFilter, [&](const WmiSession& wmi) {
        const WmiObject filter = SingleInstance(wmi, kFilterClass);
        wmi.Call(kFilterClass, filter.Get(), method, kNoArgument);
    });
}

bool FilterEnabled(const WmiSession& wmi, bool currentSession)
{
    const WmiObject filter = SingleInstance(wmi, kFilterClass);
    // CurrentEnabled is the state in force now; NextEnabled is the state after the next restart.
    return ReadBool(filter.Get(), currentSession ? L"CurrentEnabled" : L"NextEnabled");
}

// Volumes protected in the session; none in the current one while UWF is off
// in it, as the File-Based Write Filter lists them.
template <class Visit>
void ForEachProtectedVolume(const WmiSession& wmi, bool currentSession, Visit visit)
{
    // With UWF off in the current session nothing is listed, even for volumes whose Protected flag
    // is set.
    if (currentSession && !FilterEnabled(wmi, true))
        return;
    wmi.ForEachInstance(kVolumeClass, [&](WmiObject& instance) {
        if (ReadBool(instance.Get(), L"CurrentSession") == currentSession && ReadBool(instance.Get(), L"Protected"))
            visit(ListedName(instance.Get()));
    });
}

// An overlay file's path on its volume: a leading volume name is dropped.
TaskWString PathOnVolume(const TaskWString& fileName, const TaskWString& volume)
{
    // Example: file "C:\dir\a.txt" on volume "C:" has length 2, and fileName[2] is '\', so
    // "\dir\a.txt" is returned with its backslash kept. "C:x" on "C:" is returned whole, as is any
    // name when the volume name is empty.
    const std::uint32_t length = volume.Length();
    if (length && fileName.Length() > length &&
        orka::osdep::CompareTextOrdinalNoCase(fileName.Begin(), fileName.Begin() + length, volume.Begin(),
                                              volume.End()) == 0 &&
        fileName[length] == L'\\')
        return fileName.Substr(length, fileName.Length() - length);
    return fileName;
}

} // namespace

void UwfWriteFilter::Enable() const
{
    CallOnFilter(L"Enable");
}

void UwfWriteFilter::Disable() const
{
    CallOnFilter(L"Disable");
}

void UwfWriteFilter::ProtectVolume(const wchar_t* volume) const
{
    // Protection is changed for the next session, as UWF takes it.
    CallOnVolume(volume, false, L"Protect", kNoArgument, Operation::ChangeVolume);
}

void UwfWriteFilter::UnprotectVolume(const wchar_t* volume, bool removeExclusions) const
{
    WithUwf(Operation::ChangeVolume, [&](const WmiSession& wmi) {
        // Unprotect comes before RemoveAllExclusions on the same instance; if Unprotect fails, the
        // exclusions are not touched.
        const WmiObject instance = ProtectedVolumeInstance(wmi, volume, false);
        wmi.Call(kVolumeClass, instance.Get(), L"Unprotect", kNoArgument);
        if (removeExclusions)
            wmi.Call(kVolumeClass, instance.Get(), L"RemoveAllExclusions", kNoArgument);
    });
}

void UwfWriteFilter::CommitFile(const wchar_t* volume, const wchar_t* path) const
{
    // A commit acts on the overlay in force now.
    CallOnVolume(volume, true, L"CommitFile", Text(path), Operation::CommitFile);
}

void UwfWriteFilter::RestoreFile(const wchar_t*, const wchar_t*) const
{
    // UWF has no way to restore a single file, so every call is refused.
    throw exception::WFNotSupported();
}

void UwfWriteFilter::AddExclusion(const wchar_t* volume, const wchar_t* path) const
{
    CallOnVolume(volume, false, L"AddExclusion", Text(path), Operation::ChangeExclusion);
}

void UwfWriteFilter::RemoveExclusion(const wchar_t* volume, const wchar_t* path) const
{
    CallOnVolume(volume, false, L"RemoveExclusion", Text(path), Operation::RemoveExclusion);
}

void UwfWriteFilter::SetCacheThreshold(std::uint16_t megabytes) const
{
    WithUwf(Operation::ChangeOverlay, [&](const WmiSession& wmi) {
        // A uint16 megabyte count always fits the sint32 that Number carries; it sets the next
        // session's maximum overlay size.
        const WmiObject config = SessionInstance(wmi, kOverlayConfigClass, false);
        wmi.Call(kOverlayConfigClass, config.Get(), L"SetMaximumSize", Number(megabytes));
    });
}

void UwfWriteFilter::SetCompression(bool enable) const
{
    // Switching off succeeds without a call, since UWF has no such setting to clear.
    if (enable)
        throw exception::WFNotSupported();
}

void UwfWriteFilter::SetPreAllocation(bool enable) const
{
    if (enable)
        throw exception::WFNotSupported();
}

void UwfWriteFilter::ReadGlobalInformation(bool currentSession, const filter::GlobalInformationOutputs& outputs) const
{
    WithUwf(Operation::Read, [&](const WmiSession& wmi) {
        *outputs.filterEnabled = FilterEnabled(wmi, currentSession) ? 1 : 0;
        // MaximumSize is read as signed: 1024 gives 1024 * kMegabyte bytes, while a value of zero
        // or less, such as a raw 0xFFFFFFFF read as -1, gives 0. Compression and pre-allocation
        // always read as off.
        const WmiObject config = SessionInstance(wmi, kOverlayConfigClass, currentSession);
        // MaximumSize is a signed 32-bit count of megabytes.
        const auto megabytes = static_cast<std::int32_t>(ReadNumber(config.Get(), L"MaximumSize"));
        *outputs.cacheThreshold = megabytes > 0 ? static_cast<std::uint64_t>(megabytes) * kMegabyte : 0;
        *outputs.compression = 0;
        *outputs.preallocation = 0;
    });
}

void UwfWriteFilter::ReadProtectedVolumes(bool currentSession, fbwf::NameSet& volumes) const
{
    WithUwf(Operation::Read, [&](const WmiSession& wmi) {
        ForEachProtectedVolume(wmi, currentSession, [&](const TaskWString& name) { volumes.insert(name); });
    });
}

void UwfWriteFilter::ReadExclusions(const wchar_t* volume, bool currentSession, fbwf::NameSet& exclusions) const
{
    WithUwf(Operation::Read, [&](const WmiSession& wmi) {
        // Exclusions are read only for a volume protected in the session asked for; each output
        // object gives its FileName.
        const WmiObject instance = ProtectedVolumeInstance(wmi, volume, currentSession);
        const WmiObject outputs = wmi.Call(kVolumeClass, instance.Get(), L"GetExclusions", kNoArgument);
        ForEachOutputObject(outputs.Get(),
                            [&](IWbemClassObject* excluded) { exclusions.insert(ReadText(excluded, L"FileName")); });
    });
}

filter::CacheUsage UwfWriteFilter::ReadCacheUsage() const
{
    return WithUwf(Operation::Read, [&](const WmiSession& wmi) {
        const WmiObject overlay = SingleInstance(wmi, kOverlayClass);
        // OverlayConsumption is in megabytes and is scaled to bytes here.
        return filter::CacheUsage{0, ReadNumber(overlay.Get(), L"OverlayConsumption") * kMegabyte};
    });
}

fbwf::CacheEntryList UwfWriteFilter::ListCacheEntries() const
{
    return WithUwf(Operation::Read, [&](const WmiSession& wmi) {
        fbwf::CacheEntryList entries;
        fbwf::NameSet volumes;
        // The protected volumes come first; when there are none, including when UWF is off now,
        // the overlay is never queried.
        ForEachProtectedVolume(wmi, true, [&](const TaskWString& name) { volumes.insert(name); });
        if (volumes.empty())
            return entries;
        const WmiObject overlay = SingleInstance(wmi, kOverlayClass);
        for (const TaskWString& volume : volumes) {
            // One GetOverlayFiles call per volume, passing the volume's listed name (its drive
            // letter or volume name).
            const WmiObject outputs = wmi.Call(kOverlayClass, overlay.Get(), L"GetOverlayFiles", Text(volume.CStr()));
            // The volume is added only on its first overlay file, so volumes with an empty overlay
            // do not appear in the list.
            const fbwf::ListedVolume* listed = nullptr;
            ForEachOutputObject(outputs.Get(), [&](IWbemClassObject* file) {
                if (!listed)
                    listed = &entries.AddVolume(volume);
                const TaskWString path = PathOnVolume(ReadText(file, L"FileName"), volume);
                entries.Append(*listed, path.CStr(), path.Length(), ReadNumber(file, L"FileSize"), 0);
            });
        }
        return entries;
    });
}

bool UwfAnswers()
{
    // Com() throws WFLibNotLoaded when the COM libraries are missing; the session throws
    // UwfFailure when WMI or the UWF namespace cannot be reached. Any other exception propagates.
    try {
        Com();
        const WmiSession wmi;
        return true;
    } catch (const UwfFailure&) {
        return false;
    } catch (const exception::WFLibNotLoaded&) {
        return false;
    }
}

} // namespace kx::strata::uwf
