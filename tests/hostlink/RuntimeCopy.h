#pragma once
// Runtime modules for host-link tests: the stand-in runtime loaded by name, or
// copied under another name with another image version, so that one process
// can hold as many distinct runtimes as a test needs.
#include <windows.h>

#include <cstdint>
#include <string>

#include "VaraControl.h"
#include "kx/orka/osdep/UniqueHandle.h"

namespace hostlinktest {

// A loaded runtime, released when the scope ends unless unloaded before.
class LoadedModule {
public:
    // A module of the program's folder, by name.
    explicit LoadedModule(const wchar_t* name);

    HMODULE Handle() const { return module.Get(); }
    void Unload() { module.Reset(); }

    // The runtime's control functions (every copy keeps its own state).
    std::int32_t CallCount(VaraFunction function) const;
    void Reset() const;

protected:
    explicit LoadedModule(const std::wstring& path);

private:
    kx::orka::osdep::UniqueModule module;
};

// vara.dll from the program's folder copied to `folder\name`, its image
// version set to major.minor, then loaded.
class RuntimeCopy : public LoadedModule {
public:
    RuntimeCopy(const std::wstring& folder, const std::wstring& name, std::uint16_t major, std::uint16_t minor);
};

// The key that the host link reads from an image of that version.
constexpr std::uint32_t KeyOf(std::uint16_t major, std::uint16_t minor)
{
    return major | static_cast<std::uint32_t>(minor) << 16;
}

} // namespace hostlinktest
