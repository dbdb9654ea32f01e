// The handles a host program makes for itself when it has no runtime of its
// own: strings and arrays in the layouts of kxfbwfapi.h. They are not host
// calls, so the tests' call counters do not see them.
#include <windows.h>

#include <cstring>

#include "HandleStore.h"
#include "vara.h"

// The image this code is linked into: vara.dll, or a copy under another name.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr std::uint32_t kCountBytes = 4;

void** Raw(const void* handle)
{
    return static_cast<void**>(const_cast<void*>(handle));
}

void** NewCounted(std::uint32_t bytes)
{
    return vara::NewHandle(kCountBytes + bytes); // zero-filled: count 0
}

// The count of a live block, or -1; a count that claims more than its block
// holds counts as not live either.
std::int32_t CountOf(void** handle, std::uint32_t elementSize)
{
    const std::int32_t size = vara::HandleSize(handle);
    if (size < static_cast<std::int32_t>(kCountBytes))
        return -1;
    std::int32_t count;
    std::memcpy(&count, *handle, sizeof count);
    if (count < 0 || static_cast<std::uint32_t>(count) > (static_cast<std::uint32_t>(size) - kCountBytes) / elementSize)
        return -1;
    return count;
}

std::int32_t Freed(void** handle)
{
    return vara::FreeHandle(handle) ? 0 : VARA_INVALID_HANDLE;
}

} // namespace

VARA_PUBLIC void* VARA_CALL VaraModule(void)
{
    return &__ImageBase;
}

VARA_PUBLIC KxHostString VARA_CALL VaraNewString(const char* text)
{
    const std::uint32_t length = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
    void** handle = NewCounted(length);
    if (handle) {
        const std::int32_t count = static_cast<std::int32_t>(length);
        std::memcpy(*handle, &count, sizeof count);
        if (length)
            std::memcpy(static_cast<char*>(*handle) + kCountBytes, text, length);
    }
    return reinterpret_cast<KxHostString>(handle);
}

VARA_PUBLIC int32_t VARA_CALL VaraReadString(KxHostString string, char* buffer, int32_t size)
{
    const std::int32_t count = CountOf(Raw(string), 1);
    if (count < 0)
        return -1;
    if (buffer && size > 0) {
        const std::int32_t copied = count < size ? count : size - 1;
        std::memcpy(buffer, (*string)->text, static_cast<std::size_t>(copied));
        buffer[copied] = '\0';
    }
    return count;
}

VARA_PUBLIC int32_t VARA_CALL VaraClearString(KxHostString string)
{
    std::int32_t error = 0;
    if (!vara::ResizeHandle(Raw(string), kCountBytes, error))
        return VARA_INVALID_HANDLE;
    if (error)
        return error;
    (*string)->count = 0;
    return 0;
}

VARA_PUBLIC int32_t VARA_CALL VaraFreeString(KxHostString string)
{
    return Freed(Raw(string));
}

VARA_PUBLIC KxHostStringArray VARA_CALL VaraNewStringArray(void)
{
    return reinterpret_cast<KxHostStringArray>(NewCounted(0));
}

VARA_PUBLIC KxHostNumberArray VARA_CALL VaraNewNumberArray(void)
{
    return reinterpret_cast<KxHostNumberArray>(NewCounted(0));
}

VARA_PUBLIC int32_t VARA_CALL VaraFreeStringArray(KxHostStringArray array)
{
    const std::int32_t count = CountOf(Raw(array), sizeof(KxHostString));
    if (count < 0)
        return VARA_INVALID_HANDLE;
    std::int32_t result = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        void** element = Raw((*array)->elements[i]);
        if (element && Freed(element) != 0)
            result = VARA_INVALID_HANDLE;
    }
    return Freed(Raw(array)) ? VARA_INVALID_HANDLE : result;
}

VARA_PUBLIC int32_t VARA_CALL VaraFreeNumberArray(KxHostNumberArray array)
{
    return Freed(Raw(array));
}

VARA_PUBLIC int32_t VARA_CALL VaraLiveHandles(void)
{
    return vara::LiveHandles();
}

VARA_PUBLIC int32_t VARA_CALL VaraDamagedBlocks(void)
{
    return vara::DamagedBlocks();
}
