// A process for the host link's fatal exits, which end the process that runs
// them. It records the message box that the exit shows into a log file (by
// redirecting MessageBoxA) and then lets the exit run.
//
//   hostlink_child no-runtime    <log>           no runtime in the process
//   hostlink_child nine-runtimes <log> <folder>  nine runtimes of nine versions
//   hostlink_child exe-runtime   <log>           the executable is the runtime
//                                                (built with its markers only)
// Exit code 1 is the fatal exit; 3 means the scenario went wrong before it.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Points user32!MessageBoxA at RecordMessageBox with a jump written over its
// first bytes: the library looks the function up when it first shows a box,
// so the redirection must hold for every caller, however it found it.
bool RedirectMessageBox()
{
    auto* entry = reinterpret_cast<unsigned char*>(GetProcAddress(LoadLibraryW(L"user32.dll"), "MessageBoxA"));
    DWORD old;
    if (!entry || !VirtualProtect(entry, 5, PAGE_EXECUTE_READWRITE, &old))
        return false;
    const std::int32_t distance = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(&RecordMessageBox) -
                                                            reinterpret_cast<std::intptr_t>(entry + 5));
    entry[0] = 0xE9; // jmp rel32
    std::memcpy(entry + 1, &distance, sizeof distance);
    VirtualProtect(entry, 5, old, &old);
    FlushInstructionCache(GetCurrentProcess(), entry, 5);
    return true;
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
