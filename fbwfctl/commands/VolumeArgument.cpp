#include "fbwfctl/commands/VolumeArgument.h"

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

std::wstring UnknownVolumeProblem(const std::wstring& name)
{
    return L"\"" + Printable(name) +
           L"\" names no volume of this machine. Name a volume by its drive letter with the colon (C:), its "
           L"device name (\\Device\\HarddiskVolume1) or its GUID name (\\\\?\\Volume{...}\\).";
}

Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, const std::wstring& name)
{
    const std::optional<Volume> volume = map.Resolve(name);
    if (!volume)
        ThrowUsage(context, UnknownVolumeProblem(name));
    return *volume;
}

Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, std::size_t index)
{
    return VolumeArgument(context, map, context.arguments.at(index));
}

} // namespace fbwfctl
