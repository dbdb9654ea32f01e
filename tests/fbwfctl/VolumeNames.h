#pragma once
// The names Windows gives one volume of the test machine, so that a test can
// name it in every form the tool takes.
#include <string>
#include <vector>

namespace fbwfctltest {

// "\Device\HarddiskVolume1" for "C:", as QueryDosDeviceW maps it.
std::wstring DeviceName(const std::wstring& letter);
// "\\?\Volume{...}\" for "C:".
std::wstring GuidName(const std::wstring& letter);
// The upper-case letter, the lower-case one, the device name and the GUID
// name of the volume of `letter`, e.g. "C:".
std::vector<std::wstring> VolumeNames(const std::wstring& letter);

} // namespace fbwfctltest
