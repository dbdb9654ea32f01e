#pragma once
// The write filter's settings for the whole machine, in the current session
// or in the next, which the changes made now take effect in.
#include <cstdint>

namespace fbwfctl {

enum class Session { Current, Next };

struct GlobalSettings {
    bool filterEnabled = false;
    std::uint64_t cacheThreshold = 0;
    bool compression = false;
    bool preallocation = false;
};

} // namespace fbwfctl
