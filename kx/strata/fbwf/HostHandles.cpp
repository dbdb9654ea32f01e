#include "kx/strata/fbwf/HostHandles.h"

#include <algorithm>
#include <cstring>

#include "hostlink/HostFunctions.h"
#include "kx/orka/SafeInteger.h"
#include "kx/orka/exception/Exceptions.h"
#include "kx/orka/osdep/WideToAnsi.h"
#include "kx/orka/qn/ThrowIfQNError.h"

namespace kx::strata::fbwf {

namespace {

using orka::SafeInteger;

constexpr std::int32_t kByteArrayType = 5;
constexpr std::int32_t kHostOutOfMemory = 2;

// The bytes after a block's count.
template <class Block>
char* BlockBytes(Block* block)
{
    return reinterpret_cast<char*>(&block->count + 1);
}

void CheckCount(std::int32_t count)
{
    if (count < 0)
        orka::qn::ThrowIfQNError(1, "Invalid new_size for array.");
}

// The length of the text before any trailing NULs. The write filter reads
// names up to their first NUL, so one with more text after a NUL ("C:\0Q:")
// would act on another name than the host gave: refused. A NUL byte is a NUL
// character in every ANSI code page, never part of a double-byte one.
std::uint32_t TextLength(const char* bytes, std::uint32_t count)
{
    const char* const end = bytes + count;
    const char* const nul = std::find(bytes, end, '\0');
    if (std::find_if(nul, end, [](char c) { return c != '\0'; }) != end)
        throw orka::exception::InvalidArgument2("embedded NUL in a host string");
    return static_cast<std::uint32_t>(nul - bytes);
}

// The element count stored in an array, -1 for none. A negative stored count
// is a damaged or uninitialised block: sizing from it would write in front of
// the block, so it is refused before anything is touched.
template <class ArrayHandle>
std::int32_t StoredCount(ArrayHandle array)
{
    if (!array)
        return -1;
    const std::int32_t count = (*array)->count;
    if (count < 0)
        throw orka::exception::InvalidArgument2("negative element count in a host array");
    return count;
}

// Releases the string handles from `count` up to `old` in ascending order and
// stores `count`. When the runtime refuses a release, the handles not released
// move down to close the gap, so that the stored count covers every live
// handle and no null one.
void ReleaseStringElements(HostStringArrayHandle array, std::int32_t count, std::int32_t old)
{
    HostStrHandle* const elements = StringElement(array, 0);
    for (std::int32_t i = count; i < old; ++i) {
        const std::int32_t result = hostlink::HxFreeHandle(elements[i]);
        if (result != 0) {
            HostStrHandle* const kept = std::copy(elements + i, elements + old, elements + count);
            std::fill(kept, elements + old, nullptr);
            (*array)->count = static_cast<std::int32_t>(kept - elements);
            orka::qn::ThrowIfQNError(result);
        }
        elements[i] = nullptr;
    }
    (*array)->count = count;
}

// Gives the variable a block of `bytes`; returns the element count it had
// (0 for a new block).
template <class ArrayHandle>
std::int32_t SizeArrayBlock(std::uint32_t bytes, ArrayHandle* variable)
{
    if (!*variable) {
        const auto created = static_cast<ArrayHandle>(hostlink::HxNewHandleClr(bytes));
        if (!created)
            orka::qn::ThrowIfQNError(kHostOutOfMemory);
        *variable = created;
        return 0;
    }
    const std::int32_t old = (**variable)->count;
    orka::qn::ThrowIfQNError(hostlink::HxSetHandleSizeClr(*variable, bytes));
    return old;
}

} // namespace

HostStrHandle* StringElement(HostStringArrayHandle array, std::int32_t i)
{
    return reinterpret_cast<HostStrHandle*>(BlockBytes(*array)) + i;
}

void StoreHostNumber(HostNumberArrayHandle array, std::int32_t i, std::uint64_t value)
{
    std::memcpy(BlockBytes(*array) + 8 * i, &value, sizeof value);
}

orka::osdep::LocalWideText ReadHostString(HostStrHandle handle)
{
    if (!handle || !*handle || (*handle)->count == 0)
        return orka::osdep::LocalWideText();
    // A damaged handle: its text cannot be told, and guessing one (an empty
    // volume name, say) would make the call act on something else.
    if ((*handle)->count < 0)
        throw orka::exception::InvalidArgument2("negative byte count in a host string");
    const char* bytes = BlockBytes(*handle);
    const std::uint32_t count = static_cast<std::uint32_t>((*handle)->count);
    return orka::osdep::LocalWideText(bytes, TextLength(bytes, count), "");
}

void WriteHostBytes(const char* bytes, std::uint32_t length, HostStrHandle* variable)
{
    orka::qn::ThrowIfQNError(hostlink::HxArrayResize(kByteArrayType, 1, variable, static_cast<std::int32_t>(length)));
    KxHostStringBlock* block = **variable;
    block->count = static_cast<std::int32_t>(length);
    if (length)
        std::memcpy(BlockBytes(block), bytes, length);
}

void WriteHostString(const orka::TaskWString& text, HostStrHandle* variable)
{
    WriteHostString(text.Begin(), text.Length(), variable);
}

void WriteHostString(const wchar_t* text, std::uint32_t length, HostStrHandle* variable)
{
    char bytes[1024]; // most texts fit; the rest get a string of their own
    const std::uint32_t converted = orka::osdep::TryWideToAnsi(text, length, bytes, sizeof bytes, "");
    if (converted != 0 || length == 0) {
        WriteHostBytes(bytes, converted, variable);
        return;
    }
    const orka::TaskString ansi = orka::osdep::WideToAnsi(text, length, "");
    WriteHostBytes(ansi.Begin(), ansi.Length(), variable);
}

// The count is stored as the elements change, not only at the end, so that a
// failure part-way never leaves a new handle beyond the count (where nobody
// would free it) or a released one below it.
void ResizeHostStringArray(std::int32_t count, HostStringArrayHandle* variable)
{
    CheckCount(count);
    std::int32_t old = StoredCount(*variable);
    if (old == count)
        return;
    if (count < old)
        ReleaseStringElements(*variable, count, old);
    const std::uint32_t bytes =
        (SafeInteger(4) + SafeInteger(static_cast<std::uint32_t>(count)) * SafeInteger(4)).Value();
    old = SizeArrayBlock(bytes, variable);
    for (std::int32_t i = old; i < count; ++i) {
        WriteHostBytes(nullptr, 0, StringElement(*variable, i));
        (**variable)->count = i + 1;
    }
    (**variable)->count = count;
}

void RequireSoundCount(HostStringArrayHandle array)
{
    StoredCount(array);
}

void RequireSoundCount(HostNumberArrayHandle array)
{
    StoredCount(array);
}

void ResizeHostNumberArray(std::int32_t count, HostNumberArrayHandle* variable)
{
    CheckCount(count);
    std::int32_t old = StoredCount(*variable);
    if (old == count)
        return;
    const std::uint32_t bytes =
        (SafeInteger(4) + SafeInteger(static_cast<std::uint32_t>(count)) * SafeInteger(8)).Value();
    old = SizeArrayBlock(bytes, variable);
    for (std::int32_t i = old; i < count; ++i)
        StoreHostNumber(*variable, i, 0);
    (**variable)->count = count;
}

void WriteHostStringArray(const NameSet& names, HostStringArrayHandle* variable)
{
    ResizeHostStringArray(static_cast<std::int32_t>(names.size()), variable);
    std::int32_t i = 0;
    for (const NameSet::Name name : names)
        WriteHostString(name.Begin(), name.Length(), StringElement(*variable, i++));
}

} // namespace kx::strata::fbwf
