#include "fbwfctl/commands/Configuration.h"

#include <windows.h>

#include <algorithm>

#include "fbwfctl/commands/ToolError.h"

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

SessionConfig ReadSession(FbwfApi& api, Session session, const std::vector<std::wstring>& alsoAsk)
{
    SessionConfig config;
    config.settings = api.GetGlobalSettings(session);
    const std::vector<std::wstring> protectedNames = api.GetProtectedVolumes(session);
    for (const std::wstring& name : Union(protectedNames, alsoAsk)) {
        if (Holds(protectedNames, name))
            config.volumes.push_back({name, true, api.GetExclusions(session, name)});
        else
            config.volumes.push_back({name, false, ExclusionsIfListed(api, session, name)});
    }
    return config;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

bool NameBefore(const std::wstring& a, const std::wstring& b)
{
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_LESS_THAN;
}

bool Holds(const std::vector<std::wstring>& names, const std::wstring& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return SameName(n, name); });
}

std::vector<std::wstring> Union(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b)
{
    std::vector<std::wstring> names = a;
    for (const std::wstring& name : b)
        if (!Holds(names, name))
            names.push_back(name);
    std::stable_sort(names.begin(), names.end(), NameBefore);
    return names;
}

} // namespace fbwfctl
