#pragma once
// A session's configuration as the library reports it.
#include <vector>

#include "fbwfctl/binding/FbwfApi.h"
#include "fbwfctl/binding/VolumeIdentity.h"
#include "fbwfctl/model/Configuration.h"

namespace fbwfctl {

// The settings and protected volumes of a session, and the exclusions of
// those volumes and of `alsoAsk`, volumes the session may not protect.
SessionConfig ReadSession(FbwfApi& api, const VolumeMap& map, Session session, const std::vector<Volume>& alsoAsk = {});

} // namespace fbwfctl
