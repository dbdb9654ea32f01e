/*
 * Converts narrow text in a locale's code page to UTF-16 with MultiByteToWideChar. The string
 * overloads size the result with a first call, fill it with a second, and throw the system error
 * if either call fails. TryAnsiToWide writes into the caller's buffer and reports any failure as
 * 0. The pointer and TaskString overloads forward to the one taking a length.
 */
#include "kx/orka/osdep/AnsiToWide.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "kx/orka/osdep/GetCodePageID.h"
#include "kx/orka/osdep/OSException.h"

namespace kx::orka::osdep {

namespace {
constexpr const char* kSource = "kx\\orka\\osdep\\AnsiToWide";
}

TaskWString AnsiToWide(const char* text, std::uint32_t length, const char* localeName)
{
    if (length == 0)
        return TaskWString();
    const UINT codePage = GetCodePageID(localeName);
    // With no output buffer, the call returns the number of UTF-16 units the text needs.
    const int count = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    if (count == 0)
        throw exception::WithLocation(WinError(), kSource, 47);
    TaskWString wide(static_cast<std::uint32_t>(count), L'\0');
    const int converted = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), wide.Data(), count);
    if (converted == 0)
        throw exception::WithLocation(WinError(), kSource, 56);
    // If the second call converts fewer units than the first reported, only those units are
    // returned.
    return converted == count ? wide : wide.Substr(0, static_cast<std::uint32_t>(converted));
}

TaskWString AnsiToWide(const TaskString& text, const char* localeName)
{
    return AnsiToWide(text.Begin(), text.Length(), localeName);
}

TaskWString AnsiToWide(const char* text, const char* localeName)
{
    // A null pointer gets length 0, which returns the empty text before the pointer is read.
    return AnsiToWide(text, text ? static_cast<std::uint32_t>(std::strlen(text)) : 0, localeName);
}

std::uint32_t TryAnsiToWide(const char* text, std::uint32_t length, wchar_t* out, std::uint32_t room,
                            const char* localeName)
{
    if (length == 0)
        return 0;
    const UINT codePage = GetCodePageID(localeName);
    // 7-bit ASCII is the same characters in every code page the library
    // converts with: widened here, without a call of the system.
    if (length <= room && std::all_of(text, text + length, [](char c) { return (c & 0x80) == 0; })) {
        // Each byte below 0x80 becomes the same unit, so 'A' (0x41) becomes L'A'.
        std::copy(text, text + length, out);
        return length;
    }
    // Too small a `room` makes the system call return 0, so no partial result is reported.
    const int converted = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), out, static_cast<int>(room));
    return converted > 0 ? static_cast<std::uint32_t>(converted) : 0;
}

} // namespace kx::orka::osdep
