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

#include "fbwfctl/model/Volume.h"

namespace fbwfctl {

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
