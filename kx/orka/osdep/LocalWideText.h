#pragma once
#include <cstdint>
#include <optional>

#include "kx/orka/TaskString.h"

namespace kx::orka::osdep {

// Narrow text in the locale's code page converted to UTF-16 as AnsiToWide
// converts it, in one pass into a buffer of its own when the text fits (names
// and descriptions do), on the task allocator only when it does not. Always
// NUL-terminated. Neither copied nor moved: it may point into itself.
class LocalWideText {
public:
    static constexpr std::uint32_t kRoom = 512; // units, the terminator included

    LocalWideText() noexcept : text(local), length(0) { local[0] = L'\0'; }
    LocalWideText(const char* narrow, std::uint32_t narrowLength, const char* localeName);
    LocalWideText(const LocalWideText&) = delete;
    LocalWideText& operator=(const LocalWideText&) = delete;

    const wchar_t* CStr() const noexcept { return text; }
    std::uint32_t Length() const noexcept { return length; }

private:
    wchar_t local[kRoom];
    std::optional<TaskWString> spilled; // a string allocates even when empty
    const wchar_t* text;
    std::uint32_t length;
};

} // namespace kx::orka::osdep
