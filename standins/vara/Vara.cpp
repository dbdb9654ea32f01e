// Placeholder host runtime: relocatable handles over the C heap.
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
struct Header {
    std::uint32_t size;
};
void** NewHandle(std::uint32_t size)
{
    void** cell = static_cast<void**>(std::malloc(sizeof(void*)));
    Header* header = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
    header->size = size;
    *cell = header + 1;
    return cell;
}
int Resize(void** handle, std::uint32_t size)
{
    Header* header = static_cast<Header*>(*handle) - 1;
    const std::uint32_t old = header->size;
    header = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
    if (size > old)
        std::memset(reinterpret_cast<char*>(header + 1) + old, 0, size - old);
    header->size = size;
    *handle = header + 1;
    return 0;
}
} // namespace

extern "C" {
__declspec(dllexport) void** __cdecl HxNewHandleClr(std::uint32_t size) { return NewHandle(size); }
__declspec(dllexport) std::int32_t __cdecl HxSetHandleSizeClr(void** handle, std::uint32_t size) { return Resize(handle, size); }
__declspec(dllexport) std::int32_t __cdecl HxFreeHandle(void** handle)
{
    if (!handle)
        return 1;
    std::free(static_cast<Header*>(*handle) - 1);
    std::free(handle);
    return 0;
}
__declspec(dllexport) std::uint8_t __cdecl HxGetOneErrorCode(std::int32_t, void*** text) { *text = nullptr; return 0; }
__declspec(dllexport) std::int32_t __cdecl HxArrayResize(std::int32_t, std::int32_t, void*** handle, std::int32_t count)
{
    if (!*handle) { *handle = NewHandle(4 + count); return 0; }
    return Resize(*handle, 4 + count);
}
}
