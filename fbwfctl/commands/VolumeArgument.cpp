/*
 * Turns a volume name into a Volume of this machine. The VolumeMap resolves the name first. Only
 * when that fails, the name is not empty and an api is present does ListedVolume search the write
 * filter's protected volumes, first for the next session and then for the current one. It compares
 * names with SameName and identifies the first match through the map. A name that neither step
 * resolves becomes a usage error built by UnknownVolumeProblem. The index overload first tries a
 * bare letter with a colon added.
 */
#include "fbwfctl/commands/VolumeArgument.h"

#include "fbwfctl/commands/Arguments.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

namespace {

bool IsBareLetter(const std::wstring& name)
{
    return name.size() == 1 && ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
}

} // namespace

std::wstring UnknownVolumeProblem(const std::wstring& name)
{
    return L"\"" + Printable(name) +
           L"\" names no volume of this machine. Name a volume by its drive letter with the colon (C:), its "
           L"device name (\\Device\\HarddiskVolume1) or its GUID name (\\\\?\\Volume{...}\\).";
}

std::optional<Volume> ListedVolume(FbwfApi& api, const VolumeMap& map, const std::wstring& name)
{
    for (const Session session : {Session::Next, Session::Current})
        for (const std::wstring& listed : api.GetProtectedVolumes(session))
            if (SameName(listed, name))
                return map.Identify(listed);
    return std::nullopt;
}

Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, const std::wstring& name)
{
    std::optional<Volume> volume = map.Resolve(name);
    if (!volume && !name.empty() && context.api)
        volume = ListedVolume(*context.api, map, name);
    if (!volume)
        ThrowUsage(context, UnknownVolumeProblem(name));
    return *volume;
}

Volume VolumeArgument(const CommandContext& context, const VolumeMap& map, std::size_t index)
{
    const std::wstring& name = context.arguments.at(index);
    // "C" becomes "C:" only when that resolves; otherwise the bare letter goes through the general
    // path unchanged.
    if (IsBareLetter(name))
        if (const std::optional<Volume> volume = map.Resolve(name + L":"))
            return *volume;
    return VolumeArgument(context, map, name);
}

} // namespace fbwfctl
