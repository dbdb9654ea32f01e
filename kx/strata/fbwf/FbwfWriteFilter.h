/*
 * Declares the File-Based Write Filter's implementation of filter::WriteFilter. It keeps only a
 * reference to the library holder, so the holder must outlive it. Every method is const because
 * the class has no state of its own.
 */
#pragma once
// The File-Based Write Filter, through the functions of fbwflib.dll.
#include "kx/strata/filter/WriteFilter.h"

namespace kx::strata::util {
// A forward declaration is enough, since the class stores only a reference.
class FbwfLibHolder;
}

namespace kx::strata::fbwf {

class FbwfWriteFilter final : public filter::WriteFilter {
public:
    // Only binds the reference, so nothing can throw.
    explicit FbwfWriteFilter(const util::FbwfLibHolder& library) noexcept : library(library) {}

    // Fixed for this class; it does not depend on the library.
    filter::FilterKind Kind() const noexcept override { return filter::FilterKind::Fbwf; }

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
    void ReadProtectedVolumes(bool currentSession, NameSet& volumes) const override;
    void ReadExclusions(const wchar_t* volume, bool currentSession, NameSet& exclusions) const override;
    filter::CacheUsage ReadCacheUsage() const override;
    CacheEntryList ListCacheEntries() const override;

private:
    // Every call goes through this holder's functions.
    const util::FbwfLibHolder& library;
};

} // namespace kx::strata::fbwf
