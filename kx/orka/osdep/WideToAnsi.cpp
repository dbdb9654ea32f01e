#include "kx/orka/osdep/WideToAnsi.h"

#include <windows.h>

#include <algorithm>

#include "kx/orka/osdep/GetCodePageID.h"
#include "kx/orka/osdep/OSException.h"

namespace kx::orka::osdep {

namespace {
constexpr const char* kSource = "kx\\orka\\osdep\\WideToAnsi";
// No look-alikes: a character the code page lacks becomes the default
// character, so a converted path can never name another, existing file.
constexpr DWORD kFlags = WC_NO_BEST_FIT_CHARS;
} // namespace

TaskString WideToAnsi(const wchar_t* text, std::uint32_t length, const char* localeName)
{
    if (length == 0)
        return TaskString();
    const UINT codePage = GetCodePageID(localeName);
    const int count =
        WideCharToMultiByte(codePage, kFlags, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (count == 0)
        throw exception::WithLocation(WinError(), kSource, 47);
    TaskString narrow(static_cast<std::uint32_t>(count), '\0');
    const int converted =
        WideCharToMultiByte(codePage, kFlags, text, static_cast<int>(length), narrow.Data(), count, nullptr, nullptr);
    if (converted == 0)
        throw exception::WithLocation(WinError(), kSource, 57);
    if (converted != count)
        return narrow.Substr(0, static_cast<std::uint32_t>(converted));
    return narrow;
}

TaskString WideToAnsi(const TaskWString& text, const char* localeName)
{
    return WideToAnsi(text.Begin(), text.Length(), localeName);
}

std::uint32_t TryWideToAnsi(const wchar_t* text, std::uint32_t length, char* out, std::uint32_t room,
                            const char* localeName)
{
    if (length == 0)
        return 0;
    const UINT codePage = GetCodePageID(localeName);
    // 7-bit ASCII is the same bytes in every code page the library converts
    // with: narrowed here, without a call of the system.
    if (length <= room && std::all_of(text, text + length, [](wchar_t c) { return c < 0x80; })) {
        std::transform(text, text + length, out, [](wchar_t c) { return static_cast<char>(c); });
        return length;
    }
    const int converted = WideCharToMultiByte(codePage, kFlags, text, static_cast<int>(length), out,
                                              static_cast<int>(room), nullptr, nullptr);
    return converted > 0 ? static_cast<std::uint32_t>(converted) : 0;
}

} // namespace kx::orka::osdep
