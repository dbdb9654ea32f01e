#pragma once
// The Unified Write Filter, through its WMI classes. Reads of the current
// session use the instances with CurrentSession TRUE; changes go to the
// next-session instances (CurrentSession FALSE), as Microsoft documents.
// Restoring a file, cache compression and pre-allocation have no UWF
// counterpart: asking for them gives WFNotSupported, switching the last two
// off succeeds.
#include "kx/strata/filter/WriteFilter.h"

namespace kx::strata::uwf {

class UwfWriteFilter final : public filter::WriteFilter {
public:
    filter::FilterKind Kind() const noexcept override { return filter::FilterKind::Uwf; }

    void Enable() const override;
    void Disable() const override;
    void ProtectVolume(const wchar_t* volume) const override;
    void UnprotectVolume(const wchar_t* volume, bool removeExclusions) const override;
    void CommitFile(const wchar_t* volume, const wchar_t* path) const override;
    void RestoreFile(const wchar_t* volume, const wchar_t* path) const override;
    void AddExclusion(const wchar_t* volume, const wchar_t* path) const override;
    void RemoveExclusion(const wchar_t* volume, const wchar_t* path) const override;
    void SetCacheThreshold(std::uint16_t megabytes) const override;
    void SetCompression(bool enable) const override;
    void SetPreAllocation(bool enable) const override;

    void ReadGlobalInformation(bool currentSession, const filter::GlobalInformationOutputs& outputs) const override;
    void ReadProtectedVolumes(bool currentSession, fbwf::NameSet& volumes) const override;
    void ReadExclusions(const wchar_t* volume, bool currentSession, fbwf::NameSet& exclusions) const override;
    filter::CacheUsage ReadCacheUsage() const override;
    fbwf::CacheEntryList ListCacheEntries() const override;
};

// True when the machine's WMI has the Unified Write Filter's namespace.
bool UwfAnswers();

} // namespace kx::strata::uwf
