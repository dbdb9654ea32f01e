#pragma once
// A module loaded by the tool, freed exactly once when its owner goes.
#include <windows.h>

#include <string>

#include "kx/orka/osdep/UniqueHandle.h"

namespace fbwfctl {

class LoadedModule {
public:
    LoadedModule() = default;
    explicit LoadedModule(HMODULE module) : module(module) {}

    HMODULE Get() const { return module.Get(); }
    explicit operator bool() const { return static_cast<bool>(module); }

    // A function of the module, cast to its real signature; null if absent.
    template <typename Function>
    Function Find(const char* name) const
    {
        return reinterpret_cast<Function>(GetProcAddress(module.Get(), name));
    }

private:
    kx::orka::osdep::UniqueModule module;
};

// Folder of the running executable, without a trailing backslash.
std::wstring ExecutableFolder();

// The module `name` from the executable's folder, by full path; never from
// the current folder or PATH, where anyone may put a module of that name.
// Empty when it is not there.
LoadedModule LoadBesideExecutable(const wchar_t* name);

} // namespace fbwfctl
