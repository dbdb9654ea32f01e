/*
 * Builds the warning texts a command shows beside its result and writes them to standard error.
 * SessionWarnings starts from what UnusualExclusionWarnings returns, then appends one text for
 * each volume the write filter would not answer for, in the session's volume order.
 * UnavailableVolumeWarning gives an empty text for a volume that answered, and SessionWarnings
 * drops those.
 */
#include "fbwfctl/output/Warnings.h"

#include "fbwfctl/model/ExclusionForm.h"
#include "fbwfctl/model/FilterName.h"
#include "fbwfctl/output/Wrapped.h"

namespace fbwfctl {

void WriteWarnings(TextSink& err, const std::vector<std::wstring>& warnings)
{
    // Each warning is wrapped on its own, so every one starts on a fresh line and ends with a line
    // break.
    for (const std::wstring& warning : warnings)
        err.Write(Wrapped(L"fbwfctl: warning: " + warning));
}

std::wstring UnavailableVolumeWarning(const VolumeConfig& volume, const std::wstring& where)
{
    if (volume.unavailable.empty())
        return {};
    // The write filter's own name too, where it is not the one shown.
    const std::wstring& shown = volume.volume.Shown();
    const std::wstring& listed = volume.volume.Argument();
    // The parenthesis is left out when the listed name equals the shown one, so the same name
    // never appears twice.
    return Printable(shown) + (listed == shown ? L"" : L" (" + Printable(listed) + L")") + L" is protected in " +
           where + L", but the write filter would not answer for it, as for an unplugged drive: " +
           Printable(volume.unavailable) + L" Its exclusions are unknown; the other volumes are shown.";
}

std::vector<std::wstring> SessionWarnings(const SessionConfig& session, const std::wstring& where)
{
    std::vector<std::wstring> warnings = UnusualExclusionWarnings(session, where);
    for (const VolumeConfig& volume : session.volumes) {
        std::wstring warning = UnavailableVolumeWarning(volume, where);
        if (!warning.empty())
            warnings.push_back(std::move(warning));
    }
    return warnings;
}

} // namespace fbwfctl
