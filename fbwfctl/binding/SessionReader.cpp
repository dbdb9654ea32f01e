#include "fbwfctl/binding/SessionReader.h"

#include <algorithm>

#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

std::optional<std::vector<std::wstring>> ExclusionsIfListed(FbwfApi& api, Session session, const std::wstring& volume)
{
    try {
        return api.GetExclusions(session, volume);
    } catch (const ApiFailure& failure) {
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

} // namespace fbwfctl
