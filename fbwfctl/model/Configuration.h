#pragma once
// The write filter's configuration of one session as the library reports
// it: the global settings, and volumes with their exclusion paths.
#include <optional>
#include <string>
#include <vector>

#include "fbwfctl/model/GlobalSettings.h"
#include "fbwfctl/model/Volume.h"

namespace fbwfctl {

struct VolumeConfig {
    Volume volume;
    bool isProtected = false;
    // Absent when the write filter does not list them: it lists none for a
    // volume that it does not protect in the session.
    std::optional<std::vector<std::wstring>> exclusions;
    // Why the write filter, having listed the volume, would not answer for
    // it (an unplugged drive); empty when it answered. Its exclusions are
    // then unknown, and absent.
    std::wstring unavailable;
};

struct SessionConfig {
    GlobalSettings settings;
    std::vector<VolumeConfig> volumes; // each once, by the name shown
};

// The volume of the session under any of its names; null when none.
const VolumeConfig* FindVolume(const SessionConfig& session, const Volume& volume);

// The names of both lists, each once, in order.
std::vector<std::wstring> Union(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b);

} // namespace fbwfctl
