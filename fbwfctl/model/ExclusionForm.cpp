/*
 * Judges exclusion paths against the documented form and turns each oddity into a warning; the
 * per-session function walks every listed volume and skips those whose exclusions are unknown.
 */
#include "fbwfctl/model/ExclusionForm.h"

#include "fbwfctl/model/ArgumentText.h"
#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

std::wstring UnusualExclusion(const std::wstring& path)
{
    // The checks run in this order, so a path gets one reason only: control characters, then a
    // volume prefix, then a missing leading backslash, then a trailing one.
    if (FirstControlCharacter(path) != std::wstring::npos)
        return L"holds a control character, which no file name on the volume has";
    if (NamesItsVolume(path))
        return L"names its volume: the write filter documents paths from the volume's root, such as " + path.substr(2);
    if (path.empty() || path[0] != L'\\')
        return L"does not start with a backslash: the write filter documents paths from the volume's root, such "
               L"as \\" +
               path;
    if (path.size() > 1 && path.back() == L'\\')
        return L"ends with a backslash: the write filter compares paths as text, so it is another exclusion than " +
               path.substr(0, path.size() - 1);
    return {};
}

std::wstring UnusualExclusionWarning(const std::wstring& volume, const std::wstring& path, const std::wstring& where)
{
    const std::wstring reason = UnusualExclusion(path);
    if (reason.empty())
        return {};
    // The reason goes through Printable too, since it may quote part of the path.
    return L"the exclusion \"" + Printable(path) + L"\" of " + Printable(volume) + L" in " + where + L" " +
           Printable(reason) + L"; it is taken as it is.";
}

std::vector<std::wstring> UnusualExclusionWarnings(const SessionConfig& session, const std::wstring& where)
{
    std::vector<std::wstring> warnings;
    for (const VolumeConfig& volume : session.volumes)
        if (volume.exclusions)
            for (const std::wstring& path : *volume.exclusions) {
                std::wstring warning = UnusualExclusionWarning(volume.volume.Shown(), path, where);
                if (!warning.empty())
                    warnings.push_back(std::move(warning));
            }
    return warnings;
}

} // namespace fbwfctl
