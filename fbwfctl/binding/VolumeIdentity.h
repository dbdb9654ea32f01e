#pragma once
// One identity per volume, whatever name the write filter or a person gives
// it: a drive letter in either case (c:, C:), the volume's device name
// (\Device\HarddiskVolume1) or its GUID name (\\?\Volume{...}\). The write
// filter may list a volume in one form while a document names it in another;
// compared as text they would be two volumes, and apply would unprotect the
// one to protect the other. Windows' own mapping ties the forms together:
// QueryDosDeviceW gives the device behind a drive letter and behind a GUID
// name.
#include <optional>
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

// The names of this machine's volumes, read once.
class VolumeMap {
public:
    VolumeMap();

    // The volume a person names; nothing when the name maps to no volume of
    // this machine, or is no volume's name at all (such as "C" or "C:\Data").
    std::optional<Volume> Resolve(const std::wstring& name) const;
    // A volume as the write filter names it. A name that maps to nothing is
    // a volume of its own.
    Volume Identify(const std::wstring& filterName) const;
    // The local fixed and removable drives: where volumes that the write
    // filter keeps exclusions for can be.
    std::vector<Volume> LocalDrives() const;

private:
    struct Drive {
        std::wstring letter;
        std::wstring device;
        bool local;
    };
    std::optional<Volume> FromLetter(const std::wstring& letter) const;
    std::optional<Volume> FromDevice(const std::wstring& device) const;
    std::optional<Volume> FromGuidName(const std::wstring& name) const;

    std::vector<Drive> drives;
};

} // namespace fbwfctl
