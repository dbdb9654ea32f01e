/*
 * Finds the computer's fixed drives by letter, keeps those with a volume name, and answers
 * questions about one such volume: which one a name given by a client means, whether Windows is on
 * it, its file system, its cluster size, and where a volume-relative path lands on it. Every call
 * asks the system again, and no result is cached between calls.
 */
#include "Volumes.h"

#include "Schema.h"

namespace uwfsim {

namespace {

// Turns "C:" into "C:\", the root form the drive and volume calls below expect.
std::wstring Root(const std::wstring& letter)
{
    return letter + L"\\";
}

} // namespace

std::vector<ComputerVolume> ComputerVolumes()
{
    std::vector<ComputerVolume> volumes;
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        // Bit 0 of the mask is A, so for 'C' the test is bit 2 (value 4).
        if (!(drives & (1u << (letter - L'A'))))
            continue;
        const std::wstring name{letter, L':'};
        // Removable, network and optical drives are skipped, and so is a fixed drive whose volume
        // name cannot be read.
        if (GetDriveTypeW(Root(name).c_str()) != DRIVE_FIXED)
            continue;
        wchar_t volumeName[MAX_PATH];
        if (!GetVolumeNameForVolumeMountPointW(Root(name).c_str(), volumeName, MAX_PATH))
            continue;
        volumes.push_back({name, volumeName});
    }
    return volumes;
}

std::optional<ComputerVolume> FindComputerVolume(const std::wstring& name)
{
    std::wstring letter = name;
    // "c:\" is cut to "c:" to compare with the stored letter, while a volume name gets its closing
    // backslash, as the stored names have one: "\\?\Volume{x}" becomes "\\?\Volume{x}\".
    if (letter.size() == 3 && letter[2] == L'\\')
        letter.resize(2);
    const std::wstring closed = !name.empty() && name.back() == L'\\' ? name : name + L'\\';
    for (const ComputerVolume& volume : ComputerVolumes())
        if (SameName(volume.letter, letter) || SameName(volume.volumeName, closed))
            return volume;
    return std::nullopt;
}

bool IsSystemVolume(const ComputerVolume& volume)
{
    wchar_t windows[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // The call returns the length without its NUL, 0 on failure, or the size it needs (at least
    // MAX_PATH here) when the buffer is too small; only the first two characters, such as "C:",
    // are compared.
    return length >= 2 && length < MAX_PATH && SameName(std::wstring(windows, 2), volume.letter);
}

bool IsNtfs(const ComputerVolume& volume)
{
    wchar_t fileSystem[MAX_PATH + 1] = L"";
    return GetVolumeInformationW(Root(volume.letter).c_str(), nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                 MAX_PATH + 1) &&
           SameName(fileSystem, L"NTFS");
}

DWORD ClusterBytes(const ComputerVolume& volume)
{
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    // For example, 8 sectors of 512 bytes give 4096; a failed call or a zero product also falls
    // back to 4096.
    if (!GetDiskFreeSpaceW(Root(volume.letter).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &clusters) ||
        sectorsPerCluster * bytesPerSector == 0)
        return 4096;
    return sectorsPerCluster * bytesPerSector;
}

std::wstring OnVolume(const ComputerVolume& volume, const std::wstring& path)
{
    // "C:" and "\Data\x.txt" give "C:\Data\x.txt", so the path must start with its backslash.
    return volume.letter + path;
}

} // namespace uwfsim
