/*
 * Builds a SessionConfig from the library's answers for one session. It reads the global settings,
 * then each protected volume, identified through the VolumeMap so that two spellings of one volume
 * count once, with its exclusions. Volumes of `alsoAsk` not already present come next, and
 * VolumeBefore orders the result.
 */
#include "fbwfctl/binding/SessionReader.h"

#include <algorithm>

#include "fbwfctl/model/ToolError.h"

namespace fbwfctl {

namespace {

// Returns nothing when the library answers KX_FBWF_NOT_VALID_VOLUME, so an unlisted volume differs
// from a listed one with no exclusions; any other failure propagates.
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

// The write filter lists a volume it cannot query, such as an unplugged
// drive, and then refuses it as no such volume (15) or an invalid argument
// (87): one such volume must not hide the others.
bool RefusesListedVolume(const ApiFailure& failure)
{
    return failure.Status() == KX_FBWF_NOT_VALID_VOLUME || failure.Status() == KX_FBWF_INVALID_ARGUMENT;
}

VolumeConfig ListedVolume(FbwfApi& api, Session session, const Volume& volume)
{
    // Marked listed before the query, so a refused volume still appears, with the refusal in
    // `unavailable` in place of exclusions.
    VolumeConfig config{volume, true, std::nullopt, {}};
    try {
        config.exclusions = api.GetExclusions(session, volume.filterName);
    } catch (const ApiFailure& failure) {
        if (!RefusesListedVolume(failure))
            throw;
        // Prefers the library's own description, else for example "status 87".
        config.unavailable =
            failure.Described() ? failure.Description() : L"status " + std::to_wstring(failure.Status());
    }
    return config;
}

} // namespace

SessionConfig ReadSession(FbwfApi& api, const VolumeMap& map, Session session, const std::vector<Volume>& alsoAsk)
{
    SessionConfig config;
    config.settings = api.GetGlobalSettings(session);
    std::vector<Volume> listed;
    for (const std::wstring& name : api.GetProtectedVolumes(session)) {
        const Volume volume = map.Identify(name);
        // The filter may list one volume under two names; only the first is read.
        if (HoldsVolume(listed, volume))
            continue;
        listed.push_back(volume);
        config.volumes.push_back(ListedVolume(api, session, volume));
    }
    // A volume the session lists keeps that entry; the others are queried by the name a person
    // gave, not a filter name.
    for (const Volume& volume : alsoAsk)
        if (!FindVolume(config, volume))
            config.volumes.push_back({volume, false, ExclusionsIfListed(api, session, volume.Argument())});
    // Volumes that VolumeBefore ranks equal keep the order in which they were read.
    std::stable_sort(config.volumes.begin(), config.volumes.end(),
                     [](const VolumeConfig& a, const VolumeConfig& b) { return VolumeBefore(a.volume, b.volume); });
    return config;
}

} // namespace fbwfctl
