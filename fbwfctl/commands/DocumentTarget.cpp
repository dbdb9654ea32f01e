#include "fbwfctl/commands/DocumentTarget.h"

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/commands/VolumeArgument.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

Target ResolveTarget(const CommandContext& context, const std::wstring& path, const DesiredConfig& desired,
                     const VolumeMap& map)
{
    Target target{desired, std::nullopt};
    if (!desired.volumes)
        return target;
    std::vector<TargetVolume> volumes;
    std::vector<Volume> seen;
    for (const DesiredVolume& wanted : *desired.volumes) {
        const std::wstring where = path + L" line " + std::to_wstring(wanted.line) + L": \"volume\": ";
        const std::optional<Volume> volume = map.Resolve(wanted.name);
        if (!volume)
            ThrowUsage(context, where + UnknownVolumeProblem(wanted.name));
        if (HoldsVolume(seen, *volume))
            ThrowUsage(context, where + Printable(wanted.name) + L" is " + volume->Shown() + L", listed twice.");
        seen.push_back(*volume);
        volumes.push_back({*volume, wanted.exclusions});
    }
    target.volumes = std::move(volumes);
    return target;
}

std::vector<Volume> NamedVolumes(const Target& target)
{
    std::vector<Volume> named;
    if (target.volumes)
        for (const TargetVolume& volume : *target.volumes)
            named.push_back(volume.volume);
    return named;
}

} // namespace fbwfctl
