#include "fbwfctl/binding/Simulator.h"

#include <windows.h>

#include <algorithm>

#include "fbwfctl/binding/SystemError.h"
#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

// What the simulator's Win32 results mean for its controls.
std::wstring Meaning(std::uint32_t result)
{
    // Codes not listed here fall through to the system's own text.
    switch (result) {
    case ERROR_INVALID_FUNCTION: return L"the write filter is off in the current session";
    case ERROR_FILE_NOT_FOUND: return L"the file is not in the overlay cache";
    case ERROR_INVALID_DRIVE: return L"no volume has that name, or it is not protected in the current session";
    case ERROR_INVALID_PARAMETER: return L"empty volume name or path";
    case ERROR_DISK_FULL:
        return L"the write would take the overlay cache past its threshold, so the program's write is refused and "
               L"nothing is cached";
    case ERROR_WRITE_PROTECT: return L"the volume is read-only";
    }
    return SystemErrorText(result);
}

void Check(const wchar_t* control, std::uint32_t result)
{
    if (result != 0)
        throw SimulatorFailure(control, result, Meaning(result));
}

// A list handed over as the write filter hands its own: names each ended by
// a NUL, asked for its size first. It may grow between the two calls.
template <class Fetch>
std::vector<std::wstring> FetchNames(const wchar_t* control, Fetch fetch)
{
    // The first call passes a null buffer and size 0, so the simulator answers ERROR_MORE_DATA
    // with the bytes needed. The buffer then gets size/2 + 1 wide characters, for example 22 bytes
    // → 12, and the call repeats while the list keeps growing. A first call that succeeds leaves
    // the buffer empty and yields no names.
    std::uint32_t size = 0;
    std::vector<wchar_t> buffer;
    std::uint32_t result;
    while ((result = fetch(buffer.empty() ? nullptr : buffer.data(), &size)) == ERROR_MORE_DATA)
        buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
    Check(control, result);
    std::vector<std::wstring> names;
    // The walk ends at the smaller of the reported size and the buffer, so a reported size larger
    // than the buffer cannot take it past its end.
    const wchar_t* end = buffer.data() + std::min<std::size_t>(size / sizeof(wchar_t), buffer.size());
    // Each step skips the name and its NUL; for example "C:\0D:\0" at 6 characters gives "C:",
    // then "D:".
    for (const wchar_t* name = buffer.data(); name < end; name += names.back().size() + 1)
        names.emplace_back(name, std::find(name, end, L'\0'));
    return names;
}

} // namespace

Simulator::Simulator(FilterKind kind) : kind(kind)
{
    if (kind == FilterKind::Uwf) {
        uwf.emplace();
        reason = uwf->Reason();
        return;
    }
    // Looked up with GetModuleHandleW, not loaded, so only a library already in the process
    // counts.
    const HMODULE library = GetModuleHandleW(L"fbwflib.dll");
    if (!library) {
        reason = L"fbwflib.dll is not loaded, so there is neither a write filter nor its simulator here.";
        return;
    }
    auto find = [library](const char* name) { return GetProcAddress(library, name); };
    getStatePath = reinterpret_cast<decltype(getStatePath)>(find("FbwfSim_GetStatePath"));
    resetMachine = reinterpret_cast<decltype(resetMachine)>(find("FbwfSim_ResetMachine"));
    restart = reinterpret_cast<decltype(restart)>(find("FbwfSim_Restart"));
    writeItem = reinterpret_cast<decltype(writeItem)>(find("FbwfSim_WriteItem"));
    cacheFiles = reinterpret_cast<decltype(cacheFiles)>(find("FbwfSim_CacheFiles"));
    setReadOnly = reinterpret_cast<decltype(setReadOnly)>(find("FbwfSim_SetReadOnly"));
    failCalls = reinterpret_cast<decltype(failCalls)>(find("FbwfSim_FailCalls"));
    setVolumeReadOnly = reinterpret_cast<decltype(setVolumeReadOnly)>(find("FbwfSim_SetVolumeReadOnly"));
    getVolumeNameForm = reinterpret_cast<decltype(getVolumeNameForm)>(find("FbwfSim_GetVolumeNameForm"));
    setVolumeNameForm = reinterpret_cast<decltype(setVolumeNameForm)>(find("FbwfSim_SetVolumeNameForm"));
    getReadOnlyFiles = reinterpret_cast<decltype(getReadOnlyFiles)>(find("FbwfSim_GetReadOnlyFiles"));
    getReadOnlyVolumes = reinterpret_cast<decltype(getReadOnlyVolumes)>(find("FbwfSim_GetReadOnlyVolumes"));
    getCachedFolders = reinterpret_cast<decltype(getCachedFolders)>(find("FbwfSim_GetCachedFolders"));
    // All thirteen exports must resolve; a single gap makes the library count as a real write
    // filter.
    if (!getStatePath || !resetMachine || !restart || !writeItem || !cacheFiles || !setReadOnly || !setVolumeReadOnly ||
        !getVolumeNameForm || !setVolumeNameForm || !failCalls || !getReadOnlyFiles || !getReadOnlyVolumes ||
        !getCachedFolders)
        reason = L"the loaded fbwflib.dll is a real write filter, not the simulator.";
}

void Simulator::RequireAvailable() const
{
    if (!Available())
        throw Unavailable(L"the sim commands are only available with the write-filter simulator: " + reason);
}

void Simulator::RequireFbwf(const wchar_t* what) const
{
    // Availability is checked first, so an absent simulator reports its own reason before any
    // mismatch with UWF.
    RequireAvailable();
    if (kind != FilterKind::Fbwf)
        throw Unavailable(std::wstring(what) + L" belongs to the File-Based Write Filter's simulator; the library "
                                               L"manages the Unified Write Filter here.");
}

std::wstring Simulator::StatePath()
{
    RequireAvailable();
    if (uwf)
        return uwf->StatePath();
    // The size query counts the terminating NUL, which the resize drops; for example 12 characters
    // keep 11.
    std::uint32_t characters = 0;
    std::uint32_t result = getStatePath(nullptr, &characters);
    std::wstring path(characters, L'\0');
    if (result == ERROR_MORE_DATA)
        result = getStatePath(&path[0], &characters);
    Check(L"FbwfSim_GetStatePath", result);
    path.resize(characters > 0 ? characters - 1 : 0);
    return path;
}

void Simulator::ResetMachine()
{
    RequireAvailable();
    if (uwf)
        return uwf->ResetMachine();
    Check(L"FbwfSim_ResetMachine", resetMachine());
}

void Simulator::Restart()
{
    RequireAvailable();
    if (uwf)
        return uwf->Restart();
    Check(L"FbwfSim_Restart", restart());
}

bool Simulator::WriteFile(const std::wstring& volume, const std::wstring& path, std::uint32_t size,
                          std::uint32_t openHandles, std::uint32_t kind)
{
    RequireAvailable();
    if (uwf)
        return uwf->WriteFile(volume, path, size); // UWF keeps no open-handle counts
    // Starts as cached, so only an explicit written-through answer yields true.
    std::uint32_t where = FBWFSIM_WRITTEN_TO_CACHE;
    Check(L"FbwfSim_WriteItem", writeItem(volume.c_str(), path.c_str(), size, openHandles, kind, &where));
    return where == FBWFSIM_WRITTEN_THROUGH;
}

void Simulator::CacheFiles(const std::vector<FileToCache>& files)
{
    RequireFbwf(L"Caching a list of files at once");
    std::vector<FbwfSimCachedFile> batch;
    batch.reserve(files.size());
    for (const FileToCache& file : files)
        batch.push_back({file.volume.c_str(), file.path.c_str(), file.size, file.openHandles});
    // `batch` holds pointers into the strings of `files`, which outlive the call.
    std::uint32_t refused = 0;
    const std::uint32_t result = cacheFiles(batch.data(), static_cast<std::uint32_t>(batch.size()), &refused);
    // `refused` indexes the batch, which matches `files` one to one, so for example 2 reports
    // files[2].line; an index outside the list falls to the plain Check with no line.
    if (result != 0 && refused < files.size())
        throw SimulatorFailure(L"FbwfSim_CacheFiles", result,
                               L"line " + std::to_wstring(files[refused].line) + L": " + Meaning(result));
    Check(L"FbwfSim_CacheFiles", result);
}

void Simulator::SetReadOnly(const std::wstring& volume, const std::wstring& path, bool readOnly)
{
    RequireFbwf(L"Marking a cached file read-only");
    Check(L"FbwfSim_SetReadOnly", setReadOnly(volume.c_str(), path.c_str(), readOnly ? 1u : 0u));
}

bool Simulator::FailCalls(const std::wstring& function, std::uint32_t code, std::uint32_t times)
{
    RequireAvailable();
    if (uwf)
        return uwf->FailCalls(function, code, times);
    // Function names are ASCII; anything else names no function.
    std::string name;
    // Any character outside printable ASCII returns false before the simulator is asked, since
    // narrowing it to char would change the name.
    for (const wchar_t c : function) {
        if (c < 0x20 || c > 0x7E)
            return false;
        name += static_cast<char>(c);
    }
    const std::uint32_t result = failCalls(name.c_str(), code, times);
    // The simulator's answer for an unknown name is reported as false, not thrown.
    if (result == ERROR_INVALID_PARAMETER)
        return false;
    Check(L"FbwfSim_FailCalls", result);
    return true;
}

void Simulator::SetVolumeReadOnly(const std::wstring& volume, bool readOnly)
{
    RequireFbwf(L"Making a volume's media read-only");
    const std::uint32_t result = setVolumeReadOnly(volume.c_str(), readOnly ? 1u : 0u);
    // Replaces Meaning's text, which speaks of protection, because this control asks only whether
    // the volume exists.
    if (result == ERROR_INVALID_DRIVE)
        throw SimulatorFailure(L"FbwfSim_SetVolumeReadOnly", result, L"no volume of this computer has that name");
    Check(L"FbwfSim_SetVolumeReadOnly", result);
}

std::vector<ReadOnlyFile> Simulator::ReadOnlyFiles()
{
    RequireAvailable();
    if (uwf)
        return {}; // UWF's stand-in marks nothing read-only
    const std::vector<std::wstring> names = FetchNames(L"FbwfSim_GetReadOnlyFiles", getReadOnlyFiles);
    std::vector<ReadOnlyFile> files;
    // The names alternate volume and path and are taken two at a time; an odd last name is
    // dropped, so 5 names give 2 files.
    for (std::size_t i = 0; i + 1 < names.size(); i += 2)
        files.push_back({names[i], names[i + 1]});
    return files;
}

std::vector<CachedFolder> Simulator::CachedFolders()
{
    RequireAvailable();
    // UWF's overlay listing names files only.
    if (uwf)
        return {};
    const std::vector<std::wstring> names = FetchNames(L"FbwfSim_GetCachedFolders", getCachedFolders);
    std::vector<CachedFolder> folders;
    for (std::size_t i = 0; i + 1 < names.size(); i += 2)
        folders.push_back({names[i], names[i + 1]});
    return folders;
}

std::vector<std::wstring> Simulator::ReadOnlyVolumes()
{
    RequireAvailable();
    if (uwf)
        return {};
    return FetchNames(L"FbwfSim_GetReadOnlyVolumes", getReadOnlyVolumes);
}

bool Simulator::AnswersLetters()
{
    RequireAvailable();
    if (uwf)
        return true; // UWF names volumes by drive letter
    // Starts as device naming, so only an explicit letter answer yields true.
    std::uint32_t form = FBWFSIM_NAMES_DEVICE;
    Check(L"FbwfSim_GetVolumeNameForm", getVolumeNameForm(&form));
    return form == FBWFSIM_NAMES_LETTER;
}

bool Simulator::StateDamaged()
{
    // Any call that reads the machine tells: this one reads nothing else.
    std::uint32_t form = FBWFSIM_NAMES_DEVICE;
    // Throws nothing: it gives false without the FBWF controls, and ERROR_FILE_CORRUPT is 1392.
    return Available() && !uwf && getVolumeNameForm(&form) == ERROR_FILE_CORRUPT;
}

void Simulator::SetAnswersLetters(bool letters)
{
    RequireFbwf(L"Choosing how volumes are named");
    Check(L"FbwfSim_SetVolumeNameForm", setVolumeNameForm(letters ? FBWFSIM_NAMES_LETTER : FBWFSIM_NAMES_DEVICE));
}

} // namespace fbwfctl
