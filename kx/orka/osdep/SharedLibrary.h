#pragma once
// One dynamically loaded module. A bare name (no folder, no drive) is loaded
// by full path from the system folder, else from the host executable's
// folder, never from the current folder or PATH; a name with a folder is
// loaded as given. Loading never throws: a module that cannot be found leaves
// the object unloaded, and GetSymbol says so.
#include "kx/orka/TaskString.h"

struct HINSTANCE__;

namespace kx::orka::osdep {

class SharedLibrary {
public:
    SharedLibrary(const TaskString& name, bool unloadOnDestroy, bool alteredSearchPath);
    SharedLibrary(const TaskWString& name, bool unloadOnDestroy, bool alteredSearchPath);
    SharedLibrary(const SharedLibrary& other);
    SharedLibrary& operator=(const SharedLibrary& other);
    virtual ~SharedLibrary();

    virtual void Load();
    virtual void Unload();
    bool IsLoaded() const noexcept { return handle != nullptr; }
    const TaskWString& Name() const noexcept { return name; }

    void* GetSymbol(const TaskString& symbol, bool noThrow) const;
    void* GetSymbol(const TaskWString& symbol, bool noThrow) const;

    // "name" gains ".dll" when its file-name part has no extension.
    static TaskWString NormaliseName(const TaskWString& name);

private:
    HINSTANCE__* LoadByRule() const;
    HINSTANCE__* LoadFrom(const TaskWString& folder) const;
    HINSTANCE__* LoadFile(const TaskWString& path) const;
    void Swap(SharedLibrary& other) noexcept;

    TaskWString name;
    HINSTANCE__* handle = nullptr;
    bool unloadOnDestroy;
    bool alteredSearchPath;
};

} // namespace kx::orka::osdep
