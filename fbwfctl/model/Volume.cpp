/*
 * Compares volumes by one identity key, and picks their names for display and for the write
 * filter.
 */
#include "fbwfctl/model/Volume.h"

#include "fbwfctl/model/FilterName.h"

namespace fbwfctl {

namespace {

std::wstring IdentityKey(const Volume& volume)
{
    // The device comes before the letter, and the letter before the filter name; the prefix keeps
    // the kinds apart, so a volume known only by its letter never equals one known only by its
    // device.
    if (!volume.device.empty())
        return L"device " + NameKey(volume.device);
    if (!volume.letter.empty())
        return L"letter " + volume.letter;
    return L"name " + NameKey(volume.filterName);
}

} // namespace

std::wstring Volume::Shown() const
{
    return !letter.empty() ? letter : !filterName.empty() ? filterName : device;
}

std::wstring Volume::Argument() const
{
    return !filterName.empty() ? filterName : !letter.empty() ? letter : device;
}

bool SameVolume(const Volume& a, const Volume& b)
{
    return IdentityKey(a) == IdentityKey(b);
}

bool VolumeBefore(const Volume& a, const Volume& b)
{
    // Volumes with a letter sort before those without, e.g. D: comes before a volume shown by its
    // filter name.
    if (a.letter.empty() != b.letter.empty())
        return !a.letter.empty();
    return NameBefore(a.Shown(), b.Shown());
}

bool HoldsVolume(const std::vector<Volume>& volumes, const Volume& volume)
{
    for (const Volume& held : volumes)
        if (SameVolume(held, volume))
            return true;
    return false;
}

} // namespace fbwfctl
