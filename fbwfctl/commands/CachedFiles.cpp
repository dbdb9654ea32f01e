/*
 * Reads the overlay cache's file listing once and groups its paths by volume, then answers whether
 * a given volume and path are among them. Where the filter kind's listing is not complete, nothing
 * is read and every query answers true.
 */
#include "fbwfctl/commands/CachedFiles.h"

namespace fbwfctl {

CachedFiles::CachedFiles(FbwfApi& api, const VolumeMap& map) : wholeList(ListsEveryCachedFile(api.GetFilterKind()))
{
    if (!wholeList)
        return;
    for (const CachedFile& file : api.GetCachedFiles()) {
        const Volume volume = map.Identify(file.volume);
        auto held = volumes.begin();
        // The search uses SameVolume, so different names of one volume share a single entry.
        while (held != volumes.end() && !SameVolume(held->first, volume))
            ++held;
        if (held == volumes.end())
            held = volumes.insert(volumes.end(), {volume, NameSet()});
        held->second.Add(file.path);
    }
}

bool CachedFiles::Holds(const Volume& volume, const std::wstring& path) const
{
    if (!wholeList)
        return true;
    for (const auto& held : volumes)
        if (SameVolume(held.first, volume))
            return held.second.Holds(path);
    // A volume with no listed files holds none.
    return false;
}

} // namespace fbwfctl
