#pragma once
// A volume under each of its names: its drive letter, its device name and
// the write filter's own name for it. Two names are one volume when they
// map to the same device (see VolumeIdentity.h, which maps them).
#include <string>
#include <vector>

namespace fbwfctl {

struct Volume {
    std::wstring letter;     // "C:", upper case; empty when no letter maps
    std::wstring device;     // "\Device\HarddiskVolume1"; empty when unknown
    std::wstring filterName; // the write filter's own name; empty until it lists the volume

    // What tables show: the drive letter, else the write filter's name.
    std::wstring Shown() const;
    // The name the write filter is given: its own, else the drive letter,
    // else the device name; the two forms that every version of it takes.
    std::wstring Argument() const;
};

bool SameVolume(const Volume& a, const Volume& b);
// By the name shown, drive letters first in their order.
bool VolumeBefore(const Volume& a, const Volume& b);
// Whether `volumes` holds `volume` under any name.
bool HoldsVolume(const std::vector<Volume>& volumes, const Volume& volume);

} // namespace fbwfctl
