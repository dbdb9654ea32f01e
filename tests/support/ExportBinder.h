#pragma once
// Modules loaded at run time, as a host loads the library, and their exports
// bound by the types their declarations give them, so that a call through
// the pointer is checked against the declaration:
//
//   const UniqueModule library = LoadModule(ProgramFile(L"kxfbwfapi.dll"));
//   const auto enable = KX_BIND_EXPORT(library.Get(), kx_fbwf_enable);
#include <windows.h>

#include <stdexcept>
#include <string>

#include "kx/orka/osdep/UniqueHandle.h"

namespace testsupport {

using kx::orka::osdep::UniqueModule;

// The module at `path`; throws when it cannot be loaded.
inline UniqueModule LoadModule(const std::wstring& path)
{
    UniqueModule module(LoadLibraryW(path.c_str()));
    if (!module)
        throw std::runtime_error("cannot load " + std::string(path.begin(), path.end()));
    return module;
}

// The export `name` of `module` as a `Function`; null when the module lacks it.
template <class Function>
Function* FindExport(HMODULE module, const char* name)
{
    return reinterpret_cast<Function*>(GetProcAddress(module, name));
}

// The same; throws when the module lacks it.
template <class Function>
Function* BindExport(HMODULE module, const char* name)
{
    Function* const function = FindExport<Function>(module, name);
    if (!function)
        throw std::runtime_error(std::string("missing export ") + name);
    return function;
}

// The same, for a pointer whose type is given already.
template <class Function>
void BindExport(HMODULE module, Function*& target, const char* name)
{
    target = BindExport<Function>(module, name);
}

} // namespace testsupport

// The export of `module` that has the name of the declared `function`, as
// the type of that declaration: name and type cannot disagree.
#define KX_BIND_EXPORT(module, function) ::testsupport::BindExport<decltype(function)>(module, #function)
