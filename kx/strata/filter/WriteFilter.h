#pragma once
// The write filter of the machine, at the level of the sixteen operations.
// The exports read their arguments and write their results; a write filter
// makes the calls and throws the library's failures. The File-Based Write
// Filter and the Unified Write Filter each implement it.
#include <cstdint>

#include "kx/strata/fbwf/CacheEntryList.h"
#include "kx/strata/fbwf/NameSet.h"

namespace kx::strata::filter {

enum class FilterKind { Fbwf, Uwf };

// The outputs of the global information query, written one by one as each
// is read, so that a failure midway leaves the earlier ones written.
struct GlobalInformationOutputs {
    std::uint8_t* filterEnabled;
    std::uint64_t* cacheThreshold;
    std::uint8_t* compression;
    std::uint8_t* preallocation;
};

struct CacheUsage {
    std::uint64_t directoryBytes;
    std::uint64_t dataBytes;
};

class WriteFilter {
public:
    virtual ~WriteFilter() = default;

    virtual FilterKind Kind() const noexcept = 0;

    virtual void Enable() const = 0;
    virtual void Disable() const = 0;
    virtual void ProtectVolume(const wchar_t* volume) const = 0;
    virtual void UnprotectVolume(const wchar_t* volume, bool removeExclusions) const = 0;
    virtual void CommitFile(const wchar_t* volume, const wchar_t* path) const = 0;
    virtual void RestoreFile(const wchar_t* volume, const wchar_t* path) const = 0;
    virtual void AddExclusion(const wchar_t* volume, const wchar_t* path) const = 0;
    virtual void RemoveExclusion(const wchar_t* volume, const wchar_t* path) const = 0;
    virtual void SetCacheThreshold(std::uint16_t megabytes) const = 0;
    virtual void SetCompression(bool enable) const = 0;
    virtual void SetPreAllocation(bool enable) const = 0;

    virtual void ReadGlobalInformation(bool currentSession, const GlobalInformationOutputs& outputs) const = 0;
    virtual void ReadProtectedVolumes(bool currentSession, fbwf::NameSet& volumes) const = 0;
    virtual void ReadExclusions(const wchar_t* volume, bool currentSession, fbwf::NameSet& exclusions) const = 0;
    virtual CacheUsage ReadCacheUsage() const = 0;
    virtual fbwf::CacheEntryList ListCacheEntries() const = 0;
};

// The machine's write filter, chosen on first use and kept for the life of
// the process. Throws WFLibNotLoaded while there is none.
const WriteFilter& GetWriteFilter();

} // namespace kx::strata::filter
