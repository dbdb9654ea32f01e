#pragma once
// Which write filter the library manages: the File-Based Write Filter through
// fbwflib.dll, or the Unified Write Filter through WMI. Some settings and
// commands exist on one of them only.
#include <string>

#include "fbwfctl/model/ThresholdRange.h"

namespace fbwfctl {

enum class FilterKind { Fbwf, Uwf };

// "FBWF" or "UWF", as the library and the JSON output name it.
std::wstring FilterKindName(FilterKind kind);
// The filter's full name, for people.
std::wstring FilterKindTitle(FilterKind kind);

// What UWF lacks of FBWF: its overlay is neither compressed nor
// pre-allocated, it counts no directory structures apart, it cannot restore
// a file, and it changes its maximum size only while it is off now.
bool HasCompressionAndPreallocation(FilterKind kind);
bool CountsDirectoryStructures(FilterKind kind);
// UWF keeps no count of a cached file's open handles (the library gives 0).
bool CountsOpenHandles(FilterKind kind);
bool RestoresFiles(FilterKind kind);
bool SetsThresholdWhileOn(FilterKind kind);
// FBWF removes an exclusion only while it is on in the current session; UWF
// removes one for the next session whether it is on now or not.
bool RemovesExclusionsOnlyWhileOn(FilterKind kind);

// The cache threshold's documented range: FBWF's for 32-bit systems; UWF's
// from 1 MB (an overlay on disk from 1024), up to what the library passes.
ThresholdRange CacheThresholdRange(FilterKind kind);

// Whether the filter's list of cached files is a full account, so that a
// file it leaves out holds no changes. UWF's leaves out files smaller than a
// cluster, and Microsoft says not to base commit decisions on it.
bool ListsEveryCachedFile(FilterKind kind);

// What a reader of the overlay's file list must know of it; empty when
// nothing. UWF's list is Microsoft's diagnostic, not a full account.
std::wstring OverlayListCaveat(FilterKind kind);

} // namespace fbwfctl
