// The floor of an export that the write filter refuses, in a module of its
// own built from every object of kxfbwfapi.dll: its throw and catch run in a
// module whose table of frame descriptions is the library's, which the C++
// runtime's unwinder sorts at a module's first throw.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

#include "bench/support/FloorHost.h"
#include "kxfbwfapi.h"

namespace {

constexpr std::int32_t kByteArray = 5;

using DirectRestoreFn = std::uint32_t(__stdcall*)(const wchar_t* volume, const wchar_t* path);
DirectRestoreFn directRestore = nullptr;

// The failure a floor throws: its status and its description.
struct FloorRefusal : std::exception {
    FloorRefusal(std::int32_t status, std::uint32_t result) : status(status)
    {
        if (status == -311047)
            std::strcpy(text, "File to restore does not in FBWF cache.");
        else
            std::snprintf(text, sizeof text, "FBWF returned an unknown error.(%u)", result);
    }
    const char* what() const noexcept override { return text; }
    std::int32_t status;
    char text[64];
};

// A host string's text into `out`, NUL-terminated; false for a string the
// floor does not read (one with a NUL inside).
bool FloorRead(KxHostString handle, wchar_t (&out)[260])
{
    out[0] = L'\0';
    if (!handle || !*handle || (*handle)->count == 0)
        return true;
    const std::int32_t count = (*handle)->count;
    if (count < 0 || std::memchr((*handle)->text, '\0', static_cast<std::size_t>(count)))
        return false;
    const int units = MultiByteToWideChar(CP_ACP, 0, (*handle)->text, count, out, 259);
    if (units <= 0)
        return false;
    out[units] = L'\0';
    return true;
}

bool FloorDescribe(const char* text, KxHostString* error)
{
    static bench::FloorHostFunction<std::int32_t(__cdecl*)(std::int32_t, std::int32_t, KxHostString*, std::int32_t)>
        arrayResize{"HxArrayResize"};
    const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
    if (arrayResize.Resolve()(kByteArray, 1, error, length) != 0)
        return false;
    (**error)->count = length;
    std::memcpy((**error)->text, text, static_cast<std::size_t>(length));
    return true;
}

std::int32_t FloorStatus(std::uint32_t result)
{
    return result == 5 ? -311047 : -311051;
}

} // namespace

// The write filter's function the floor calls directly.
extern "C" __declspec(dllexport) void ExportCallFloor_Bind(DirectRestoreFn restore)
{
    directRestore = restore;
}

// kx_fbwf_restoreFile at its floor; 1 where the floor cannot do its work.
extern "C" __declspec(dllexport) std::int32_t
    ExportCallFloor_RestoreFile(KxHostString volume, KxHostString path, KxHostString error)
{
    try {
        wchar_t volumeName[260], pathName[260];
        if (!FloorRead(volume, volumeName) || !FloorRead(path, pathName) || !directRestore)
            return 1;
        const std::uint32_t result = directRestore(volumeName, pathName);
        if (result != 0)
            throw FloorRefusal(FloorStatus(result), result);
        return 0;
    } catch (const FloorRefusal& refusal) {
        return FloorDescribe(refusal.what(), &error) ? refusal.status : 1;
    }
}
