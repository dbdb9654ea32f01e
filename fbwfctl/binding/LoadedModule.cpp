/*
 * Finds the executable's folder and loads modules from it by full path.
 */
#include "fbwfctl/binding/LoadedModule.h"

#include <vector>

namespace fbwfctl {

std::wstring ExecutableFolder()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A return equal to the buffer size means the path was cut short, so the buffer doubles,
        // from 260 to 520 units, and the call repeats.
        if (length < path.size()) {
            std::wstring folder(path.data(), length);
            // With no separator, find_last_of gives npos and the whole path is kept.
            return folder.substr(0, folder.find_last_of(L"\\/"));
        }
        path.resize(path.size() * 2);
    }
}

LoadedModule LoadBesideExecutable(const wchar_t* name)
{
    // A failed load yields an empty LoadedModule, which callers test before use.
    return LoadedModule(LoadLibraryW((ExecutableFolder() + L"\\" + name).c_str()));
}

} // namespace fbwfctl
