/*
 * Finds a session's volume under any of its names, and merges name lists under the write filter's
 * case rule.
 */
#include "fbwfctl/model/Configuration.h"

#include <algorithm>

#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

const VolumeConfig* FindVolume(const SessionConfig& session, const Volume& volume)
{
    for (const VolumeConfig& config : session.volumes)
        if (SameVolume(config.volume, volume))
            return &config;
    return nullptr;
}

std::vector<std::wstring> Union(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b)
{
    std::vector<std::wstring> names = a;
    NameSet held(a);
    // A name of b that differs from a held one only in case is dropped, so the earlier spelling is
    // kept.
    for (const std::wstring& name : b)
        if (held.Add(name))
            names.push_back(name);
    std::stable_sort(names.begin(), names.end(), NameBefore);
    return names;
}

} // namespace fbwfctl
