#pragma once
// What the host runtime's five functions do beyond the handle store, with
// nothing of the stand-in's counting and planned failures: the stand-in
// vara.dll and fbwfctl's own runtime (fbwfctl/runtime/) are built from it.
#include <cstdint>

#include "HandleStore.h"

namespace vara {

// A string handle: a signed 32-bit count, then the bytes; null when memory
// runs out or the length is negative.
Handle NewStringHandle(const char* bytes, std::int32_t length);
// The text of one of the runtime's own error codes; null for another code.
const char* ErrorText(std::int32_t code);
// HxArrayResize: a one-dimensional byte array sized to `count` bytes after
// its count, made when *handle is null. 0 or the runtime's error code.
std::int32_t ResizeByteArray(std::int32_t typeCode, std::int32_t dimensions, Handle* handle, std::int32_t count);

} // namespace vara
