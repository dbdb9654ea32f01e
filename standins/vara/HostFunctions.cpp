/*
 * Builds string and byte-array handles in the runtime's layout, a 32-bit count followed by bytes,
 * on top of the handle store. It also gives texts for the runtime's three error codes.
 */
#include "HostFunctions.h"

#include <cstring>

#include "VaraControl.h"

namespace vara {

namespace {

constexpr std::int32_t kByteArrayType = 5;

} // namespace

Handle NewStringHandle(const char* bytes, std::int32_t length)
{
    if (length < 0)
        return nullptr;
    // A string of length 5 takes a 9-byte block: 4 bytes for the count and 5 for the bytes.
    Handle handle = NewHandle(4 + static_cast<std::uint32_t>(length));
    if (handle) {
        std::memcpy(*handle, &length, 4);
        if (length)
            std::memcpy(static_cast<char*>(*handle) + 4, bytes, static_cast<std::uint32_t>(length));
    }
    return handle;
}

const char* ErrorText(std::int32_t code)
{
    switch (code) {
    case VaraInvalidArgument: return "Invalid argument.";
    case VaraOutOfMemory: return "Out of memory.";
    case VaraInvalidHandle: return "Invalid handle.";
    default: return nullptr;
    }
}

std::int32_t ResizeByteArray(std::int32_t typeCode, std::int32_t dimensions, Handle* handle, std::int32_t count)
{
    if (typeCode != kByteArrayType || dimensions != 1 || !handle || count < 0)
        return VaraInvalidArgument;
    // For example, a count of 10 gives a 14-byte block. The count word itself is not written here.
    const std::uint32_t size = 4 + static_cast<std::uint32_t>(count);
    if (*handle) {
        std::int32_t error = 0;
        // ResizeHandle sets error only on failure, so this returns 0 on success or the store's
        // error code.
        ResizeHandle(*handle, size, error);
        return error;
    }
    *handle = NewHandle(size);
    return *handle ? 0 : VaraOutOfMemory;
}

} // namespace vara
