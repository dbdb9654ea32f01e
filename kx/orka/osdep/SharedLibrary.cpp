#include "kx/orka/osdep/SharedLibrary.h"

#include <windows.h>

#include "kx/orka/osdep/AnsiToWide.h"
#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/WideToAnsi.h"
#include "kx/orka/osdep/path.h"

namespace kx::orka::osdep {

namespace {
constexpr const char* kSource = "kx\\orka\\osdep\\SharedLibrary";
}

SharedLibrary::SharedLibrary(const TaskString& name, bool unloadOnDestroy, bool alteredSearchPath)
    : SharedLibrary(AnsiToWide(name, ""), unloadOnDestroy, alteredSearchPath)
{
}

SharedLibrary::SharedLibrary(const TaskWString& name, bool unloadOnDestroy, bool alteredSearchPath)
    : name(NormaliseName(name)), unloadOnDestroy(unloadOnDestroy), alteredSearchPath(alteredSearchPath)
{
    handle = LoadByRule();
}

// Every loaded copy holds a module reference of its own.
SharedLibrary::SharedLibrary(const SharedLibrary& other)
    : name(other.name), unloadOnDestroy(other.unloadOnDestroy), alteredSearchPath(other.alteredSearchPath)
{
    if (other.IsLoaded())
        handle = LoadByRule();
}

SharedLibrary& SharedLibrary::operator=(const SharedLibrary& other)
{
    SharedLibrary copy(other);
    Swap(copy);
    return *this; // the copy now releases what this object held before
}

SharedLibrary::~SharedLibrary()
{
    if (unloadOnDestroy && handle) {
        FreeLibrary(handle);
        handle = nullptr;
    }
}

// A second Load would leak the first reference: release it first.
void SharedLibrary::Load()
{
    Unload();
    handle = LoadByRule();
}

void SharedLibrary::Unload()
{
    if (handle) {
        FreeLibrary(handle);
        handle = nullptr;
    }
}

void* SharedLibrary::GetSymbol(const TaskString& symbol, bool noThrow) const
{
    if (!handle) {
        if (noThrow)
            return nullptr;
        throw exception::WithLocation(WinError("library not loaded", 9999), kSource, 212);
    }
    void* address = reinterpret_cast<void*>(GetProcAddress(handle, symbol.CStr()));
    if (!address && !noThrow)
        throw exception::WithLocation(WinError(), kSource, 219);
    return address;
}

void* SharedLibrary::GetSymbol(const TaskWString& symbol, bool noThrow) const
{
    return GetSymbol(WideToAnsi(symbol, ""), noThrow);
}

TaskWString SharedLibrary::NormaliseName(const TaskWString& name)
{
    if (name.Empty())
        return name;
    const TaskWString part = GetFileName(name);
    if (part.Empty() || part.Find(L'.') >= 0)
        return name;
    return name + TaskWString(L".dll");
}

HINSTANCE__* SharedLibrary::LoadByRule() const
{
    if (name.Empty())
        return nullptr;
    if (alteredSearchPath)
        return LoadLibraryExW(name.CStr(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return LoadLibraryW(name.CStr());
}

void SharedLibrary::Swap(SharedLibrary& other) noexcept
{
    name.Swap(other.name);
    std::swap(handle, other.handle);
    std::swap(unloadOnDestroy, other.unloadOnDestroy);
    std::swap(alteredSearchPath, other.alteredSearchPath);
}

} // namespace kx::orka::osdep
