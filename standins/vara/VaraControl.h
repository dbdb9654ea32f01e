#pragma once
// Control interface of the stand-in host runtime, for tests and benchmarks.
//
// The runtime's five host functions (HxNewHandleClr, HxSetHandleSizeClr,
// HxFreeHandle, HxGetOneErrorCode, HxArrayResize) are exported under their
// own names; the VaraTest_ functions below let a test watch and steer them.
// Every copy of the module (vara.dll, vara_v2.dll, a copy under another name)
// keeps its own state, so a test that loads several copies asks each copy
// through GetProcAddress; the typedefs below give the signatures.
//
// A handle is a pointer to a master pointer to a block; every block of a
// string or array starts with a signed 32-bit count. Resizing always moves the
// block to a new address, so callers that keep a stale block pointer fail
// visibly. New bytes are zero-filled. HxArrayResize sizes the block but leaves
// the count to its caller.
#include <cstdint>

#ifdef VARA_BUILD
#define VARA_API extern "C" __declspec(dllexport)
#else
#define VARA_API extern "C" __declspec(dllimport)
#endif

typedef void** VaraHandle;

// The runtime's own error codes; each has a text in HxGetOneErrorCode.
enum VaraErrorCode : std::int32_t {
    VaraInvalidArgument = 1, // "Invalid argument."
    VaraOutOfMemory = 2,     // "Out of memory."
    VaraInvalidHandle = 3,   // "Invalid handle."
};

enum VaraFunction : std::int32_t {
    VaraNewHandleClr = 0,
    VaraSetHandleSizeClr = 1,
    VaraFreeHandle = 2,
    VaraGetOneErrorCode = 3,
    VaraArrayResize = 4,
    VaraFunctionCount = 5,
};

// What the last call of a host function received.
struct VaraCallRecord {
    const void* returnAddress;
    std::uint32_t arguments[4]; // unused trailing slots are 0
};

// The five host functions, as the runtime exports them. A program that
// exports functions of these names itself defines VARA_CONTROL_ONLY.
#ifndef VARA_CONTROL_ONLY
VARA_API VaraHandle __cdecl HxNewHandleClr(std::uint32_t size);
VARA_API std::int32_t __cdecl HxSetHandleSizeClr(VaraHandle handle, std::uint32_t size);
VARA_API std::int32_t __cdecl HxFreeHandle(VaraHandle handle);
VARA_API std::uint8_t __cdecl HxGetOneErrorCode(std::int32_t code, VaraHandle* text);
VARA_API std::int32_t __cdecl HxArrayResize(std::int32_t typeCode, std::int32_t dimensions, VaraHandle* handle,
                                            std::int32_t count);
#endif

// Clears call counters, call records, the freed-handle log, the count of
// damaged blocks and every planned failure. Live handles stay.
VARA_API void __cdecl VaraTest_Reset();

// Calls of a host function since the last reset, failed ones included.
VARA_API std::int32_t __cdecl VaraTest_CallCount(VaraFunction function);

// Arguments and return address of the last call of a host function; false if
// it was not called since the last reset.
VARA_API bool __cdecl VaraTest_LastCall(VaraFunction function, VaraCallRecord* record);

// Makes a host function fail: only its nth call from now (nth >= 1), or every
// call (nth == 0), until the next reset. A failing call returns `code`
// (HxNewHandleClr returns null, HxGetOneErrorCode returns false) and changes
// nothing.
VARA_API void __cdecl VaraTest_FailCall(VaraFunction function, std::int32_t nth, std::int32_t code);

// When on, HxGetOneErrorCode returns false for an unknown code but still
// leaves a new handle (holding "left behind") in the caller's variable, which
// the caller must release.
VARA_API void __cdecl VaraTest_LeaveHandleOnMiss(bool leave);

// Handles released by HxFreeHandle since the last reset, in order.
VARA_API std::int32_t __cdecl VaraTest_FreedCount();
VARA_API VaraHandle __cdecl VaraTest_FreedHandle(std::int32_t index);

// Handles alive in this copy of the runtime, however they were made.
VARA_API std::int32_t __cdecl VaraTest_LiveHandles();

// Blocks written outside their bounds: every block lies between guard bytes,
// checked when it is moved or released (counted until the next reset) and,
// for live blocks, at this call.
VARA_API std::int32_t __cdecl VaraTest_DamagedBlocks();

// Block size of a live handle in bytes, or -1 when it is not a live handle.
VARA_API std::int32_t __cdecl VaraTest_HandleSize(VaraHandle handle);

// Handles made and released without counting as host calls.
VARA_API VaraHandle __cdecl VaraTest_NewHandle(std::uint32_t size);                     // zero-filled
VARA_API VaraHandle __cdecl VaraTest_NewString(const char* bytes, std::int32_t length); // count, bytes
VARA_API std::int32_t __cdecl VaraTest_FreeHandle(VaraHandle handle);

// Signatures for GetProcAddress on a copy of the runtime.
typedef void(__cdecl* VaraResetFn)();
typedef std::int32_t(__cdecl* VaraCallCountFn)(VaraFunction);
typedef std::int32_t(__cdecl* VaraLiveHandlesFn)();
typedef std::int32_t(__cdecl* VaraDamagedBlocksFn)();
typedef std::uint8_t(__cdecl* VaraGetOneErrorCodeFn)(std::int32_t, VaraHandle*);
