#pragma once
// The write filter's configuration of one session as the library reports
// it: the global settings, and volumes with their exclusion paths.
#include <optional>
#include <string>
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"

namespace fbwfctl {

struct VolumeConfig {
    std::wstring name;
    bool isProtected = false;
    // Absent when the write filter does not list them: it lists none for a
    // volume that it does not protect in the session.
    std::optional<std::vector<std::wstring>> exclusions;
};

struct SessionConfig {
    GlobalSettings settings;
    std::vector<VolumeConfig> volumes; // by name
};

// The settings and protected volumes of a session, and the exclusions of
// those volumes and of `alsoAsk`, volumes the session may not protect.
SessionConfig ReadSession(FbwfApi& api, Session session, const std::vector<std::wstring>& alsoAsk = {});

// Names of volumes and paths compare as the write filter sorts them:
// without regard to case.
bool SameName(const std::wstring& a, const std::wstring& b);
bool NameBefore(const std::wstring& a, const std::wstring& b);
// The names of both lists, each once, in order.
std::vector<std::wstring> Union(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b);
bool Holds(const std::vector<std::wstring>& names, const std::wstring& name);

} // namespace fbwfctl
