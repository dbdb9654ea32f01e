#pragma once
// The controls of the stand-in write filter. On a machine without FBWF,
// fbwflib.dll is a simulator with extra exports; the tool finds them in the
// library that kxfbwfapi.dll loaded. Where the library manages UWF, the
// controls are uwfsim.dll's (UwfSimulator.h), and those only FBWF's stand-in
// has are unavailable. A real write filter has none, and the sim commands
// say so.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FbwfSimControl.h"
#include "fbwfctl/binding/UwfSimulator.h"
#include "fbwfctl/model/FilterKind.h"

namespace fbwfctl {

// A file for the cache, and the line of the list that names it.
struct FileToCache {
    std::wstring volume;
    std::wstring path;
    std::uint32_t size = 0;
    std::uint32_t openHandles = 0;
    std::size_t line = 0;
};

// A cached file marked read-only, its volume named as the simulator answers.
// A path in the overlay cache and the write filter's name of its volume.
struct CachedPath {
    std::wstring volume;
    std::wstring path;
};
using ReadOnlyFile = CachedPath;
using CachedFolder = CachedPath;

class Simulator {
public:
    // Looks for the controls in the loaded fbwflib.dll, or under UWF in the
    // UWF stand-in.
    explicit Simulator(FilterKind kind = FilterKind::Fbwf);

    FilterKind Kind() const { return kind; }

    bool Available() const { return reason.empty(); }
    // Throws Unavailable, naming why, when the controls are not there.
    void RequireAvailable() const;

    void ResetMachine();
    void Restart();
    // A program writes a file: true when it went through to the volume,
    // below an exclusion, rather than into the cache.
    // `kind` is what the program wrote (FBWFSIM_CHANGED_FILE, _NEW_FILE or
    // _NEW_FOLDER).
    bool WriteFile(const std::wstring& volume, const std::wstring& path, std::uint32_t size, std::uint32_t openHandles,
                   std::uint32_t kind = FBWFSIM_CHANGED_FILE);
    // All files with one update of the simulated machine, or none: a refusal
    // names the line of the file refused.
    void CacheFiles(const std::vector<FileToCache>& files);
    void SetReadOnly(const std::wstring& volume, const std::wstring& path, bool readOnly);
    // The next `times` calls of the write-filter function answer `code`, in
    // every process on the machine; false when the simulator knows no
    // function of that name. Under UWF the function is a WMI method
    // ("UWF_Volume.Protect") and `code` its ReturnValue, an HRESULT.
    bool FailCalls(const std::wstring& function, std::uint32_t code, std::uint32_t times);
    void SetVolumeReadOnly(const std::wstring& volume, bool readOnly);
    // The read-only marks: the cached files, in the order first written,
    // and the volumes whose media are read-only.
    std::vector<ReadOnlyFile> ReadOnlyFiles();
    std::vector<std::wstring> ReadOnlyVolumes();
    // The folders in the overlay cache, by the write filter's volume name
    // and the path.
    std::vector<CachedFolder> CachedFolders();
    // Whether the machine names volumes by drive letter in its answers,
    // rather than by device name as a real write filter does.
    bool AnswersLetters();
    void SetAnswersLetters(bool letters);
    // Whether the state file is damaged, or larger than the simulator reads,
    // so that every call answers 1392; false without the simulator.
    bool StateDamaged();

    // The file that holds the simulated machine: FBWFSIM_STATE when set,
    // else the simulator's default under the common application-data folder.
    std::wstring StatePath();

private:
    // Throws Unavailable for a control that only FBWF's stand-in has.
    void RequireFbwf(const wchar_t* what) const;

    FilterKind kind;
    std::optional<UwfSimulator> uwf;
    std::wstring reason;

    decltype(&FbwfSim_GetStatePath) getStatePath = nullptr;
    decltype(&FbwfSim_ResetMachine) resetMachine = nullptr;
    decltype(&FbwfSim_Restart) restart = nullptr;
    decltype(&FbwfSim_WriteItem) writeItem = nullptr;
    decltype(&FbwfSim_CacheFiles) cacheFiles = nullptr;
    decltype(&FbwfSim_SetReadOnly) setReadOnly = nullptr;
    decltype(&FbwfSim_FailCalls) failCalls = nullptr;
    decltype(&FbwfSim_SetVolumeReadOnly) setVolumeReadOnly = nullptr;
    decltype(&FbwfSim_GetVolumeNameForm) getVolumeNameForm = nullptr;
    decltype(&FbwfSim_SetVolumeNameForm) setVolumeNameForm = nullptr;
    decltype(&FbwfSim_GetReadOnlyFiles) getReadOnlyFiles = nullptr;
    decltype(&FbwfSim_GetReadOnlyVolumes) getReadOnlyVolumes = nullptr;
    decltype(&FbwfSim_GetCachedFolders) getCachedFolders = nullptr;
};

} // namespace fbwfctl
