#pragma once
// Sort keys of the case-insensitive comparison in the user's default locale
// (CompareTextNoCase): two texts compare as their keys do, byte by byte. A
// key is made once per text, where the comparison works out both texts'
// weights at every call.
#include <cstdint>

#include "kx/orka/TaskMemory.h"

namespace kx::orka::osdep {

// Makes keys in a buffer of its own, reused from one text to the next.
class SortKeyNoCase {
public:
    // False when the text has no key: an empty text (the system makes none),
    // a text holding a NUL (the comparison takes NULs unit by unit) or a
    // refusal. Such a text is compared with CompareTextNoCase.
    bool Build(const wchar_t* begin, const wchar_t* end);

    // The key of the last text built; valid until the next Build.
    const unsigned char* Bytes() const noexcept { return buffer.Get(); }
    std::uint32_t Length() const noexcept { return length; }

private:
    TaskBlock<unsigned char> buffer;
    std::uint32_t room = 0;
    std::uint32_t length = 0;
};

// Negative, zero or positive, as the texts of the two keys compare.
std::int32_t CompareSortKeys(const unsigned char* a, std::uint32_t aLength, const unsigned char* b,
                             std::uint32_t bLength) noexcept;

} // namespace kx::orka::osdep
