#pragma once
// A module loaded by the tool, freed exactly once when its owner goes.
#include <windows.h>

#include <string>
#include <utility>

namespace fbwfctl {

class LoadedModule {
public:
    LoadedModule() = default;
    explicit LoadedModule(HMODULE module) : module(module) {}
    ~LoadedModule()
    {
        if (module)
            FreeLibrary(module);
    }
    LoadedModule(LoadedModule&& other) noexcept : module(std::exchange(other.module, nullptr)) {}
    LoadedModule& operator=(LoadedModule&& other) noexcept
    {
        std::swap(module, other.module);
        return *this;
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE Get() const { return module; }
    explicit operator bool() const { return module != nullptr; }

    // A function of the module, cast to its real signature; null if absent.
    template <typename Function>
    Function Find(const char* name) const
    {
        return reinterpret_cast<Function>(GetProcAddress(module, name));
    }

private:
    HMODULE module = nullptr;
};

// Folder of the running executable, without a trailing backslash.
std::wstring ExecutableFolder();

// The module `name` from the executable's folder, by full path; never from
// the current folder or PATH, where anyone may put a module of that name.
// Empty when it is not there.
LoadedModule LoadBesideExecutable(const wchar_t* name);

} // namespace fbwfctl
