// The computer's volumes as Windows names them. Each drive letter maps to a
// volume device name (QueryDosDeviceW: "C:" is \Device\HarddiskVolume1 under
// Wine), and the mount manager gives each volume a \\?\Volume{GUID}\ name.
// The write filter takes any of these forms; the simulated machine knows a
// volume by its device name, so that two forms of one volume are one volume.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/VolumeNames.h"

namespace fbwfsim {

// The device name of the volume `name` gives, in the spelling Windows uses,
// into `device`: 0, or 87 for an empty name and 15 (ERROR_INVALID_DRIVE) for
// one that names no volume of this computer, a subst drive or a network
// drive among them.
std::uint32_t VolumeDevice(const std::wstring& name, std::wstring& device);

// The drive letter ("C:") of a volume device name, or an empty text when no
// letter maps to it.
std::wstring DriveLetterOf(const std::wstring& device);

using kx::common::IsDeviceName;
using kx::common::IsDriveLetter;

} // namespace fbwfsim
