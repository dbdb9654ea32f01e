#include "fbwfctl/model/FilterKind.h"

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

bool RestoresFiles(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

bool SetsThresholdWhileOn(FilterKind kind)
{
    return kind == FilterKind::Fbwf;
}

std::wstring OverlayListCaveat(FilterKind kind)
{
    if (kind != FilterKind::Uwf)
        return {};
    return L"The Unified Write Filter lists its overlay's files as a diagnostic only: do not base decisions "
           L"to commit on it. Files smaller than a cluster are not listed, and listing needs an administrator. "
           L"It counts the overlay's use in whole megabytes.";
}

} // namespace fbwfctl
