/*
 * Reads one session's configuration from the library and merges name lists. ReadSession asks for
 * the global settings, then for each protected volume's exclusions, then for the exclusions of the
 * extra volumes the caller names, and sorts the result by volume.
 */
#include "fbwfctl/commands/Configuration.h"

#include <algorithm>

#include "fbwfctl/commands/ToolError.h"

namespace fbwfctl {

namespace {

std::optional<std::vector<std::wstring>> ExclusionsIfListed(FbwfApi& api, Session session, const std::wstring& volume)
{
    try {
        return api.GetExclusions(session, volume);
    } catch (const ApiFailure& failure) {
        // For this status, the exclusions become an absent list rather than a failure; any other
        // failure still propagates to the caller.
        if (failure.Status() == KX_FBWF_NOT_VALID_VOLUME)
            return std::nullopt;
        throw;
    }
}

} // namespace

SessionConfig ReadSession(FbwfApi& api, const VolumeMap& map, Session session, const std::vector<Volume>& alsoAsk)
{
    SessionConfig config;
    config.settings = api.GetGlobalSettings(session);
    std::vector<Volume> listed;
    for (const std::wstring& name : api.GetProtectedVolumes(session)) {
        const Volume volume = map.Identify(name);
        // A name that the map identifies as a volume already listed is skipped, so each volume
        // appears once.
        if (HoldsVolume(listed, volume))
            continue;
        listed.push_back(volume);
        config.volumes.push_back({volume, true, api.GetExclusions(session, name)});
    }
    for (const Volume& volume : alsoAsk)
        if (!FindVolume(config, volume))
            config.volumes.push_back({volume, false, ExclusionsIfListed(api, session, volume.Argument())});
    std::stable_sort(config.volumes.begin(), config.volumes.end(),
                     [](const VolumeConfig& a, const VolumeConfig& b) { return VolumeBefore(a.volume, b.volume); });
    return config;
}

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
    for (const std::wstring& name : b)
        if (held.Add(name))
            names.push_back(name);
    std::stable_sort(names.begin(), names.end(), NameBefore);
    return names;
}

} // namespace fbwfctl
