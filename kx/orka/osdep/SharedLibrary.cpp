#include "kx/orka/osdep/SharedLibrary.h"

#include <windows.h>

#include "kx/orka/osdep/AnsiToWide.h"
#include "kx/orka/osdep/OSException.h"
#include "kx/orka/osdep/WideToAnsi.h"
#include "kx/orka/osdep/path.h"

namespace kx::orka::osdep {

namespace {

constexpr const char* kSource = "kx\\orka\\osdep\\SharedLibrary";

// Longer than any path the system gives out (32767 units).
constexpr std::uint32_t kLongestPath = 65536;

bool IsBareName(const TaskWString& name)
{
    return name.Find(L'\\') < 0 && name.Find(L'/') < 0 && name.Find(L':') < 0;
}

TaskWString SystemFolder()
{
    std::uint32_t size = MAX_PATH;
    for (;;) {
        TaskWString folder(size, L'\0');
        const UINT length = GetSystemDirectoryW(folder.Data(), size);
        if (length == 0 || length >= kLongestPath)
            return TaskWString();
        if (length < size)
            return folder.Substr(0, length);
        size = length; // what the folder needs, terminator included
    }
}

TaskWString ExecutableFolder()
{
    for (std::uint32_t size = MAX_PATH; size <= kLongestPath; size *= 2) {
        TaskWString path(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, path.Data(), size);
        if (length == 0)
            return TaskWString();
        if (length < size) { // else the path was cut to the buffer's size
            const std::int32_t separator = path.Substr(0, length).FindLast(L"\\", 1);
            return separator < 0 ? TaskWString() : path.Substr(0, static_cast<std::uint32_t>(separator));
        }
    }
    return TaskWString();
}

} // namespace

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

// A bare name is taken only from where the system and the host program were
// installed: anyone may put a module of that name into the current folder or
// a folder on PATH, and loading it runs its code at once.
HINSTANCE__* SharedLibrary::LoadByRule() const
{
    if (name.Empty())
        return nullptr;
    if (!IsBareName(name))
        return LoadFile(name);
    if (HINSTANCE__* module = LoadFrom(SystemFolder()))
        return module;
    return LoadFrom(ExecutableFolder());
}

HINSTANCE__* SharedLibrary::LoadFrom(const TaskWString& folder) const
{
    return folder.Empty() ? nullptr : LoadFile(CombinePath(folder, name));
}

HINSTANCE__* SharedLibrary::LoadFile(const TaskWString& path) const
{
    if (alteredSearchPath)
        return LoadLibraryExW(path.CStr(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return LoadLibraryW(path.CStr());
}

void SharedLibrary::Swap(SharedLibrary& other) noexcept
{
    name.Swap(other.name);
    std::swap(handle, other.handle);
    std::swap(unloadOnDestroy, other.unloadOnDestroy);
    std::swap(alteredSearchPath, other.alteredSearchPath);
}

} // namespace kx::orka::osdep
