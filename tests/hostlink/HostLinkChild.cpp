// A process for the host link's fatal exits, which end the process that runs
// them. It records the message box that the exit shows into a log file (by
// replacing its own import of MessageBoxA) and then lets the exit run.
//
//   hostlink_child no-runtime    <log>           no runtime in the process
//   hostlink_child nine-runtimes <log> <folder>  nine runtimes of nine versions
//   hostlink_child exe-runtime   <log>           the executable is the runtime
//                                                (built with its markers only)
// Exit code 1 is the fatal exit; 3 means the scenario went wrong before it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RuntimeCopy.h"
#include "hostlink/HostFunctions.h"
#include "kxfbwfapi.h"

namespace {

const wchar_t* logPath = L"";
int completedCalls = 0;

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    if (FILE* log = _wfopen(logPath, L"wb")) {
        std::fprintf(log, "owner=%p\ncaption=%s\ntext=%s\nstyle=0x%x\ncompleted=%d\n", static_cast<void*>(owner),
                     caption, text, style, completedCalls);
        std::fclose(log);
    }
    return IDOK;
}

// Points this executable's import of user32!MessageBoxA at RecordMessageBox.
bool RedirectMessageBox()
{
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name;
         ++import) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), "user32.dll") != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), "MessageBoxA") != 0)
                continue;
            DWORD old;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<DWORD_PTR>(&RecordMessageBox);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

int NoRuntime()
{
    hostlink::HxNewHandleClr(4);
    return 3;
}

// Eight runtimes of eight versions fill the eight cache entries; the ninth
// finds none free and none to reclaim.
int NineRuntimes(const std::wstring& folder)
{
    std::vector<std::unique_ptr<hostlinktest::RuntimeCopy>> runtimes;
    for (std::uint16_t minor = 1; minor <= 9; ++minor)
        runtimes.push_back(std::make_unique<hostlinktest::RuntimeCopy>(
            folder, L"runtime" + std::to_wstring(minor) + L".dll", 1, minor));
    for (const auto& runtime : runtimes) {
        SetVARAModule(runtime->Handle());
        KxHostString text = nullptr;
        hostlink::HxGetOneErrorCode(999, &text);
        if (runtime->CallCount(VaraGetOneErrorCode) != 1)
            return 3;
        ++completedCalls;
    }
    return 3;
}

#if defined(KX_CHILD_EXPORTS_ZONE) || defined(KX_CHILD_EXPORTS_VERSION)
int ownCalls = 0;

// The executable's own runtime lacks HxFreeHandle.
int ExecutableRuntime()
{
    const hostlinktest::LoadedModule vara(L"vara.dll");
    KxHostString text = nullptr;
    if (hostlink::HxGetOneErrorCode(1, &text) != 0x5A || ownCalls != 1 || vara.CallCount(VaraGetOneErrorCode) != 0)
        return 3;
    ++completedCalls;
    hostlink::HxFreeHandle(nullptr);
    return 3;
}
#endif

} // namespace

#if defined(KX_CHILD_EXPORTS_ZONE)
extern "C" __declspec(dllexport) void __cdecl HxZoneAlloc() {}
#elif defined(KX_CHILD_EXPORTS_VERSION)
extern "C" {
__declspec(dllexport) std::int32_t gVARAVersion = 0x0100;
}
#endif

#if defined(KX_CHILD_EXPORTS_ZONE) || defined(KX_CHILD_EXPORTS_VERSION)
extern "C" __declspec(dllexport) std::uint8_t __cdecl HxGetOneErrorCode(std::int32_t, void***)
{
    ++ownCalls;
    return 0x5A;
}
#endif

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3 || !RedirectMessageBox())
        return 3;
    const std::wstring scenario = argv[1];
    logPath = argv[2];
    if (scenario == L"no-runtime")
        return NoRuntime();
    if (scenario == L"nine-runtimes" && argc > 3)
        return NineRuntimes(argv[3]);
#if defined(KX_CHILD_EXPORTS_ZONE) || defined(KX_CHILD_EXPORTS_VERSION)
    if (scenario == L"exe-runtime")
        return ExecutableRuntime();
#endif
    return 3;
}
