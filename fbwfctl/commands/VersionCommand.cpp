// version: the tool's version and those of the libraries it runs with, for
// an administrator's inventory. A library that is missing is named so; the
// command itself still answers.
#include <windows.h>

#include <optional>
#include <vector>

#include "fbwfctl/binding/LoadedModule.h"
#include "fbwfctl/binding/ToolRuntime.h"
#include "fbwfctl/commands/Commands.h"
#include "fbwfctl/model/FilterKind.h"
#include "fbwfctl/output/Json.h"
#include "hostclient/HostRuntime.h"
#include "kxfbwfapi.h"

namespace fbwfctl {

namespace {

// "a.b.c.d" from a file's version resource; empty when it has none.
std::wstring FileVersion(const std::wstring& path)
{
    DWORD ignored = 0;
    std::vector<char> data(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT size = 0;
    if (data.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &size) || size < sizeof *info)
        return {};
    return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
           L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
           std::to_wstring(LOWORD(info->dwFileVersionLS));
}

std::wstring ModulePath(HMODULE module)
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

struct Found {
    bool loaded = false;
    std::wstring path;
    std::wstring version; // empty: the file has no version resource
};

Found Describe(HMODULE module)
{
    Found found;
    if (module) {
        found.loaded = true;
        found.path = ModulePath(module);
        found.version = FileVersion(found.path);
    }
    return found;
}

// The host runtime the tool plays the host with, as the other commands load
// it; not loaded when it is missing or lacks its functions.
Found DescribeRuntime(std::optional<hostclient::HostRuntime>& runtime)
{
    try {
        runtime.emplace(ExecutableFolder(), ToolRuntimeName());
    } catch (const hostclient::RuntimeUnavailable&) {
        return Found();
    }
    return Describe(runtime->Module());
}

// The filter the library manages, asked as the other commands ask it; none
// when the runtime or the library is missing, or no write filter answers.
std::optional<FilterKind> KindOf(const std::optional<hostclient::HostRuntime>& runtime, const LoadedModule& library)
{
    if (!runtime || !library)
        return std::nullopt;
    try {
        FbwfApi api(*runtime);
        return api.GetFilterKind();
    } catch (const ToolError&) {
        return std::nullopt;
    }
}

std::wstring VersionOf(const Found& module)
{
    return module.version.empty() ? L"(no version information)" : module.version;
}

void WriteText(TextSink& out, const std::wstring& folder, const Found& runtime, const Found& library,
               const Found& writeFilter, bool simulator, std::optional<FilterKind> kind)
{
    std::wstring text = L"fbwfctl " KXFBWFAPI_VERSION_STRING "\n";
    const std::wstring name = ToolRuntimeName();
    text += runtime.loaded ? L"host runtime " + name + L" " + VersionOf(runtime) + L"\n  " + runtime.path + L"\n"
                           : L"host runtime " + name + L": not usable from " + folder + L"\n";
    if (!library.loaded) {
        out.Write(text + L"kxfbwfapi.dll: not found in " + folder + L"\n");
        return;
    }
    text += L"kxfbwfapi.dll " + library.version + L"\n  " + library.path + L"\n";
    text += L"write filter: " + (kind ? FilterKindTitle(*kind) : std::wstring(L"none answers")) + L"\n";
    if (!writeFilter.loaded && kind == FilterKind::Uwf)
        text += L"fbwflib.dll: not present; UWF is managed through WMI\n";
    else if (!writeFilter.loaded)
        text += L"fbwflib.dll: not found (\"fbwfctl displayconfig\" says where kxfbwfapi.dll looked)\n";
    else if (simulator)
        text += L"fbwflib.dll: the stand-in write-filter simulator\n  " + writeFilter.path + L"\n";
    else
        text += L"fbwflib.dll " + (writeFilter.version.empty() ? L"(no version information)" : writeFilter.version) +
                L"\n  " + writeFilter.path + L"\n";
    out.Write(text);
}

Json ModuleJson(const Found& module, std::optional<bool> simulator = std::nullopt)
{
    if (!module.loaded)
        return nullptr;
    Json json = {{"path", JsonString(module.path)},
                 {"version", module.version.empty() ? Json() : JsonString(module.version)}};
    if (simulator)
        json["simulator"] = *simulator;
    return json;
}

} // namespace

void RunVersion(CommandContext& context)
{
    const std::wstring folder = ExecutableFolder();
    // Loaded as the other commands load it, so that it finds the fbwflib.dll
    // they would find.
    const LoadedModule library = LoadBesideExecutable(L"kxfbwfapi.dll");
    std::optional<hostclient::HostRuntime> loadedRuntime;
    const Found runtime = DescribeRuntime(loadedRuntime);
    const Found kxfbwfapi = Describe(library.Get());
    const std::optional<FilterKind> kind = KindOf(loadedRuntime, library);
    const Found fbwflib = Describe(library ? GetModuleHandleW(L"fbwflib.dll") : nullptr);
    const bool simulator = fbwflib.loaded && Simulator().Available();
    if (!context.json) {
        WriteText(context.output.out, folder, runtime, kxfbwfapi, fbwflib, simulator, kind);
        return;
    }
    context.output.out.Write(JsonText({{"ok", true},
                                       {"fbwfctl", {{"version", KXFBWFAPI_VERSION_STRING}}},
                                       {"hostRuntime", ModuleJson(runtime)},
                                       {"kxfbwfapi", ModuleJson(kxfbwfapi)},
                                       {"fbwflib", ModuleJson(fbwflib, simulator)},
                                       // null when no write filter answers
                                       {"filterKind", kind ? JsonString(FilterKindName(*kind)) : Json()}}));
}

} // namespace fbwfctl
