// The computer's volumes as the filter sees them: every fixed drive with a
// letter and a volume name (\\?\Volume{GUID}\, Win32_Volume.DeviceID).
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace uwfsim {

struct ComputerVolume {
    std::wstring letter;     // "C:"
    std::wstring volumeName; // "\\?\Volume{...}\"
};

std::vector<ComputerVolume> ComputerVolumes();

// The volume a name gives: its letter in any case, with or without a
// trailing backslash, or its volume name, with or without its closing
// backslash; nothing for another name.
std::optional<ComputerVolume> FindComputerVolume(const std::wstring& name);

// The volume Windows is installed on.
bool IsSystemVolume(const ComputerVolume& volume);
bool IsNtfs(const ComputerVolume& volume);
// The volume's cluster size in bytes; 4096 when the system does not say.
DWORD ClusterBytes(const ComputerVolume& volume);

// A volume-relative path ("\Data\x.txt") as a path of the computer.
std::wstring OnVolume(const ComputerVolume& volume, const std::wstring& path);

} // namespace uwfsim
