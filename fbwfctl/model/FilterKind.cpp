/*
 * Answers what each write filter supports; each yes-or-no question here is true for FBWF only.
 */
#include "fbwfctl/model/FilterKind.h"

#include "common/ThresholdRange.h"

namespace fbwfctl {

std::wstring FilterKindName(FilterKind kind)
{
    return kind == FilterKind::Uwf ? L"UWF" : L"FBWF";
}

std::wstring FilterKindTitle(FilterKind kind)
{
    return kind == FilterKind::Uwf ? L"Unified Write Filter (UWF)" : L"File-Based Write Filter (FBWF)";
}

bool HasCompressionAndPreallocation(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

bool CountsDirectoryStructures(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

bool CountsOpenHandles(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

bool RestoresFiles(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

bool SetsThresholdWhileOn(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

bool RemovesExclusionsOnlyWhileOn(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

ThresholdRange CacheThresholdRange(FilterKind kind)
{
    // UWF's upper bound is the largest value the library's 16-bit field carries, 65535 MB; the
    // condition text states the 1024 MB floor for an overlay on disk.
    if (kind == FilterKind::Uwf)
        return {1, kLargestThresholdPassed, L" (1024 MB at least for an overlay on disk)"};
    // The condition begins with a space because ThresholdRangeText appends it right after " MB".
    return {kx::common::kThresholdMinimumMegabytes, kx::common::kThresholdMaximumMegabytes, L" on 32-bit systems"};
}

bool ListsEveryCachedFile(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

std::wstring OverlayListCaveat(FilterKind kind)
{
    // FBWF's list is a full account, so it needs no caveat.
    if (kind != FilterKind::Uwf)
        return {};
    return L"The Unified Write Filter lists its overlay's files as a diagnostic only: do not base decisions "
           L"to commit on it. Files smaller than a cluster are not listed, and listing needs an administrator. "
           L"It counts the overlay's use in whole megabytes.";
}

} // namespace fbwfctl
